#include "processing/gui/RunCommands.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <malloc.h>
#include <optional>
#include <string>

#include "common/gui/ErrorBox.h"
#include "processing/gui/DeletionSweep.h"
#include "processing/gui/EditorWindows.h"
#include "processing/gui/ProgressUnit.h"
#include "processing/gui/RunSettings.h"
#include "processing/gui/UnencodableNotice.h"
#include "text/cp932.h"

namespace hemlet {

using namespace Qt::Literals::StringLiterals;

namespace {

// The progress dialog as the engines see it.
class DialogProgress final : public ProgressSink {
public:
    explicit DialogProgress(TProgressForm& form) : form_(form) {}
    void step(long index) override { form_.progressStep(index); }
    bool abortRequested() override { return form_.abortTest(); }

private:
    TProgressForm& form_;
};

void warnUnencodable(Ui& ui, QWidget* owner, const QString& where, char32_t c)
{
    ui.messageBox(owner,
                  {unencodableText(where, c), u"変換できない文字"_s, BoxIcon::Warning, BoxButtons::Ok, Answer::Ok});
}

void warnMissing(Ui& ui, QWidget* owner, const QString& text)
{
    ui.messageBox(owner, {text, u"入力不足"_s, BoxIcon::Warning, BoxButtons::Ok, Answer::Ok});
}

// The strings a run used, head before end, as the history keeps them: in
// code page 932, which other programs read it in. A UTF-8 document's string
// that code page 932 cannot hold is not recorded.
std::vector<std::string> historyEntriesOf(const std::vector<const std::string*>& strings, TextEncoding encoding)
{
    std::vector<std::string> entries;
    for (const std::string* s : strings) {
        std::string entry;
        if (encoding == TextEncoding::Cp932)
            entry = *s;
        else if (cp932::fromUtf8(*s, entry))
            continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool confirmed(Ui& ui, QWidget* owner, const QStringList& clauses)
{
    const QString message = clauses.join(u"し、"_s) + u"します。\n\n開始しますか？"_s;
    return ui.messageBox(owner, {message, u"実行確認"_s, BoxIcon::Question, BoxButtons::YesNo, Answer::Yes}) ==
           Answer::Yes;
}

}  // namespace

RunCommands::RunCommands(Ui& ui, QWidget* owner, TextEditor& editor, SettingPages& pages,
                         std::function<long()> caretLine,
                         std::function<void(const std::vector<std::string>& used)> finished)
    : ui_(ui),
      owner_(owner),
      editor_(editor),
      pages_(pages),
      caretLine_(std::move(caretLine)),
      finished_(std::move(finished))
{
}

void RunCommands::ActionDoAddsExecute()
{
    // Keys and clicks cannot reach here during a run; a command triggered from
    // code must not start a second one either.
    if (inProgress_)
        return;

    // Validation: a side without a string is switched off; with none left on,
    // the boxes come back as they were.
    const auto sides = pages_.additionSides();
    bool wasOn[2];
    for (std::size_t i = 0; i < 2; ++i) {
        wasOn[i] = sides[i].box->isChecked();
        if (sides[i].field->text().isEmpty())
            sides[i].box->setChecked(false);
    }
    if (!sides[0].box->isChecked() && !sides[1].box->isChecked()) {
        warnMissing(ui_, owner_, u"追加したい文字列を入力して下さい。"_s);
        sides[wasOn[0] ? 0 : 1].field->setFocus(Qt::OtherFocusReason);
        for (std::size_t i = 0; i < 2; ++i)
            sides[i].box->setChecked(wasOn[i]);
        return;
    }

    const AdditionRequest request = readAdditionPage(pages_, editor_.format().encoding);
    LineRange range;
    if (!goesAhead(request, true, range))
        return;

    RunAddition(range.first, range.last, request.settings);
}

void RunCommands::RunAddition(long first, long last, const AdditionSettings& settings)
{
    // A window taken as the editor's own UTF-8 takes the strings in UTF-8.
    AdditionSettings asUtf8 = settings;
    if (settings.encoding == TextEncoding::Cp932) {
        asUtf8.head = cp932::toUtf8(settings.head);
        asUtf8.end = cp932::toUtf8(settings.end);
        asUtf8.encoding = TextEncoding::Utf8;
    }
    const LineRange range{first, last};
    const WindowEngine engine = [&](const LineSlice& slice, std::string& out, ProgressSink* progress, bool utf8) {
        return runAddition(slice, range, utf8 ? asUtf8 : settings, out, progress);
    };
    // At most every line of the range, and a new one past the text's end,
    // takes both strings: within the length limit that way, no window can pass it.
    const long lines = std::max(0L, std::min(last, long(editor_.lineCountOfText()) + 1) - std::max(first, 1L) + 1);
    const bool fits = editor_.fitsLimit(std::int64_t(lines) * std::int64_t(settings.head.size() + settings.end.size()));
    std::vector<const std::string*> sides;
    for (const std::string* side : {&settings.head, &settings.end})
        if (!side->empty())
            sides.push_back(side);
    runPasses(last, historyEntriesOf(sides, settings.encoding), [&](ProgressSink* progress) {
        Passes passes;
        passes.caretIndexAfter = editor_.caretLineIndex();
        if (fits) {
            // The room the lines' growth takes at most is made once, before
            // the first window: grown by the editor a window at a time, the
            // whole buffer is copied again at each step beyond the room left.
            const std::size_t added = asUtf8.head.size() + asUtf8.end.size();
            editor_.reserveUtf8(std::size_t(editor_.utf8Length()) + std::size_t(lines) * added);
            WindowSweep(editor_, windowBytes_)
                .sweep(range, passes.caretIndexAfter, progress, passes, utf8UseOf(settings), engine);
        } else {
            runWhole(range, progress, passes, engine);
        }
        return passes;
    });
}

void RunCommands::ActionDoDelsExecute()
{
    if (inProgress_)
        return;

    const DeletionRequest request = readDeletionPage(pages_, editor_.format().encoding);
    switch (deletionComplaint(request.settings)) {
    case DeletionComplaint::MissingString: warnMissing(ui_, owner_, u"削除したい文字列を入力して下さい。"_s); return;
    case DeletionComplaint::MissingCount: warnMissing(ui_, owner_, u"削除したい文字数を指定して下さい。"_s); return;
    case DeletionComplaint::None: break;
    }
    // A count is digits or nothing usable; only a string in use can hold a
    // character code page 932 cannot.
    LineRange range;
    if (!goesAhead(request, false, range))
        return;

    RunDeletion(range.first, range.last, request.settings);
}

void RunCommands::RunDeletion(long first, long last, const DeletionSettings& settings)
{
    const LineRange range{first, last};
    std::vector<const std::string*> sides;
    if (settings.head && settings.head->mode == CutMode::String)
        sides.push_back(&settings.head->text);
    if (settings.end && settings.end->mode == CutMode::String)
        sides.push_back(&settings.end->text);
    runPasses(last, historyEntriesOf(sides, settings.encoding), [&](ProgressSink* progress) {
        WindowSweep windows(editor_, windowBytes_);
        return deletionPasses(windows, range, settings, editor_.caretLineIndex(), progress);
    });
}

bool RunCommands::goesOnDespiteUtf8(bool adds)
{
    if (!askUtf8_)
        return true;
    const QString effect = adds ? u"追加する文字列は Shift-JIS（コードページ932）のバイトで書き込まれるため、"
                                  u"UTF-8 としても Shift-JIS としても正しく読めない行になります。"_s
                                : u"削除する文字数や文字列は Shift-JIS（コードページ932）のバイトで数えるため、"
                                  u"UTF-8 の文字を途中で切ったり、見つけられなかったりします。"_s;
    const Answer answer =
        ui_.messageBox(owner_, {u"このファイルは UTF-8 で書かれているようです。\n"_s + effect + u"\n\n続けますか？"_s,
                                u"文字コードの確認"_s, BoxIcon::Warning, BoxButtons::YesNo, Answer::No});
    if (answer != Answer::Yes)
        return false;
    askUtf8_ = false;
    return true;
}

bool RunCommands::goesAhead(const RunRequest& request, bool adds, LineRange& range)
{
    if (request.unencodable) {
        const UnencodableString& bad = *request.unencodable;
        warnUnencodable(ui_, owner_, u"「%1」の文字列に"_s.arg(bad.side->role()), bad.codePoint);
        bad.side->field->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return takeRange(request.range, range) && goesOnDespiteUtf8(adds) && confirmed(ui_, owner_, request.clauses);
}

bool RunCommands::takeRange(RangeKind kind, LineRange& range)
{
    range = rangeFor(kind, editor_.lineCountOfText(), caretLine_());
    const long lineCount = editor_.lineCountOfText();
    const qint64 from = editor_.lineStartPosition(std::clamp(range.first - 1, 0L, lineCount));
    const qint64 to = editor_.lineStartPosition(std::min(range.last, lineCount));
    if (const auto bad = editor_.unencodableIn(from, std::max(from, to))) {
        warnUnencodable(ui_, owner_, placeOf(editor_, *bad), bad->codePoint);
        return false;
    }
    return true;
}

void RunCommands::runPasses(long last, const std::vector<std::string>& used,
                            const std::function<Passes(ProgressSink*)>& passes)
{
    TProgressForm* const progress = progress_;
    // Until the dialog is gone the window takes no input (the dialog is modal
    // to the application) and refuses to close; whatever escapes the run must
    // not leave it that way.
    struct Running {
        bool& flag;
        TProgressForm* progress;
        QWidget* view;
        ~Running()
        {
            view->setUpdatesEnabled(true);
            flag = false;
            if (progress && progress->isVisible())
                progress->progressEnd();
        }
    } running{inProgress_, progress, editor_.viewport()};
    inProgress_ = true;

    if (progress)
        progress->progressStart(static_cast<int>(last), owner_);
    std::optional<DialogProgress> sink;
    if (progress)
        sink.emplace(*progress);
    // The editor is not painted while the windows go through it: the dialog
    // lets events run, and half a text changed is nothing to look at.
    editor_.viewport()->setUpdatesEnabled(false);
    const TextEditor::SelectionEnds selection = editor_.selectionEnds();
    const bool wasModified = editor_.documentModified();
    const Passes done = passes(sink ? &*sink : nullptr);
    // The windows' buffers and the editor's old buffer, if it grew, are freed
    // now; the heap keeps what is freed (Application.cpp), so it is handed
    // back here, where the window goes idle, rather than held while it is.
    ::malloc_trim(0);
    editor_.viewport()->setUpdatesEnabled(true);
    // A line replaced by the same bytes counts as a change, as the line view
    // has it; empty lines a stop put back do not, though every edit set the
    // editor's flag: the run's outcome decides.
    editor_.setDocumentModified(wasModified || done.touched);
    if (done.refused)
        return;
    if (!done.changed) {
        // Lines deleted and put back again on a stop leave the caret where it was.
        editor_.setSelectionEnds(selection);
    } else {
        // The caret stays on its line (the one that took its place when it was deleted).
        editor_.putCaretOnLine(done.caretIndexAfter);
    }

    if (progress)
        progress->progressEnd();
    inProgress_ = false;
    finished_(used);
}

void RunCommands::runWhole(LineRange range, ProgressSink* progress, Passes& passes, const WindowEngine& engine)
{
    EditorWindows windows(editor_);
    TakenLines lines = windows.takeLines(range.first, range.last);
    if (const auto bad = lines.unencodable)
        throw HemletError(unencodableText(placeOf(editor_, *bad), bad->codePoint));
    std::string out;
    const RunOutcome outcome = engine(lines.slice(), out, progress, false);
    passes.aborted = outcome.aborted;
    // A result that would pass the length limit is not put back: the text
    // stays as it was. Runs add to lines and drop lines but leave the kind of
    // each break, so the bytes' difference is the text's growth.
    if (outcome.changed && !editor_.fitsLimit(std::int64_t(out.size()) - std::int64_t(lines.bytes.size()))) {
        if (progress_)
            progress_->progressEnd();
        ui_.messageBox(
            owner_, {u"実行すると編集できる %1 バイトを超えるため、実行を取り消しました。"_s.arg(editor_.lengthLimit()),
                     u"サイズ超過"_s, BoxIcon::Warning, BoxButtons::Ok, Answer::Ok});
        passes.refused = true;
        return;
    }
    if (outcome.changed)
        windows.putLinesBack(lines, out);
    passes.changed = outcome.changed;
    passes.touched = outcome.touched;
    passes.caretIndexAfter = outcome.caretIndexAfter;
}

}  // namespace hemlet
