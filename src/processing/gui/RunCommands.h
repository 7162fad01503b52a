// The addition and deletion runs of the main window: validation, confirmation
// and range in the commands; the line loops in RunAddition and RunDeletion.
// The lines of the range leave the editor a few megabytes at a time as code
// page 932 bytes, go through the core engines, and come back where they
// changed: replacing lines one by one through the editor would take minutes on
// a long text, and taking the whole text at once would hold it twice more.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "common/gui/TextEditor.h"
#include "common/gui/Ui.h"
#include "processing/core/run_range.h"
#include "processing/core/runs.h"
#include "settings/gui/SettingPages.h"

class QWidget;

namespace hemlet {

class TProgressForm;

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
    // Whether the text looks like UTF-8: its next run then asks, before the
    // confirmation, whether to go on; once it has gone on, no run asks again.
    void askBeforeRunningOnUtf8(bool ask) { askUtf8_ = ask; }

    void ActionDoAddsExecute();
    void ActionDoDelsExecute();

    // The line loops over the lines first to last (line numbers from 1, last
    // also the progress maximum): the progress dialog, the changed lines back
    // into the editor, then `finished`. Strings are code page 932 bytes.
    void RunAddition(long first, long last, bool withoutEmpty, bool withoutAlreadyAdded, const std::string& head,
                     const std::string& end);
    void RunDeletion(long first, long last, bool deleteEmptyLines, const std::string& headText,
                     const std::string& endText);

    // A long text goes through the engines a window of about this many bytes
    // of UTF-8 at a time; tests make it small.
    static constexpr std::size_t kWindowBytes = std::size_t(2) << 20;
    void setWindowBytes(std::size_t bytes) { windowBytes_ = bytes; }

private:
    // The range the buttons and the caret give, into `range`; false, after
    // saying which character code page 932 cannot hold, when a line of it has one.
    bool takeRange(const RangeButtons& buttons, LineRange& range);
    // True when the run may go on: the text does not look like UTF-8, or the
    // person says to go on all the same (`adds`: the addition run asks).
    bool goesOnDespiteUtf8(bool adds);

    // What the passes of a run did.
    struct Passes {
        bool changed = false;
        bool touched = false;
        bool aborted = false;
        bool refused = false;  // the result would pass the length limit: nothing went back
        long caretIndexAfter = -1;
    };
    // Runs the passes through the progress dialog (maximum: last), puts the
    // caret back on its line and sets the modified flag; then `finished(used)`.
    void runPasses(long last, const std::vector<std::string>& used, const std::function<Passes(ProgressSink*)>& passes);
    // One pass of an engine over the range, window by window: each window's
    // lines leave the editor as code page 932 bytes, go through
    // engine(slice, out, progress, utf8) and come back where they changed.
    // Where the engine's rules give the same on the editor's UTF-8 as on code
    // page 932 (`utf8Accepts` says for a window's UTF-8; none: never), the
    // window goes as UTF-8 (utf8 true), without the codec.
    using Utf8Accepts = std::function<bool(std::string_view utf8)>;
    // Takes the window of lines from `first` (a number from 1, as the text now
    // stands) to `last` or the window size into `window`, as UTF-8 where
    // `utf8Accepts` allows; its slice numbers lines as they were when the pass
    // began, `deleted` lines ago.
    LineSlice nextWindow(long first, long last, long deleted, long caretIndex, const Utf8Accepts& utf8Accepts,
                         TextEditor::TakenLines& window);
    template <class Engine>
    void sweep(LineRange range, long caretIndex, ProgressSink* progress, Passes& passes, const Utf8Accepts& utf8Accepts,
               Engine&& engine);
    // Both passes of a deletion in one sweep, each window going through the
    // editor once: the empty-line pass's steps wait, in order, until the first
    // pass is over everywhere, as they would after a first pass over the whole
    // text; a stop puts back the empty lines deleted after it.
    void sweepDeletions(LineRange range, long caretIndex, ProgressSink* progress, Passes& passes,
                        const Utf8Accepts& utf8Accepts, const DeletionSettings& heads, const DeletionSettings& empties);
    // The whole range at once, for an addition that might pass the length
    // limit: its result is measured before anything goes back.
    template <class Engine>
    void runWhole(LineRange range, ProgressSink* progress, Passes& passes, Engine&& engine);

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
