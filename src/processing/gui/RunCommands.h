// The addition and deletion runs of the main window: validation, confirmation
// and range in the commands; the line loops in RunAddition and RunDeletion.
// The lines of the range leave the editor once as code page 932 bytes, go
// through the core engines, and come back when the loop ends: replacing lines
// one by one through the editor would take minutes on a long text.
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "common/gui/TextEditor.h"
#include "common/gui/Ui.h"
#include "processing/core/run_range.h"
#include "settings/gui/SettingPages.h"

class QWidget;

namespace hemlet {

class TProgressForm;

class RunCommands {
public:
    // `caretLine` gives the caret's line number (from 1) as the status bar
    // shows it, brought up to date; `finished(kind)` runs after every run
    // that got as far as its loop, with the history's kind letter ("A" or "D").
    RunCommands(Ui& ui, QWidget* owner, TextEditor& editor, SettingPages& pages, std::function<long()> caretLine,
                std::function<void(const QString& kind)> finished);

    // The dialog the runs report to; without one a run has no steps and no abort.
    void setProgressDialog(TProgressForm* progress) { progress_ = progress; }
    bool inProgress() const { return inProgress_; }
    // Whether the text looks like UTF-8: its next run then asks, before the
    // confirmation, whether to go on; once it has gone on, no run asks again.
    void askBeforeRunningOnUtf8(bool ask) { askUtf8_ = ask; }

    void ActionDoAddsExecute();
    void ActionDoDelsExecute();

    // The line loops over the lines first to last (line numbers from 1, last
    // also the progress maximum): the progress dialog, the changed lines back
    // into the editor once the loop ends, then `finished`. Strings are code
    // page 932 bytes; `lines` are the range's lines the command took.
    void RunAddition(long first, long last, bool withoutEmpty, bool withoutAlreadyAdded, const std::string& head,
                     const std::string& end, TextEditor::TakenLines&& lines);
    void RunDeletion(long first, long last, bool deleteEmptyLines, const std::string& headText,
                     const std::string& endText, TextEditor::TakenLines&& lines);

private:
    // The lines of the range the buttons and the caret give (set into
    // `range`) out of the editor; nothing, after saying which character code
    // page 932 cannot hold, when a line of them has one.
    std::optional<TextEditor::TakenLines> takeRangeLines(const RangeButtons& buttons, LineRange& range);
    // True when the run may go on: the text does not look like UTF-8, or the
    // person says to go on all the same (`adds`: the addition run asks).
    bool goesOnDespiteUtf8(bool adds);
    // Runs engine(slice, out, progress) over the lines through the progress
    // dialog (maximum: last) and puts the result back.
    template <class Engine>
    void runLines(TextEditor::TakenLines& lines, long last, const QString& kind, Engine&& engine);

    Ui& ui_;
    QWidget* owner_;
    TextEditor& editor_;
    SettingPages& pages_;
    std::function<long()> caretLine_;
    std::function<void(const QString&)> finished_;
    TProgressForm* progress_ = nullptr;
    bool inProgress_ = false;
    bool askUtf8_ = false;
};

}  // namespace hemlet
