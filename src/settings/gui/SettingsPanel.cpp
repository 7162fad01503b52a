// The two setting pages: enabling and colouring, byte counters, count fields, page switching.
#include "app/MainUnit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QTabWidget>

#include <string>
#include <string_view>

#include "settings/core/number_rule.h"
#include "text/cp932.h"

namespace hemlet {

using namespace Qt::Literals::StringLiterals;

namespace {

std::u16string_view unitsOf(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// An inactive field takes the colour of the page behind it; it stays enabled
// and editable, since typing into it is how its option gets switched on.
void setFieldActive(QLineEdit* field, bool active)
{
    QPalette palette = QApplication::palette(field);
    if (!active)
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    field->setPalette(palette);
}

// A counter turns red, and its tool tip names the character, while its field
// holds a character that cannot be written in code page 932: a run would
// refuse that string, and the count alone would not say why.
void showCount(QLabel* counter, const QString& text)
{
    std::optional<cp932::Unencodable> bad;
    const std::size_t bytes = cp932::byteLength(unitsOf(text), &bad);
    counter->setText(QString::number(bytes));
    QPalette palette = QApplication::palette(counter);
    if (bad) {
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::WindowText, Qt::red);
        counter->setToolTip(u"コードページ932（Shift-JIS）で表せない文字があります：%1"_s.arg(
            QString::fromStdString(cp932::describeCodePoint(bad->codePoint))));
    } else {
        counter->setToolTip(QString());
    }
    counter->setPalette(palette);
}

// The count a field holds, or nothing when the rule refuses its text; a
// character outside code page 932 refuses it as any other stray character.
std::optional<std::int32_t> countIn(const QString& text)
{
    std::string bytes;
    if (cp932::fromUtf16(unitsOf(text), bytes))
        return std::nullopt;
    return parseCount(bytes);
}

}  // namespace

void TMainForm::connectSettingsPanel()
{
    // toggled and textChanged, not clicked and textEdited: a change made by
    // code (the history picker, the runs, these handlers) counts as a user's.
    for (QCheckBox* box : {cbAddLeft, cbAddRight, cbDelLeft, cbDelRight, cbDelEmptyLine})
        wire(box, &QCheckBox::toggled, [this, box] { ActionSetCtrlViewExecute(box); });
    for (QRadioButton* mode : {rbDelSpaceLeft, rbDelNumLeft, rbDelStringLeft, rbDelSpaceRight, rbDelNumRight,
                               rbDelStringRight})
        wire(mode, &QRadioButton::toggled, [this, mode] {
            if (mode->isChecked())
                ActionSetCtrlViewExecute(mode);
        });
    for (QLineEdit* field : {EditAddLeft, EditAddRight, EditDelStringLeft, EditDelStringRight})
        wire(field, &QLineEdit::textChanged, [this, field] { ActionCountMojiExecute(field); });
    for (QLineEdit* field : {EditDelNumLeft, EditDelNumRight})
        wire(field, &QLineEdit::textChanged, [this, field] { ActionCheckOnlyNumExecute(field); });
    wire(PageControl, &QTabWidget::currentChanged, [this] { ActionPageChangeExecute(PageControl); });
}

void TMainForm::ActionSetCtrlViewExecute(QObject*)
{
    const bool addLeft = cbAddLeft->isChecked();
    setFieldActive(EditAddLeft, addLeft);
    for (QLabel* label : {AddLeftLabel1, AddLeftLabel2, LabelAddLeftBytes})
        label->setEnabled(addLeft);

    const bool addRight = cbAddRight->isChecked();
    setFieldActive(EditAddRight, addRight);
    for (QLabel* label : {AddRightLabel1, AddRightLabel2, LabelAddRightBytes})
        label->setEnabled(addRight);

    ActionDoAdds->setEnabled(addLeft || addRight);

    const bool delLeft = cbDelLeft->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{rbDelSpaceLeft, rbDelNumLeft, rbDelStringLeft,
                                                            DelLeftLabel1, DelLeftLabel2, LabelDelLeftBytes})
        control->setEnabled(delLeft);
    setFieldActive(EditDelNumLeft, delLeft && rbDelNumLeft->isChecked());
    setFieldActive(EditDelStringLeft, delLeft && rbDelStringLeft->isChecked());

    const bool delRight = cbDelRight->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{rbDelSpaceRight, rbDelNumRight, rbDelStringRight,
                                                            DelRightLabel1, DelRightLabel2, LabelDelRightBytes})
        control->setEnabled(delRight);
    setFieldActive(EditDelNumRight, delRight && rbDelNumRight->isChecked());
    setFieldActive(EditDelStringRight, delRight && rbDelStringRight->isChecked());

    // While hidden, Qt reports the command disabled whatever is set here; the
    // value set here returns when the page change shows it again.
    ActionDoDels->setEnabled(cbDelEmptyLine->isChecked() || delLeft || delRight);
}

void TMainForm::ActionCountMojiExecute(QObject* Sender)
{
    const struct {
        QLineEdit* field;
        QLabel* counter;
        QRadioButton* mode;  // none on the addition page
        QCheckBox* box;
    } fields[] = {
        {EditAddLeft, LabelAddLeftBytes, nullptr, cbAddLeft},
        {EditAddRight, LabelAddRightBytes, nullptr, cbAddRight},
        {EditDelStringLeft, LabelDelLeftBytes, rbDelStringLeft, cbDelLeft},
        {EditDelStringRight, LabelDelRightBytes, rbDelStringRight, cbDelRight},
    };
    for (const auto& f : fields) {
        if (Sender != f.field)
            continue;
        showCount(f.counter, f.field->text());
        // Also when the edit emptied the field: this handler never switches anything off.
        if (f.mode)
            f.mode->setChecked(true);
        f.box->setChecked(true);
    }
    ActionSetCtrlViewExecute(Sender);
}

void TMainForm::ActionCheckOnlyNumExecute(QObject* Sender)
{
    const struct {
        QLineEdit* field;
        QRadioButton* mode;
        QCheckBox* box;
    } fields[] = {
        {EditDelNumLeft, rbDelNumLeft, cbDelLeft},
        {EditDelNumRight, rbDelNumRight, cbDelRight},
    };
    for (const auto& f : fields) {
        if (Sender != f.field || f.field->text().isEmpty())
            continue;
        const auto count = countIn(f.field->text());
        // Silently: the new text runs this handler again, which accepts it.
        if (!count || *count == -1)
            f.field->setText(u"1"_s);
        f.mode->setChecked(true);
        f.box->setChecked(true);
    }
    ActionSetCtrlViewExecute(Sender);
}

void TMainForm::ActionPageChangeExecute(QObject* Sender)
{
    if (Sender == ActionCheckAdd)
        PageControl->setCurrentWidget(TabSheetAdds);
    else if (Sender == ActionCheckDel)
        PageControl->setCurrentWidget(TabSheetDels);

    const bool adds = PageControl->currentWidget() == TabSheetAdds;
    // Both run commands carry Ctrl+G; a hidden command holds no key, so the
    // key always belongs to the run of the page shown. Hide before showing so
    // that the two are never enabled together.
    (adds ? ActionDoDels : ActionDoAdds)->setVisible(false);
    (adds ? ActionDoAdds : ActionDoDels)->setVisible(true);
    ActionCheckAdd->setChecked(adds);
    ActionCheckDel->setChecked(!adds);
}

}  // namespace hemlet
