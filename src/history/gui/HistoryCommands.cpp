// The main window's side of the input history: what runs record, and the four
// history buttons that open the picker under their field.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

#include "app/MainUnit.h"
#include "history/gui/HistoryUnit.h"
#include "text/cp932.h"

namespace hemlet {

using namespace Qt::Literals::StringLiterals;

namespace {

// The field's text as code page 932 bytes; false when it holds a character the
// code page cannot hold, which the history file could not keep either.
bool bytesOf(const QLineEdit* field, std::string& out)
{
    const QString text = field->text();
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
    return !cp932::fromUtf16(units, out).has_value();
}

}  // namespace

void TMainForm::connectHistory()
{
    for (QPushButton* button : {BtnHistory1, BtnHistory2, BtnHistory3, BtnHistory4})
        wire(button, &QPushButton::clicked, [this, button] { ActionInputFromHistoryExecute(button); });
}

bool TMainForm::HistoryContains(const std::string& text) const
{
    return HistoryForm && historyContains(HistoryForm->entries(), text);
}

void TMainForm::RecordHistory(const QString& kind)
{
    if (!HistoryForm)
        return;
    RecordedSides sides;
    sides.addLeft = cbAddLeft->isChecked() && bytesOf(EditAddLeft, sides.addLeftText);
    sides.addRight = cbAddRight->isChecked() && bytesOf(EditAddRight, sides.addRightText);
    sides.delLeft = cbDelLeft->isChecked() && bytesOf(EditDelStringLeft, sides.delLeftText);
    sides.delStringLeft = rbDelStringLeft->isChecked();
    sides.delRight = cbDelRight->isChecked() && bytesOf(EditDelStringRight, sides.delRightText);
    sides.delStringRight = rbDelStringRight->isChecked();
    HistoryList list = HistoryForm->entries();
    const std::size_t before = list.size();
    recordHistory(list, kind.toStdString(), sides);
    for (std::size_t i = before; i < list.size(); ++i)
        HistoryForm->appendEntry(list[i]);
}

void TMainForm::ActionInputFromHistoryExecute(QObject* Sender)
{
    if (!HistoryForm)
        return;
    if (HistoryForm->ListBox->count() == 0) {
        ui_.messageBox(this, {u"履歴は1件もありません。"_s, u"履歴参照"_s, BoxIcon::Information, BoxButtons::Ok,
                              Answer::Ok});
        return;
    }
    const struct { QPushButton* button; QLineEdit* field; QWidget* container; } targets[] = {
        {BtnHistory1, EditAddLeft, PanelAdderSetsLeft},
        {BtnHistory2, EditAddRight, PanelAdderSetsRight},
        {BtnHistory3, EditDelStringLeft, PanelDelerSetsLeft},
        {BtnHistory4, EditDelStringRight, PanelDelerSetsRight},
    };
    QLineEdit* field = nullptr;
    QWidget* container = nullptr;
    for (const auto& t : targets) {
        if (Sender == t.button) {
            field = t.field;
            container = t.container;
        }
    }
    if (!field)
        return;

    // The field's bottom-left corner on the screen; the position is not kept on the screen.
    const QPoint corner = container->mapToGlobal(field->mapTo(container, QPoint(0, field->height())));
    HistoryForm->move(corner);
    HistoryForm->resize(std::max(field->width(), 300), HistoryForm->height());
    // Kept above the main window by the window manager while it is shown.
    HistoryForm->winId();
    if (QWindow* own = window()->windowHandle())
        HistoryForm->windowHandle()->setTransientParent(own);

    const int result = HistoryForm->exec();
    activateWindow();
    if (result == QDialog::Accepted)
        field->setText(HistoryForm->EditInput->text());
}

}  // namespace hemlet
