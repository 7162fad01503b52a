/*
 * Joins the settings pages to the history picker: a side's history button leads to inputFrom,
 * which runs the picker modally under that side's field and copies the result back. record and
 * contains reach the same list through the picker, so setPicker has to come first; until then
 * record does nothing and contains answers false.
 */
#include "history/gui/HistoryCommands.h"

#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

#include "common/gui/ErrorBox.h"
#include "history/gui/HistoryUnit.h"

namespace hemlet {

using namespace Qt::Literals::StringLiterals;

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

void HistoryCommands::record(const std::vector<std::string>& used)
{
    if (!picker_)
        return;
    HistoryModel& list = *picker_->model();
    for (const std::string& entry : entriesToRecord(list.entries(), used))
        list.append(entry);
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
    // At least 300 pixels wide: a field of 180 gives 300, one of 420 gives 420.
    picker_->resize(std::max(field->width(), 300), picker_->height());
    // Kept above the main window by the window manager while it is shown.
    picker_->winId();
    // windowHandle() of the picker is not null here even before its first showing, because winId()
    // has just created the native window.
    if (QWindow* own = owner_->window()->windowHandle())
        picker_->windowHandle()->setTransientParent(own);

    const int result = picker_->exec();
    owner_->activateWindow();
    // By now done() has run FormClose, so an edit line left empty holds the selected entry's text.
    // Any other result leaves the field as it was.
    if (result == QDialog::Accepted)
        field->setText(picker_->chosenText());
}

}  // namespace hemlet
