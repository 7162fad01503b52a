#include "processing/gui/RunCommands.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "common/gui/ErrorBox.h"
#include "common/gui/Utf16.h"
#include "processing/gui/ProgressUnit.h"
#include "settings/core/number_rule.h"
#include "text/cp932.h"

namespace hemlet {

using namespace Qt::Literals::StringLiterals;

namespace {

using Sci = QsciScintillaBase;

LineSlice sliceOf(const TextEditor::TakenLines& lines)
{
    return {lines.bytes, lines.firstIndex, lines.atTextEnd, lines.openBefore, lines.caretIndex};
}

// The progress dialog as the engines see it.
class DialogProgress final : public ProgressSink {
public:
    explicit DialogProgress(TProgressForm& form) : form_(form) {}
    void step(long index) override { form_.progressStep(index); }
    bool abortRequested() override { return form_.abortTest(); }

private:
    TProgressForm& form_;
};

// A pass that deletes lines goes through its windows with line indexes as
// they were when it began; the dialog is told them as the text now stands.
class ShiftedProgress final : public ProgressSink {
public:
    ShiftedProgress(ProgressSink& sink, long shift) : sink_(sink), shift_(shift) {}
    void step(long index) override { sink_.step(index - shift_); }
    bool abortRequested() override { return sink_.abortRequested(); }

private:
    ProgressSink& sink_;
    long shift_;
};

QString unencodableText(const QString& where, char32_t c)
{
    const QString code = QString::fromStdString(cp932::describeCodePoint(c));
    const QString shown = QChar::isPrint(c) ? u"「%1」(%2)"_s.arg(QString::fromUcs4(&c, 1), code) : u"(%1)"_s.arg(code);
    return where + u"、Shift-JIS で表せない文字"_s + shown + u" があります。\nこの文字を除いてから実行して下さい。"_s;
}

// "12 行目の 3 文字目に": where in the text a character stands.
QString placeOf(const TextEditor& editor, const cp932::Unencodable& bad)
{
    const TextEditor::LineColumn at = editor.lineAndColumn(qint64(bad.index));
    return u"%1 行目の %2 文字目に"_s.arg(at.line + 1).arg(at.column + 1);
}

void warnUnencodable(Ui& ui, QWidget* owner, const QString& where, char32_t c)
{
    ui.messageBox(owner,
                  {unencodableText(where, c), u"変換できない文字"_s, BoxIcon::Warning, BoxButtons::Ok, Answer::Ok});
}

// The strings of the sides that are on and use theirs, in code page 932, into
// texts (the others are left as they are); false, after the warning and with
// the focus in the field, when one holds a character code page 932 cannot.
bool encodeSideStrings(Ui& ui, QWidget* owner, std::span<SettingSide, 2> sides, std::string (&texts)[2])
{
    for (std::size_t i = 0; i < 2; ++i) {
        const SettingSide& side = sides[i];
        if (!side.box->isChecked() || !side.usesString())
            continue;
        const QString text = side.field->text();
        std::string bytes;
        if (const auto bad = cp932::fromUtf16(unitsOf(text), bytes)) {
            warnUnencodable(ui, owner, u"「%1」の文字列に"_s.arg(side.role()), bad->codePoint);
            side.field->setFocus(Qt::OtherFocusReason);
            return false;
        }
        texts[i] = std::move(bytes);
    }
    return true;
}

// The caret's line index as the editor counts lines.
long caretIndex(const TextEditor& editor)
{
    const long position = editor.SendScintilla(Sci::SCI_GETCURRENTPOS);
    return editor.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
}

RangeKind rangeKindOf(const RangeButtons& range)
{
    if (range.toEnd->isChecked())
        return RangeKind::ToEnd;
    if (range.toTop->isChecked())
        return RangeKind::ToTop;
    return RangeKind::All;
}

bool confirmed(Ui& ui, QWidget* owner, const QStringList& clauses)
{
    const QString message = clauses.join(u"し、"_s) + u"します。\n\n開始しますか？"_s;
    return ui.messageBox(owner, {message, u"実行確認"_s, BoxIcon::Question, BoxButtons::YesNo, Answer::Yes}) ==
           Answer::Yes;
}

// The text a deletion side's mode reads: its count field or its string field.
QString modeText(const SettingSide& side)
{
    if (side.byCount->isChecked())
        return side.countField->text();
    if (side.byString->isChecked())
        return side.field->text();
    return {};
}

// What a deletion side takes off, from its mode and the text that mode reads.
CutRule cutRuleOf(const SettingSide& side, const std::string& text)
{
    if (side.byCount->isChecked())
        return CutRule::bytes(wholeNumberOrZero(text));
    if (side.byString->isChecked())
        return CutRule::string(text);
    return CutRule::blanks();
}

// The deletion as the pages set it; `texts` are what the head and end modes read.
DeletionSettings deletionSettingsOf(SettingPages& pages, const std::string (&texts)[2], bool deleteEmptyLines)
{
    DeletionSettings settings;
    const auto sides = pages.deletionSides();
    settings.head = sides[0].box->isChecked();
    settings.headRule = cutRuleOf(sides[0], texts[0]);
    settings.end = sides[1].box->isChecked();
    settings.endRule = cutRuleOf(sides[1], texts[1]);
    settings.emptyLines = deleteEmptyLines;
    return settings;
}

// A deletion side's clause of the confirmation: "行頭から3文字を削除".
QString deletionClause(const SettingSide& side)
{
    QString what = u"空白文字を削除"_s;
    if (side.byCount->isChecked())
        what = side.countField->text() + u"文字を削除"_s;
    else if (side.byString->isChecked())
        what = u"「"_s + side.field->text() + u"」を削除"_s;
    return side.where + u"から"_s + what;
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
        ui_.messageBox(owner_, {u"追加したい文字列を入力して下さい。"_s, u"入力不足"_s, BoxIcon::Warning,
                                BoxButtons::Ok, Answer::Ok});
        sides[wasOn[0] ? 0 : 1].field->setFocus(Qt::OtherFocusReason);
        for (std::size_t i = 0; i < 2; ++i)
            sides[i].box->setChecked(wasOn[i]);
        return;
    }

    std::string texts[2];
    LineRange range;
    if (!encodeSideStrings(ui_, owner_, sides, texts) || !takeRange(pages_.addRange, range))
        return;

    QStringList clauses;
    for (const SettingSide& side : sides)
        if (side.box->isChecked())
            clauses << side.where + u"へ「 "_s + side.field->text() + u" 」を追加"_s;
    if (!goesOnDespiteUtf8(true) || !confirmed(ui_, owner_, clauses))
        return;

    RunAddition(range.first, range.last, pages_.cbAddWithoutEmpty->isChecked(),
                pages_.cbWithoutAlreadyAdded->isChecked(), texts[0], texts[1]);
}

void RunCommands::RunAddition(long first, long last, bool withoutEmpty, bool withoutAlreadyAdded,
                              const std::string& head, const std::string& end)
{
    const AdditionSettings settings{head, end, withoutEmpty, withoutAlreadyAdded};
    const AdditionSettings asUtf8{cp932::toUtf8(head), cp932::toUtf8(end), withoutEmpty, withoutAlreadyAdded,
                                  TextEncoding::Utf8};
    const LineRange range{first, last};
    const auto engine = [&](const LineSlice& slice, std::string& out, ProgressSink* progress, bool utf8) {
        return runAddition(slice, range, utf8 ? asUtf8 : settings, out, progress);
    };
    // On text in decoded form the strings go on as their decoded form, the
    // same bytes once encoded, unless they join a neighbour into one
    // character: a head whose decoding leaves its last lead byte open, or an
    // end whose first byte can trail and a line that ends with a lone lead
    // byte (such bytes decode to U+10FE81 and up, whose UTF-8 begins with F4).
    const bool headJoins = cp932::decodingEndsOpen(head);
    const bool endJoins = !end.empty() && cp932::isTrailByte(static_cast<unsigned char>(end.front()));
    Utf8Accepts utf8Accepts;
    if (!headJoins && editor_.holdsDecodedFormOnly())
        utf8Accepts = [endJoins](std::string_view utf8) {
            return !endJoins || utf8.find('\xF4') == std::string_view::npos;
        };
    // At most every line of the range, and a new one past the text's end,
    // takes both strings: within the length limit that way, no window can pass it.
    const long lines = std::max(0L, std::min(last, long(editor_.lineCountOfText()) + 1) - std::max(first, 1L) + 1);
    const bool fits = editor_.fitsLimit(std::int64_t(lines) * std::int64_t(head.size() + end.size()));
    std::vector<std::string> used;
    for (const std::string* side : {&head, &end})
        if (!side->empty())
            used.push_back(*side);
    runPasses(last, used, [&](ProgressSink* progress) {
        Passes passes;
        passes.caretIndexAfter = caretIndex(editor_);
        if (fits)
            sweep(range, passes.caretIndexAfter, progress, passes, utf8Accepts, engine);
        else
            runWhole(range, progress, passes, [&](const LineSlice& slice, std::string& out, ProgressSink* sink) {
                return engine(slice, out, sink, false);
            });
        return passes;
    });
}

void RunCommands::ActionDoDelsExecute()
{
    if (inProgress_)
        return;

    // Validation: only whether a string is empty matters here, so the field's
    // own text stands in for its bytes.
    const auto sides = pages_.deletionSides();
    std::string texts[2];
    for (std::size_t i = 0; i < 2; ++i)
        texts[i] = modeText(sides[i]).toStdString();
    switch (deletionComplaint(deletionSettingsOf(pages_, texts, false))) {
    case DeletionComplaint::MissingString:
        ui_.messageBox(owner_, {u"削除したい文字列を入力して下さい。"_s, u"入力不足"_s, BoxIcon::Warning,
                                BoxButtons::Ok, Answer::Ok});
        return;
    case DeletionComplaint::MissingCount:
        ui_.messageBox(owner_, {u"削除したい文字数を指定して下さい。"_s, u"入力不足"_s, BoxIcon::Warning,
                                BoxButtons::Ok, Answer::Ok});
        return;
    case DeletionComplaint::None: break;
    }

    // A count is digits or nothing usable; only a string in use can hold a
    // character code page 932 cannot.
    LineRange range;
    if (!encodeSideStrings(ui_, owner_, sides, texts) || !takeRange(pages_.delRange, range))
        return;

    QStringList clauses;
    for (const SettingSide& side : sides)
        if (side.box->isChecked())
            clauses << deletionClause(side);
    if (pages_.cbDelEmptyLine->isChecked())
        clauses << u"空行を削除"_s;
    if (!goesOnDespiteUtf8(false) || !confirmed(ui_, owner_, clauses))
        return;

    RunDeletion(range.first, range.last, pages_.cbDelEmptyLine->isChecked(), texts[0], texts[1]);
}

void RunCommands::RunDeletion(long first, long last, bool deleteEmptyLines, const std::string& headText,
                              const std::string& endText)
{
    const std::string texts[2] = {headText, endText};
    const DeletionSettings settings = deletionSettingsOf(pages_, texts, deleteEmptyLines);
    const LineRange range{first, last};
    // The two passes go through the text one after the other, as the engine
    // runs them on a whole text: a stop in the first deletes no empty line.
    DeletionSettings heads = settings;
    heads.emptyLines = false;
    DeletionSettings empties = settings;
    empties.head = empties.end = false;
    // Blanks (bytes 0x00 to 0x20, never part of a double-byte character) and
    // empty lines are the same bytes in UTF-8: on text in decoded form those
    // passes skip the codec. Counts and strings are code page 932 bytes.
    const bool decoded = editor_.holdsDecodedFormOnly();
    const auto blanksOnly = [](bool on, const CutRule& rule) { return !on || rule.mode == CutMode::Blanks; };
    Utf8Accepts anyWindow;
    if (decoded)
        anyWindow = [](std::string_view) { return true; };
    const Utf8Accepts headsUtf8 =
        blanksOnly(heads.head, heads.headRule) && blanksOnly(heads.end, heads.endRule) ? anyWindow : Utf8Accepts();
    std::vector<std::string> used;
    if (settings.head && settings.headRule.mode == CutMode::String)
        used.push_back(settings.headRule.text);
    if (settings.end && settings.endRule.mode == CutMode::String)
        used.push_back(settings.endRule.text);
    runPasses(last, used, [&](ProgressSink* progress) {
        Passes passes;
        passes.caretIndexAfter = caretIndex(editor_);
        if ((heads.head || heads.end) && empties.emptyLines) {
            sweepDeletions(range, passes.caretIndexAfter, progress, passes, headsUtf8, heads, empties);
            return passes;
        }
        if (heads.head || heads.end)
            sweep(range, passes.caretIndexAfter, progress, passes, headsUtf8,
                  [&](const LineSlice& slice, std::string& out, ProgressSink* sink, bool) {
                      return runDeletion(slice, range, heads, out, sink);
                  });
        if (empties.emptyLines && !passes.aborted)
            sweep(range, passes.caretIndexAfter, progress, passes, anyWindow,
                  [&](const LineSlice& slice, std::string& out, ProgressSink* sink, bool) {
                      return runDeletion(slice, range, empties, out, sink);
                  });
        return passes;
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

bool RunCommands::takeRange(const RangeButtons& buttons, LineRange& range)
{
    range = rangeFor(rangeKindOf(buttons), editor_.lineCountOfText(), caretLine_());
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
    const long anchor = editor_.SendScintilla(Sci::SCI_GETANCHOR);
    const long caret = editor_.SendScintilla(Sci::SCI_GETCURRENTPOS);
    const Passes done = passes(sink ? &*sink : nullptr);
    editor_.viewport()->setUpdatesEnabled(true);
    if (done.refused)
        return;
    if (!done.changed) {
        // Lines deleted and put back again on a stop leave the caret where it was.
        editor_.SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
    } else {
        // The caret stays on its line (the one that took its place when it was deleted).
        const long lastLine = editor_.SendScintilla(Sci::SCI_GETLINECOUNT) - 1;
        const long caretLine = std::clamp(done.caretIndexAfter, 0L, lastLine);
        editor_.SendScintilla(Sci::SCI_SETEMPTYSELECTION,
                              editor_.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(caretLine)));
    }
    // A line replaced by the same bytes counts as a change, as the line view has it.
    if (done.touched)
        editor_.setDocumentModified(true);

    if (progress)
        progress->progressEnd();
    inProgress_ = false;
    finished_(used);
}

LineSlice RunCommands::nextWindow(long first, long last, long deleted, long caretIndex, const Utf8Accepts& utf8Accepts,
                                  TextEditor::TakenLines& window)
{
    editor_.takeWindow(first, last, windowBytes_, window, bool(utf8Accepts));
    if (window.utf8 && !utf8Accepts(window.bytes))
        editor_.takeWindow(first, last, windowBytes_, window);
    // The range was read for such characters before the run began.
    if (const auto bad = window.unencodable)
        throw HemletError(unencodableText(placeOf(editor_, *bad), bad->codePoint));
    LineSlice slice = sliceOf(window);
    slice.firstIndex = window.firstIndex + deleted;
    slice.caretIndex = caretIndex;
    return slice;
}

template <class Engine>
void RunCommands::sweep(LineRange range, long caretIndex, ProgressSink* progress, Passes& passes,
                        const Utf8Accepts& utf8Accepts, Engine&& engine)
{
    TextEditor::TakenLines window;
    std::string out;
    long next = range.first;  // the number (from 1) of the next window's first line, as the text now stands
    long deleted = 0;         // lines the pass has deleted so far
    for (;;) {
        const LineSlice slice = nextWindow(next, range.last - deleted, deleted, caretIndex, utf8Accepts, window);
        std::optional<ShiftedProgress> shifted;
        if (progress)
            shifted.emplace(*progress, deleted);
        out.clear();
        const RunOutcome outcome = engine(slice, out, shifted ? &*shifted : nullptr, window.utf8);
        if (outcome.changed) {
            editor_.putWindowBack(window, out);
            passes.changed = true;
        }
        passes.touched |= outcome.touched;
        passes.caretIndexAfter -= caretIndex - outcome.caretIndexAfter;
        deleted += outcome.linesDeleted;
        if (outcome.aborted) {
            passes.aborted = true;
            return;
        }
        if (outcome.rangeDone || window.atTextEnd || outcome.nextIndex <= slice.firstIndex)
            return;
        next = outcome.nextIndex - deleted + 1;
    }
}

namespace {

// The empty-line pass of one window, its steps and deletions kept for later.
class WaitingSteps final : public ProgressSink {
public:
    // A deleted line: its index before the pass, whether its break is CR LF,
    // and how many of the pass's steps came before it.
    struct Deleted {
        long index;
        bool crLf;
        std::size_t stepsBefore;
    };
    // Steps go up one line at a time between deletions: kept as runs.
    struct Run {
        long first;
        long count;
    };

    // The window's lines as the first pass left them, the first of them at
    // `firstIndex`; `shift`: lines deleted in the windows before.
    void startWindow(std::string_view lines, long firstIndex, long shift)
    {
        lines_ = lines;
        cursor_ = 0;
        cursorIndex_ = firstIndex;
        shift_ = shift;
    }
    void step(long index) override
    {
        index -= shift_;
        if (!runs.empty() && runs.back().first + runs.back().count == index)
            ++runs.back().count;
        else
            runs.push_back({index, 1});
        ++steps_;
    }
    bool abortRequested() override { return false; }
    void lineDeleted(long index) override
    {
        // Lines are deleted first to last: the cursor only moves on.
        while (cursorIndex_ < index) {
            cursor_ = lines_.find('\n', cursor_) + 1;
            ++cursorIndex_;
        }
        deleted.push_back({index, lines_.compare(cursor_, 2, "\r\n") == 0, steps_});
    }

    std::vector<Run> runs;
    std::vector<Deleted> deleted;

private:
    std::string_view lines_;
    std::size_t cursor_ = 0;
    long cursorIndex_ = 0;
    long shift_ = 0;
    std::size_t steps_ = 0;
};

}  // namespace

void RunCommands::sweepDeletions(LineRange range, long caretIndex, ProgressSink* progress, Passes& passes,
                                 const Utf8Accepts& utf8Accepts, const DeletionSettings& heads,
                                 const DeletionSettings& empties)
{
    WaitingSteps waiting;
    // Puts back the empty lines deleted from the `kept`-th on, last first.
    const auto restore = [&](std::size_t kept) {
        editor_.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0L);
        for (std::size_t i = waiting.deleted.size(); i-- > kept;) {
            const WaitingSteps::Deleted& d = waiting.deleted[i];
            const qint64 at = editor_.lineStartPosition(d.index - long(i));
            editor_.replaceUtf8(at, at, d.crLf ? "\r\n" : "\n");
        }
        editor_.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1L);
        editor_.forgetUndo();
        waiting.deleted.resize(kept);
    };

    TextEditor::TakenLines window;
    std::string first, out;
    long next = range.first;
    long deleted = 0;
    for (;;) {
        const LineSlice slice = nextWindow(next, range.last - deleted, deleted, caretIndex, utf8Accepts, window);
        first.clear();
        const RunOutcome heading = runDeletion(slice, range, heads, first, progress);
        passes.touched |= heading.touched;
        if (heading.aborted) {
            // A stop in the first pass: no empty line goes, here or before.
            if (heading.changed)
                editor_.putWindowBack(window, first);
            restore(0);
            passes.changed = passes.changed || heading.changed;
            passes.aborted = true;
            return;
        }
        LineSlice left = slice;
        left.bytes = heading.changed ? std::string_view(first) : std::string_view(window.bytes);
        waiting.startWindow(left.bytes, left.firstIndex, deleted);
        out.clear();
        const RunOutcome emptied = runDeletion(left, range, empties, out, &waiting);
        if (heading.changed || emptied.changed) {
            editor_.putWindowBack(window, out);
            passes.changed = true;
        }
        deleted += emptied.linesDeleted;
        if (heading.rangeDone || window.atTextEnd || heading.nextIndex <= slice.firstIndex)
            break;
        next = heading.nextIndex - deleted + 1;
    }

    // The empty-line pass's steps, now that the first pass is over: it asks
    // before deleting anything, then after every step.
    std::size_t kept = waiting.deleted.size();
    if (progress) {
        bool stopped = progress->abortRequested();
        std::size_t steps = 0;
        for (auto run = waiting.runs.begin(); !stopped && run != waiting.runs.end(); ++run) {
            for (long i = 0; i < run->count; ++i) {
                progress->step(run->first + i);
                ++steps;
                if (progress->abortRequested()) {
                    stopped = true;
                    break;
                }
            }
        }
        if (stopped) {
            kept = 0;
            while (kept < waiting.deleted.size() && waiting.deleted[kept].stepsBefore < steps)
                ++kept;
            restore(kept);
            passes.aborted = true;
        }
    }
    long aboveCaret = 0;
    for (const WaitingSteps::Deleted& d : waiting.deleted)
        aboveCaret += d.index < caretIndex ? 1 : 0;
    passes.caretIndexAfter = caretIndex - aboveCaret;
    if (kept > 0)
        passes.touched = passes.changed = true;
}

template <class Engine>
void RunCommands::runWhole(LineRange range, ProgressSink* progress, Passes& passes, Engine&& engine)
{
    TextEditor::TakenLines lines = editor_.takeLines(range.first, range.last);
    if (const auto bad = lines.unencodable)
        throw HemletError(unencodableText(placeOf(editor_, *bad), bad->codePoint));
    std::string out;
    const RunOutcome outcome = engine(sliceOf(lines), out, progress);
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
        editor_.putLinesBack(lines, out);
    passes.changed = outcome.changed;
    passes.touched = outcome.touched;
    passes.caretIndexAfter = outcome.caretIndexAfter;
}

}  // namespace hemlet
