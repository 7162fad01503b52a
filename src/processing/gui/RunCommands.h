// The addition and deletion runs of the main window: validation, confirmation
// and range in the commands (the page read once, RunSettings); the line loops
// in RunAddition and RunDeletion, which drive the progress dialog and keep the
// caret and the modified flag while the lines go through the core engines a
// window at a time (WindowSweep, DeletionSweep).
#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "common/gui/TextEditor.h"
#include "common/gui/Ui.h"
#include "processing/core/line_rules.h"
#include "processing/core/run_range.h"
#include "processing/core/runs.h"
#include "processing/gui/WindowSweep.h"
#include "settings/gui/SettingPages.h"

class QWidget;

namespace hemlet {

class TProgressForm;
struct RunRequest;

class RunCommands {
public:
    // `caretLine` gives the caret's line number (from 1) as the status bar
    // shows it, brought up to date; `finished(used)` runs after every run
    // that got as far as its loop, with the code page 932 strings it used,
    // head before end: the addition's strings, the deletion's string sides.
    RunCommands(Ui& ui, QWidget* owner, TextEditor& editor, SettingPages& pages, std::function<long()> caretLine,
                std::function<void(const std::vector<std::string>& used)> finished);

    // The dialog the runs report to; without one a run has no steps and no abort.
    void setProgressDialog(TProgressForm* progress) { progress_ = progress; }
    bool inProgress() const { return inProgress_; }
    // Whether the text looks like UTF-8 but was read as code page 932: its
    // next run then asks, before the confirmation, whether to go on; once it
    // has gone on, no run asks again.
    void askBeforeRunningOnUtf8(bool ask) { askUtf8_ = ask; }

    void ActionDoAddsExecute();
    void ActionDoDelsExecute();

    // The line loops over the lines first to last (line numbers from 1, last
    // also the progress maximum): the progress dialog, the changed lines back
    // into the editor, then `finished`. Strings are in the settings' encoding,
    // the document's.
    void RunAddition(long first, long last, const AdditionSettings& settings);
    void RunDeletion(long first, long last, const DeletionSettings& settings);

    // A long text goes through the engines a window of about this many bytes
    // of UTF-8 at a time; tests make it small. A window's buffers are what a
    // run holds beyond the text, so they stay small beside it.
    static constexpr std::size_t kWindowBytes = std::size_t(1) << 20;
    void setWindowBytes(std::size_t bytes) { windowBytes_ = bytes; }

private:
    // What both runs do once their page is read: refuse a string code page
    // 932 cannot hold in such a document (the focus goes to its field), take
    // the range, ask on a text that looks like UTF-8 read as code page 932
    // (`adds`: for the addition), and confirm.
    // True, with the range, when the run goes ahead.
    bool goesAhead(const RunRequest& request, bool adds, LineRange& range);
    // The range of the kind the page's buttons choose, from the caret, into
    // `range`; false, after saying which character code page 932 cannot hold,
    // when a line of it has one.
    bool takeRange(RangeKind kind, LineRange& range);
    // True when the run may go on: the text does not look like UTF-8, or the
    // person says to go on all the same (`adds`: the addition run asks).
    bool goesOnDespiteUtf8(bool adds);

    // Runs the passes through the progress dialog (maximum: last), puts the
    // caret back on its line and sets the modified flag; then `finished(used)`.
    void runPasses(long last, const std::vector<std::string>& used, const std::function<Passes(ProgressSink*)>& passes);
    // The whole range at once, for an addition that might pass the length
    // limit: its result is measured before anything goes back.
    void runWhole(LineRange range, ProgressSink* progress, Passes& passes, const WindowEngine& engine);

    Ui& ui_;
    QWidget* owner_;
    TextEditor& editor_;
    SettingPages& pages_;
    std::function<long()> caretLine_;
    std::function<void(const std::vector<std::string>&)> finished_;
    TProgressForm* progress_ = nullptr;
    bool inProgress_ = false;
    bool askUtf8_ = false;
    std::size_t windowBytes_ = kWindowBytes;
};

}  // namespace hemlet
