#include "history/gui/HistoryCommands.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

#include "common/gui/ErrorBox.h"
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

HistoryCommands::HistoryCommands(Ui& ui, QWidget* owner, SettingPages& pages) : ui_(ui), owner_(owner), pages_(pages)
{
    for (SettingSide& side : pages_.sides) {
        QPushButton* button = side.history;
        wire(ui_, owner_, button, &QPushButton::clicked, [this, button] { inputFrom(button); });
    }
}

bool HistoryCommands::contains(const std::string& text) const
{
    return picker_ && historyContains(picker_->entries(), text);
}

void HistoryCommands::record(const QString& kind)
{
    if (!picker_)
        return;
    RecordedSides recorded;
    struct Target {
        bool* on;
        std::string* text;
        bool* byString;  // none on the addition page
    };
    // clang-format off
    const Target targets[] = {
        {&recorded.addLeft, &recorded.addLeftText, nullptr},
        {&recorded.addRight, &recorded.addRightText, nullptr},
        {&recorded.delLeft, &recorded.delLeftText, &recorded.delStringLeft},
        {&recorded.delRight, &recorded.delRightText, &recorded.delStringRight},
    };
    // clang-format on
    for (std::size_t i = 0; i < pages_.sides.size(); ++i) {
        const SettingSide& side = pages_.sides[i];
        *targets[i].on = side.box->isChecked() && bytesOf(side.field, *targets[i].text);
        if (targets[i].byString)
            *targets[i].byString = side.byString->isChecked();
    }
    // The run's strings are gathered apart, so that a long history is not copied.
    HistoryList used;
    recordHistory(used, kind.toStdString(), recorded);
    for (const std::string& text : used) {
        if (!historyContains(picker_->entries(), text))
            picker_->appendEntry(text);
    }
}

void HistoryCommands::inputFrom(QObject* sender)
{
    if (!picker_)
        return;
    if (picker_->isEmpty()) {
        ui_.messageBox(owner_,
                       {u"履歴は1件もありません。"_s, u"履歴参照"_s, BoxIcon::Information, BoxButtons::Ok, Answer::Ok});
        return;
    }
    const SettingSide* side = nullptr;
    for (const SettingSide& s : pages_.sides)
        if (sender == s.history)
            side = &s;
    if (!side)
        return;

    // The field's bottom-left corner on the screen; the position is not kept on the screen.
    QLineEdit* field = side->field;
    const QPoint corner = side->panel->mapToGlobal(field->mapTo(side->panel, QPoint(0, field->height())));
    picker_->move(corner);
    picker_->resize(std::max(field->width(), 300), picker_->height());
    // Kept above the main window by the window manager while it is shown.
    picker_->winId();
    if (QWindow* own = owner_->window()->windowHandle())
        picker_->windowHandle()->setTransientParent(own);

    const int result = picker_->exec();
    owner_->activateWindow();
    if (result == QDialog::Accepted)
        field->setText(picker_->chosenText());
}

}  // namespace hemlet
