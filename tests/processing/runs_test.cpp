#include <gtest/gtest.h>

#include "support/LineCount.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "processing/core/runs.h"
#include "processing/core/stream_run.h"

using namespace hemlet;

namespace {

// Stands in for the progress display: it keeps the step indexes in call order and can ask for a
// stop. The stop depends on the steps already collected, so a sink must not be shared between
// runs.
class RecordingSink : public ProgressSink {
public:
    // A negative abortAtStep never stops the run, while 0 asks for a stop before the first step.
    explicit RecordingSink(int abortAtStep = -1) : abortAtStep_(abortAtStep) {}
    void step(long index) override { steps.push_back(index); }
    // With abortAtStep 2 the answer becomes true once two steps are recorded and stays true, so
    // the engine may finish two steps but not begin the work of a third.
    bool abortRequested() override { return abortAtStep_ >= 0 && static_cast<int>(steps.size()) >= abortAtStep_; }
    void lineDeleted(long index) override { deleted.push_back({index, steps.size()}); }
    std::vector<long> steps;
    // Each deleted line's index before the pass, and how many steps came before it.
    std::vector<std::pair<long, std::size_t>> deleted;

private:
    int abortAtStep_;
};

struct Result {
    std::string text;
    std::vector<long> steps;
    RunOutcome outcome;
};

// Picks the engine at compile time from the settings type. The branch not taken is not
// instantiated, so a call needs to compile only for the engine that accepts its settings.
template <class Settings>
RunOutcome runEngine(const LineSlice& slice, LineRange range, const Settings& settings, std::string& out,
                     ProgressSink* sink)
{
    if constexpr (std::is_same_v<Settings, AdditionSettings>)
        return runAddition(slice, range, settings, out, sink);
    else
        return runDeletion(slice, range, settings, out, sink);
}

// Runs an engine on a slice that is the entire text: it starts at line index 0 and both flags are
// true. The range counts lines from 1, but caretIndex counts from 0, with -1 for no caret.
template <class Settings>
Result runWhole(const std::string& text, LineRange range, const Settings& settings, int abortAtStep = -1,
                long caretIndex = -1)
{
    RecordingSink sink(abortAtStep);
    Result r;
    r.outcome = runEngine(LineSlice{text, 0, true, true, caretIndex}, range, settings, r.text, &sink);
    // Copied out because the sink ends with this function.
    r.steps = sink.steps;
    return r;
}

// Offset of the start of line `index` (the text's size when there is no such line).
std::size_t lineStart(const std::string& text, long index)
{
    // Walks one break at a time from the start. In "a\r\nb", index 1 gives 3; index 2 finds no
    // further break and gives 4, the text's size, and larger indexes give the same.
    std::size_t pos = 0;
    for (long i = 0; i < index && pos < text.size(); ++i) {
        const std::size_t nl = text.find('\n', pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
    }
    return pos;
}

// The way the desktop program calls an engine: only the range's lines, spliced back.
template <class Settings>
Result runSlice(const std::string& text, LineRange range, const Settings& settings)
{
    // The range counts from 1 and lineStart from 0, so first - 1 is the first line of the range
    // and last is already the line after it. Range {2, 2} of "a\r\nb\r\nc" gives begin 3 and end
    // 6, which is "b\r\n".
    const std::size_t begin = lineStart(text, range.first - 1);
    // An empty range gets an empty slice at begin, so the splice below puts the whole text back
    // around whatever the engine writes.
    const std::size_t end = range.empty() ? begin : lineStart(text, range.last);
    const LineSlice slice{std::string_view(text).substr(begin, end - begin), range.first - 1, end == text.size(),
                          begin == 0 || text[begin - 1] == '\n', -1};
    RecordingSink sink;
    Result r;
    std::string out;
    r.outcome = runEngine(slice, range, settings, out, &sink);
    r.text = text.substr(0, begin) + out + text.substr(end);
    // No shift is applied: the engine has to count steps from the slice's first index, so that
    // they equal those of a run on the whole text.
    r.steps = sink.steps;
    return r;
}

// The way the batch program feeds a file: one line at a time, then the rest.
template <class Settings>
std::string runStream(const std::string& text, RangeKind kind, long caret, const Settings& settings)
{
    // The run gets the kind and the caret instead of a LineRange, because the number of lines
    // isn't known before the whole text has gone by.
    StreamRun run(settings, kind, caret);
    std::string out;
    std::size_t pos = 0;
    // Each piece fed ends with its own "\n". The loop's step uses the nl that the condition has
    // just set, so the condition must run first.
    for (std::size_t nl; (nl = text.find('\n', pos)) != std::string::npos; pos = nl + 1)
        run.feed(std::string_view(text).substr(pos, nl + 1 - pos), out);
    run.finish(std::string_view(text).substr(pos), out);
    return out;
}

using hemlet::test::countLines;

// One row of a table. The caret counts lines from 1, the expected steps from 0.
template <class Settings>
struct RunCase {
    const char* name;
    std::string text;
    RangeKind kind;
    long caret;
    Settings settings;
    std::string want;
    // For a deletion these are the steps of the cutting pass followed by those of the empty-line
    // pass, in one list.
    std::vector<long> wantSteps;
};

// Every case runs three ways: on the whole text, on the range's lines alone,
// and fed line by line; all must leave the same bytes.
template <class Settings>
void checkCases(const std::vector<RunCase<Settings>>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The range is worked out once from the full text and shared by the whole and the slice
        // run, while the stream runs must reach the same lines from kind and caret alone.
        const LineRange range = rangeFor(c.kind, countLines(c.text), c.caret);
        const Result whole = runWhole(c.text, range, c.settings);
        EXPECT_EQ(whole.text, c.want);
        EXPECT_EQ(whole.steps, c.wantSteps);
        // Derived from the bytes, so a row whose expected text equals its input also checks that
        // no change is reported.
        EXPECT_EQ(whole.outcome.changed, c.want != c.text);
        EXPECT_FALSE(whole.outcome.aborted);
        const Result slice = runSlice(c.text, range, c.settings);
        EXPECT_EQ(slice.text, c.want) << "range lines alone";
        EXPECT_EQ(slice.steps, c.wantSteps) << "range lines alone";
        EXPECT_EQ(runStream(c.text, c.kind, c.caret, c.settings), c.want) << "fed line by line";
        // A second run with no feed() before finish(): the whole text arrives as the remainder,
        // and finish() itself has to split it into lines.
        StreamRun once(c.settings, c.kind, c.caret);
        std::string out;
        once.finish(c.text, out);
        EXPECT_EQ(out, c.want) << "fed at once";
        EXPECT_EQ(once.changed(), c.want != c.text);
    }
}

// The encoding isn't named here and keeps its default. The table rows that expect code page 932
// behaviour without setting it depend on that default.
AdditionSettings add(std::string head, std::string end, bool skipEmpty = false, bool skipPresent = false)
{
    return {std::move(head), std::move(end), skipEmpty, skipPresent};
}

// The same settings for a UTF-8 text (hemlet-batch --encoding utf-8).
template <class Settings>
Settings inUtf8(Settings s)
{
    s.encoding = TextEncoding::Utf8;
    return s;
}

// 。 in UTF-8; in code page 932 its last byte 82 pairs with the E3 of a 。 after it.
const std::string kUtf8Stop = "\xE3\x80\x82";

// A step is expected for each line the engine handles, and an empty line passed over makes none.
// Present strings are looked for in the line as it was: with "S" on both sides an empty line
// becomes "SS", although after adding the head it would already end with "S".
TEST(RunAddition, Table)
{
    using K = RangeKind;
    // An end string counts as present only where a character starts. The bytes 95 5C are one
    // character in code page 932, so its 5C is no backslash and one is added. Two stops in a row,
    // E3 80 82 E3 80 82, read there as E3 80, then 82 E3, so the second stop begins inside a
    // character and isn't found, while as UTF-8 it is.
    const std::vector<RunCase<AdditionSettings>> cases = {
        {"head and end on every line", "a\r\nb\r\n", K::All, 1, add("> ", "<br>"), "> a<br>\r\n> b<br>\r\n", {0, 1}},
        {"empty line gets both strings", "a\r\n\r\nb", K::All, 1, add("H", "E"), "HaE\r\nHE\r\nHbE", {0, 1, 2}},
        {"empty line passed over, no step", "a\r\n\r\nb", K::All, 1, add("H", "E", true), "HaE\r\n\r\nHbE", {0, 2}},
        {"a line of blanks is not empty", " \r\n", K::All, 1, add("H", "E", true), "H E\r\n", {0}},
        {"only the head", "a\r\n\r\nb", K::All, 1, add("H", ""), "Ha\r\nH\r\nHb", {0, 1, 2}},
        {"strings used as typed, blanks included", "a", K::All, 1, add(" \t", "\x81\x40"), " \ta\x81\x40", {0}},
        {"present head left out, elsewhere not",
         "Pa\r\naP\r\nbPb",
         K::All,
         1,
         add("P", "", false, true),
         "Pa\r\nPaP\r\nPbPb",
         {0, 1, 2}},
        {"present end left out, at the head not",
         "aS\r\nSa",
         K::All,
         1,
         add("", "S", false, true),
         "aS\r\nSaS",
         {0, 1}},
        {"each side decided alone",
         "Pa\r\naS\r\nPaS\r\nx",
         K::All,
         1,
         add("P", "S", false, true),
         "PaS\r\nPaS\r\nPaS\r\nPxS",
         {0, 1, 2, 3}},
        {"decided before the head is added", "\r\nz", K::All, 1, add("S", "S", false, true), "SS\r\nSzS", {0, 1}},
        {"present end respects characters",
         "\x95\x5c\r\n\x83\x5c\r\n\x95\x5c\\",
         K::All,
         1,
         add("", "\\", false, true),
         "\x95\x5c\\\r\n\x83\x5c\\\r\n\x95\x5c\\",
         {0, 1, 2}},
        {"ア does not end with A",
         "\x83\x41",
         K::All,
         1,
         add("", "A", false, true),
         "\x83\x41"
         "A",
         {0}},
        {"empty text, all", "", K::All, 1, add("H", "E"), "", {}},
        {"empty text, from the caret", "", K::ToEnd, 1, add("H", "E"), "", {}},
        {"empty text, up to the caret: one new line", "", K::ToTop, 1, add("H", "E"), "HE", {0}},
        {"empty text, up to the caret, empty passed over", "", K::ToTop, 1, add("H", "E", true), "", {}},
        {"caret after the final break, from the caret", "a\r\nb\r\n", K::ToEnd, 3, add("H", "E"), "a\r\nb\r\n", {}},
        {"caret after the final break, up to the caret",
         "a\r\nb\r\n",
         K::ToTop,
         3,
         add("H", "E"),
         "HaE\r\nHbE\r\nHE",
         {0, 1, 2}},
        {"new last line with present strings left out",
         "a\r\n",
         K::ToTop,
         2,
         add("H", "", false, true),
         "Ha\r\nH",
         {0, 1}},
        {"from the caret's line", "a\r\nb\r\nc", K::ToEnd, 2, add("H", "E"), "a\r\nHbE\r\nHcE", {1, 2}},
        {"up to the caret's line", "a\r\nb\r\nc", K::ToTop, 2, add("H", "E"), "HaE\r\nHbE\r\nc", {0, 1}},
        {"each line keeps its own break", "a\nb\r\nc\n", K::All, 1, add("H", "E"), "HaE\nHbE\r\nHcE\n", {0, 1, 2}},
        {"a lone CR belongs to the line", "a\rb\r\n", K::All, 1, add("H", "E"), "Ha\rbE\r\n", {0}},
        {"a CR before the final break", "a\r\r\n", K::All, 1, add("", "E"), "a\rE\r\n", {0}},
        {"UTF-8: present end found at a character start",
         kUtf8Stop + kUtf8Stop + "\r\nx",
         K::All,
         1,
         inUtf8(add("", kUtf8Stop, false, true)),
         kUtf8Stop + kUtf8Stop + "\r\nx" + kUtf8Stop,
         {0, 1}},
        {"the same bytes as code page 932: not present",
         kUtf8Stop + kUtf8Stop,
         K::All,
         1,
         add("", kUtf8Stop, false, true),
         kUtf8Stop + kUtf8Stop + kUtf8Stop,
         {0}},
    };
    checkCases(cases);
}

DeletionSettings del(std::optional<CutRule> head, std::optional<CutRule> end, bool emptyLines = false)
{
    return {std::move(head), std::move(end), emptyLines};
}

// Deletion has two passes. The first cuts and steps by line index, passing over empty lines, and
// makes no step when neither side has a rule. The second removes empty lines and steps for each
// place in the range, with the index of the last line kept so far, or -1 when none is kept.
TEST(RunDeletion, Table)
{
    using K = RangeKind;
    const auto blanks = CutRule::blanks();
    const auto none = std::nullopt;
    // In the row with 2 bytes off both ends, "abc" loses "ab", then the end rule finds one byte
    // and empties it; "abcdef" leaves "cd" and "z" is emptied. After steps 0, 1, 2 the second pass
    // gives -1 for the deleted first line, 0 for "cd" and 0 for the deleted last one. The break
    // after "cd" stays.
    const std::vector<RunCase<DeletionSettings>> cases = {
        {"blanks off both ends, full-width space kept",
         "\t a \r\n\x81\x40"
         "b\x81\x40 \r\n  \r\n",
         K::All,
         1,
         del(blanks, blanks),
         "a\r\n\x81\x40"
         "b\x81\x40\r\n\r\n",
         {0, 1, 2}},
        {"3 bytes off the head, cutting a character",
         "abcd\r\nab\r\n\x82\xa0\x82\xa2x",
         K::All,
         1,
         del(CutRule::bytes(3), none),
         "d\r\n\r\n\xa2x",
         {0, 1, 2}},
        {"string off the head once", "ababx\r\nxab", K::All, 1, del(CutRule::string("ab"), none), "abx\r\nxab", {0, 1}},
        {"end string longer than the line",
         "ab\r\nabxyz",
         K::All,
         1,
         del(none, CutRule::string("xyz")),
         "ab\r\nab",
         {0, 1}},
        {"end string respects characters",
         "\x95\x5c\r\n\x95\x5c\\\r\n\x83\x41",
         K::All,
         1,
         del(none, CutRule::string("\\")),
         "\x95\x5c\r\n\x95\x5c\r\n\x83\x41",
         {0, 1, 2}},
        {"ア keeps its A", "\x83\x41", K::All, 1, del(none, CutRule::string("A")), "\x83\x41", {0}},
        {"empty line gets no first-pass step", "a\r\n\r\nb", K::All, 1, del(blanks, none), "a\r\n\r\nb", {0, 2}},
        {"2 + 2 off abc, then deleted; last line leaves the break before it",
         "abc\r\nabcdef\r\nz",
         K::All,
         1,
         del(CutRule::bytes(2), CutRule::bytes(2), true),
         "cd\r\n",
         {0, 1, 2, -1, 0, 0}},
        {"blanks emptied line deleted",
         "a \r\n \t\r\nb",
         K::All,
         1,
         del(none, blanks, true),
         "a\r\nb",
         {0, 1, 2, 0, 0, 1}},
        {"three empty lines in a row",
         "a\r\n\r\n\r\n\r\nb\r\n",
         K::All,
         1,
         del(none, none, true),
         "a\r\nb\r\n",
         {0, 0, 0, 0, 1}},
        {"empty lines just below the range stay",
         "a\r\n\r\nb\r\n\r\n\r\nc",
         K::ToTop,
         3,
         del(none, none, true),
         "a\r\nb\r\n\r\n\r\nc",
         {0, 0, 1}},
        {"up to line 5 with lines 2 and 3 empty",
         "1\r\n\r\n\r\n4\r\n5\r\n6\r\n\r\n8\r\n",
         K::ToTop,
         5,
         del(none, none, true),
         "1\r\n4\r\n5\r\n6\r\n\r\n8\r\n",
         {0, 0, 0, 1, 2}},
        {"deleting the first line steps to -1", "\r\na", K::All, 1, del(none, none, true), "a", {-1, 0}},
        {"from the caret's line",
         "> a\r\n> b\r\n> c",
         K::ToEnd,
         2,
         del(CutRule::string("> "), none),
         "> a\r\nb\r\nc",
         {1, 2}},
        {"caret after the final break, up to the caret",
         "a\r\n\r\n",
         K::ToTop,
         3,
         del(none, none, true),
         "a\r\n",
         {0, 0, 0}},
        {"emptied last line: the break before it stays",
         "x\r\nabc",
         K::All,
         1,
         del(none, CutRule::string("abc"), true),
         "x\r\n",
         {0, 1, 0, 0}},
        {"empty text, up to the caret", "", K::ToTop, 1, del(none, none, true), "", {-1}},
        {"empty text, all", "", K::All, 1, del(blanks, none, true), "", {}},
        {"LF text", "a \n\n b\n", K::All, 1, del(none, blanks, true), "a\n b\n", {0, 2, 0, 0, 1}},
        {"UTF-8: end string taken at a character start",
         kUtf8Stop + kUtf8Stop + "\r\n" + kUtf8Stop,
         K::All,
         1,
         inUtf8(del(none, CutRule::string(kUtf8Stop), true)),
         kUtf8Stop + "\r\n",
         {0, 1, 0, 0}},
        {"the same bytes as code page 932: kept",
         kUtf8Stop + kUtf8Stop,
         K::All,
         1,
         del(none, CutRule::string(kUtf8Stop)),
         kUtf8Stop + kUtf8Stop,
         {0}},
    };
    checkCases(cases);
}

// After steps 0 and 1 the sink asks for a stop. The remaining lines must still be written, with
// their breaks, or the result would lose text.
TEST(RunAddition, AbortLeavesLaterLinesUntouched)
{
    const Result r = runWhole(std::string("a\r\nb\r\nc\r\nd"), {1, 4}, add("H", "E"), 2);
    EXPECT_EQ(r.text, "HaE\r\nHbE\r\nc\r\nd");
    EXPECT_EQ(r.steps, (std::vector<long>{0, 1}));
    EXPECT_TRUE(r.outcome.aborted);
}

// The empty second line makes no step, so the count reaches two only after the third line, at
// index 2. The fourth keeps its blanks, and the second pass must not begin, which leaves the empty
// line in place.
TEST(RunDeletion, AbortInFirstPassDeletesNoEmptyLine)
{
    const Result r =
        runWhole(std::string("  a\r\n\r\n  b\r\n  c"), {1, 4}, del(CutRule::blanks(), std::nullopt, true), 2);
    EXPECT_EQ(r.text, "a\r\n\r\nb\r\n  c");
    EXPECT_EQ(r.steps, (std::vector<long>{0, 2}));
    EXPECT_TRUE(r.outcome.aborted);
    EXPECT_EQ(r.outcome.linesDeleted, 0);
}

TEST(RunDeletion, AbortBeforeASilentFirstPassDeletesNoEmptyLine)
{
    // Only empty lines: the first pass makes no step, so nothing asked whether
    // the person stopped the run before it; the second pass must ask first.
    const Result r = runWhole(std::string("\r\n\r\n\r\n"), {1, 3}, del(std::nullopt, std::nullopt, true), 0);
    EXPECT_EQ(r.text, "\r\n\r\n\r\n");
    EXPECT_TRUE(r.steps.empty());
    EXPECT_TRUE(r.outcome.aborted);
    EXPECT_EQ(r.outcome.linesDeleted, 0);
}

// With no cutting rule the first pass makes no step, so the one step allowed belongs to the second
// pass. Deleting the first line gives -1, then the stop leaves the other two empty lines where
// they are.
TEST(RunDeletion, AbortInSecondPassKeepsDeletionsSoFar)
{
    const Result r = runWhole(std::string("\r\n\r\na\r\n\r\n"), {1, 4}, del(std::nullopt, std::nullopt, true), 1);
    EXPECT_EQ(r.text, "\r\na\r\n\r\n");
    EXPECT_EQ(r.steps, (std::vector<long>{-1}));
    EXPECT_TRUE(r.outcome.aborted);
    EXPECT_EQ(r.outcome.linesDeleted, 1);
}

// The empty-line pass names each line it deletes, by its index before the
// pass, between the step before and its own; nothing past the text's end.
TEST(RunDeletion, TellsEachDeletedLineBeforeItsStep)
{
    // Calls the engine directly because the Result of runWhole doesn't carry the sink's list of
    // deleted lines.
    RecordingSink sink;
    std::string out;
    const std::string text = "a\r\n\r\n\r\nb\r\n\n";
    const RunOutcome outcome =
        runDeletion(LineSlice{text, 0, true, true, -1}, {2, 7}, del(std::nullopt, std::nullopt, true), out, &sink);
    EXPECT_EQ(out, "a\r\nb\r\n");
    EXPECT_EQ(outcome.linesDeleted, 3);
    // Index 4 is reported after three steps: two for the deleted lines and one for the kept "b".
    EXPECT_EQ(sink.deleted, (std::vector<std::pair<long, std::size_t>>{{1, 0}, {2, 1}, {4, 3}}));
    // Past the last line the steps go on, with nothing to delete.
    EXPECT_EQ(sink.steps, (std::vector<long>{0, 0, 1, 1, 1, 1}));
}

// Separates two flags: touched is set when a replacement was made, even with equal bytes, and
// changed only when the bytes differ.
TEST(RunOutcome, ModifiedFlagFollowsReplacementsNotBytes)
{
    // Blanks mode replaces every line, even where nothing comes off.
    const Result blanks = runWhole(std::string("a\r\nb"), {1, 2}, del(CutRule::blanks(), std::nullopt));
    EXPECT_TRUE(blanks.outcome.touched);
    EXPECT_FALSE(blanks.outcome.changed);
    EXPECT_EQ(blanks.text, "a\r\nb");
    // A string that no line begins with replaces nothing.
    const Result string = runWhole(std::string("a\r\nb"), {1, 2}, del(CutRule::string("x"), std::nullopt));
    EXPECT_FALSE(string.outcome.touched);
    // Present strings on both sides leave the line alone.
    const Result present = runWhole(std::string("PaS"), {1, 1}, add("P", "S", false, true));
    EXPECT_FALSE(present.outcome.touched);
    EXPECT_FALSE(present.outcome.changed);
}

// The caret index goes in and comes out counted from 0, and drops by the number of lines deleted
// above it.
TEST(RunOutcome, LinesDeletedAppendedAndCaret)
{
    const std::string text = "a\r\n\r\nb\r\n\r\nc";
    const LineRange all{1, 5};
    const auto emptyLines = del(std::nullopt, std::nullopt, true);
    const Result onC = runWhole(text, all, emptyLines, -1, 4);
    EXPECT_EQ(onC.outcome.linesDeleted, 2);
    EXPECT_EQ(onC.outcome.caretIndexAfter, 2);
    EXPECT_EQ(runWhole(text, all, emptyLines, -1, 3).outcome.caretIndexAfter, 2)
        << "deleted caret line: the next takes its place";
    EXPECT_EQ(runWhole(text, all, emptyLines, -1, 0).outcome.caretIndexAfter, 0);
    const Result appended = runWhole(std::string("a\r\n"), {1, 2}, add("H", ""));
    EXPECT_EQ(appended.outcome.linesAppended, 1);
    EXPECT_EQ(runWhole(std::string("a\r\n"), {1, 1}, add("H", "")).outcome.linesAppended, 0);
}

TEST(RunAddition, PastTheEndOnlyTheFirstPlaceTakesALine)
{
    // Indexes beyond the place right after the text change nothing; the steps still come.
    const Result r = runWhole(std::string("a\r\n"), {1, 4}, add("H", "E"));
    // Index 1, right after the final break, takes "HE"; indexes 2 and 3 add no bytes.
    EXPECT_EQ(r.text, "HaE\r\nHE");
    EXPECT_EQ(r.steps, (std::vector<long>{0, 1, 2, 3}));
    // A text without a final break takes no new line.
    const Result closed = runWhole(std::string("a"), {1, 3}, add("H", "E"));
    EXPECT_EQ(closed.text, "HaE");
    EXPECT_EQ(closed.steps, (std::vector<long>{0, 1, 2}));
    // The batch program's caret can lie far past the end: same bytes, no long walk.
    EXPECT_EQ(runStream("a\r\n", RangeKind::ToTop, 2000000000L, add("H", "E")), "HaE\r\nHE");
    EXPECT_EQ(runStream("a\r\n\r\n", RangeKind::ToTop, 2000000000L, del(std::nullopt, std::nullopt, true)), "a\r\n");
    EXPECT_EQ(runStream("a\r\nb", RangeKind::ToEnd, 3, add("H", "E")), "a\r\nb");
}

TEST(RunAddition, SliceBeforeTheRangeIsCopied)
{
    // A slice may start before the range: those lines pass unchanged.
    std::string out;
    // Also runs without a sink, so the engine has to work when nobody listens to its steps.
    runAddition(LineSlice{"a\r\nb\r\nc\r\n", 0, true, true, -1}, {2, 2}, add("H", ""), out);
    EXPECT_EQ(out, "a\r\nHb\r\nc\r\n");
}

// A text's lines as the rules see them: each line's bytes and its break
// ("\r\n", "\n", or none at the end), split without the runs' own loops.
std::vector<std::pair<std::string, std::string>> splitLines(const std::string& text)
{
    // A text that ends with a break gives no extra empty line after it, and an empty text gives no
    // lines at all.
    std::vector<std::pair<std::string, std::string>> lines;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) {
            lines.emplace_back(text.substr(pos), "");
            break;
        }
        // The test nl > pos keeps an empty line ended by "\n" from looking at the byte before its
        // own start, which at offset 0 would be outside the text. Just one CR goes to the break:
        // "a\r\r\n" gives the line "a\r".
        const std::size_t cr = nl > pos && text[nl - 1] == '\r' ? 1 : 0;
        lines.emplace_back(text.substr(pos, nl - pos - cr), cr ? "\r\n" : "\n");
        pos = nl + 1;
    }
    return lines;
}

// What the line rules make of a whole text one line at a time.
std::string addedLineByLine(const std::string& text, const AdditionSettings& s)
{
    // The sides due are decided from the untouched line before anything is written. No line is
    // opened after a final break, so this model matches only runs over the range of all lines.
    std::string out;
    for (const auto& [line, lineBreak] : splitLines(text)) {
        if (s.skipEmpty && line.empty())
            out += line;
        else
            appendAdded(out, line, dueSides(line, s), s);
        out += lineBreak;
    }
    return out;
}

std::string deletedLineByLine(const std::string& text, const DeletionSettings& s)
{
    // All cuts come first, because a line that a cut empties has to go like one that was empty
    // from the start.
    std::string cut;
    for (const auto& [line, lineBreak] : splitLines(text))
        cut += std::string(deleteFromLine(line, s)) + lineBreak;
    if (!s.emptyLines)
        return cut;
    // The empty lines of what the cuts left go with their breaks.
    std::string out;
    // The cut text is split again instead of reusing the first split, since a cut can move a
    // break: if it leaves a lone CR before a "\n", the two now read as an empty line ended by
    // "\r\n".
    for (const auto& [line, lineBreak] : splitLines(cut))
        if (!line.empty())
            out += line + lineBreak;
    return out;
}

// The runs find line breaks a block of bytes at a time: lines of every length
// put the breaks at every place of a block and lines across blocks, and the
// bytes must stay those of the rules applied line by line.
TEST(Runs, LinesOfEveryLengthGiveTheRulesBytes)
{
    // Holds what the rules below look for, and double-byte characters whose second byte is 40 or
    // 5C, the latter equal to a backslash.
    static const char* const kBits[] = {"a", "b", " ", "\t", "\r", "\\", "> ", "\x81\x40", "\x95\x5C", "<br>"};
    const auto none = std::nullopt;
    const AdditionSettings additions[] = {add("> ", "<br>"), add("\\", "", false, true), add("", "\\", true, true),
                                          add("H", "", true), add("", "E")};
    const DeletionSettings deletions[] = {del(CutRule::blanks(), CutRule::blanks()),
                                          del(CutRule::bytes(3), none),
                                          del(none, CutRule::bytes(2)),
                                          del(CutRule::string("> "), none, true),
                                          del(none, none, true),
                                          del(CutRule::bytes(1), CutRule::bytes(1), true),
                                          del(CutRule::string("a"), CutRule::string("\\"), true)};
    // The seed is fixed, so every run of the test builds the same texts.
    std::mt19937 random(64);
    for (int trial = 0; trial < 300; ++trial) {
        std::string text;
        const int lines = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < lines; ++i) {
            // One line in five is empty; the others take up to 149 pieces, so breaks fall at many
            // different distances.
            const int length = random() % 5 == 0 ? 0 : static_cast<int>(random() % 150);
            // Every seventh place takes a random bit and the rest are letters from c to v. None of
            // the strings searched for starts with such a letter, so a match can begin only at a
            // bit.
            for (int k = 0; k < length; ++k)
                text +=
                    k % 7 == 0 ? kBits[random() % std::size(kBits)] : std::string(1, static_cast<char>('c' + k % 20));
            // Breaks between lines are always written, but the last line gets one only half of the
            // time, which covers texts with and without a final break.
            if (i + 1 < lines || random() % 2)
                text += random() % 3 ? "\r\n" : "\n";
        }
        const LineRange all = rangeFor(RangeKind::All, countLines(text), 1);
        for (const auto& s : additions)
            ASSERT_EQ(runWhole(text, all, s).text, addedLineByLine(text, s)) << "trial " << trial << ", " << text;
        for (const auto& s : deletions)
            ASSERT_EQ(runWhole(text, all, s).text, deletedLineByLine(text, s)) << "trial " << trial << ", " << text;
    }
}

// hemlet-batch runs over a mapped input, which another program may rewrite
// while it is read (the read is then refused): the runs must still stay
// within the input whatever its bytes become between two looks at them. Here
// the break that ends a long line comes and goes while the runs without steps
// pass over it, as a write to the mapped file makes it.
TEST(Runs, ABreakThatGoesWhileTheRunReadsKeepsItInsideTheInput)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "abc\r\n";
    text += std::string(3000, 'x') + "\r";
    const std::size_t toggled = text.size();
    text += "\n" + std::string(100, 'y');  // a last line without a break, longer than a block
    const LineRange all = rangeFor(RangeKind::All, LONG_MAX, 1);
    const AdditionSettings addition = add("> ", " <");
    const DeletionSettings deletion = del(CutRule::blanks(), CutRule::bytes(2));
    std::atomic<bool> done{false};
    std::thread other([&] {
        std::atomic_ref<char> byte(text[toggled]);
        for (bool feed = false; !done.load(std::memory_order_relaxed); feed = !feed)
            byte.store(feed ? '\n' : 'x', std::memory_order_relaxed);
    });
    std::string out;
    for (int trial = 0; trial < 20000; ++trial) {
        out.clear();
        runAddition(LineSlice{text}, all, addition, out);
        // Every line takes 4 bytes at the most; a run that read past the text would not stop here.
        ASSERT_LE(out.size(), text.size() + 4 * 102) << "trial " << trial;
        out.clear();
        runDeletion(LineSlice{text}, all, deletion, out);
        ASSERT_LE(out.size(), text.size()) << "trial " << trial;
    }
    done = true;
    other.join();
}

// Without a progress sink the runs pass over the lines no rule can change and
// add to every line without deciding line by line: on random texts of many
// blocks, settings, ranges and slices, they must leave what the line-by-line
// walk with a sink leaves, bytes and outcome alike, and so must they with the
// slice's unchanged end left to the caller.
TEST(Runs, WithoutStepsTheSameAsStepByStep)
{
    static const char* const kBits[] = {" ", "\t", "\0",   "a",        "b", "\\",   "\r",       "\r\r",
                                        ">", "> ", "\x81", "\x81\x40", "x", "<br>", "\x95\x5C", "\xE3\x80\x82"};
    static const char* const kStrings[] = {"", " ", "a", "> ", "\\", "\x81\x40", "<br>", "\r", "a\r", "\x95\x5C", "\t"};
    const auto anyString = [](std::mt19937& random) { return std::string(kStrings[random() % std::size(kStrings)]); };
    const auto anyRule = [&](std::mt19937& random) {
        switch (random() % 3) {
        case 0: return CutRule::blanks();
        case 1: return CutRule::bytes(static_cast<std::int32_t>(random() % 4));
        default: return CutRule::string(anyString(random));
        }
    };
    std::mt19937 random(27);
    for (int trial = 0; trial < 3000; ++trial) {
        std::string text;
        const int lines = static_cast<int>(random() % 300);
        const int longest = random() % 4 == 0 ? 200 : 40;
        // Runs of blanks of any length, alone on a line or at its ends, where the breaks around them are blanks
        // too; now and then longer than a block of 64 bytes, or two.
        const auto blanks = [&](int most) {
            std::string run;
            for (int k = static_cast<int>(random() % (most + 1)); k > 0; --k)
                run += " \t\0 "[random() % 4];
            return run;
        };
        for (int i = 0; i < lines; ++i) {
            const int length = random() % 6 == 0 ? 0 : static_cast<int>(random() % longest);
            if (random() % 8 == 0) {
                text += blanks(random() % 8 == 0 ? 160 : 40);
            } else {
                if (random() % 4 == 0)
                    text += blanks(random() % 8 == 0 ? 160 : 20);
                for (int k = 0; k < length; ++k)
                    text += random() % 3 ? std::string(1, static_cast<char>('c' + k % 20))
                                         : kBits[random() % std::size(kBits)];
                if (random() % 4 == 0)
                    text += blanks(random() % 8 == 0 ? 160 : 20);
            }
            if (i + 1 < lines || random() % 2)
                text += random() % 4 ? "\r\n" : "\n";
        }
        // The range's lines alone or the whole text, as the window and the batch program pass them.
        const long count = countLines(text);
        const long first = 1 + static_cast<long>(random() % (count + 2));
        const LineRange range{first, first + static_cast<long>(random() % (count + 3))};
        const bool whole = random() % 2;
        const std::size_t begin = whole ? 0 : lineStart(text, range.first - 1);
        const std::size_t end = whole ? text.size() : range.empty() ? begin : lineStart(text, range.last);
        const LineSlice slice{std::string_view(text).substr(begin, end - begin), whole ? 0 : range.first - 1,
                              end == text.size(), begin == 0 || text[begin - 1] == '\n',
                              static_cast<long>(random() % (count + 1))};
        const auto same = [&](const auto& settings) {
            std::string fast = "kept", stepped = "kept";
            RecordingSink sink;
            const RunOutcome f = runEngine(slice, range, settings, fast, nullptr);
            const RunOutcome r = runEngine(slice, range, settings, stepped, &sink);
            ASSERT_EQ(fast, stepped) << "trial " << trial;
            EXPECT_EQ(f.changed, r.changed) << "trial " << trial;
            EXPECT_EQ(f.touched, r.touched) << "trial " << trial;
            EXPECT_EQ(f.linesDeleted, r.linesDeleted) << "trial " << trial;
            EXPECT_EQ(f.linesAppended, r.linesAppended) << "trial " << trial;
            EXPECT_EQ(f.caretIndexAfter, r.caretIndexAfter) << "trial " << trial;
            EXPECT_EQ(f.rangeDone, r.rangeDone) << "trial " << trial;
            EXPECT_EQ(f.nextIndex, r.nextIndex) << "trial " << trial;
            // The unchanged end left to the caller, as hemlet-batch takes it.
            LineSlice leaving = slice;
            leaving.leaveTail = true;
            std::string left = "kept";
            const RunOutcome l = runEngine(leaving, range, settings, left, nullptr);
            ASSERT_LE(l.tailLeft, slice.bytes.size()) << "trial " << trial;
            EXPECT_EQ(left + std::string(slice.bytes.substr(slice.bytes.size() - l.tailLeft)), stepped)
                << "trial " << trial;
        };
        if (random() % 2)
            same(add(anyString(random), anyString(random), random() % 2 == 0, random() % 4 == 0));
        else
            same(del(random() % 3 ? std::optional<CutRule>(anyRule(random)) : std::nullopt,
                     random() % 3 ? std::optional<CutRule>(anyRule(random)) : std::nullopt, random() % 2 == 0));
    }
}

}  // namespace

namespace {

// The way the batch program feeds a file with long lines: reads of `piece`
// bytes, whole lines to feed(), and a line that reaches `piece` bytes without
// a break to feedPart() (a CR at the end waiting for the next read).
template <class Settings>
std::string runInParts(const std::string& text, std::size_t piece, RangeKind kind, long caret, long lastLine,
                       const Settings& settings, bool& changed)
{
    // The buffer holds what was read but not yet handed over. Each round passes on its complete
    // lines first, then perhaps a part of the unfinished line, and finally erases exactly those
    // bytes.
    StreamRun run(settings, kind, caret);
    // The limit is set before anything is fed; 0 means no limit.
    if (lastLine > 0)
        run.limitTo(lastLine);
    std::string out, buffer;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t n = std::min(piece, text.size() - pos);
        buffer.append(text, pos, n);
        pos += n;
        const std::size_t lastBreak = buffer.rfind('\n');
        // Counts the bytes up to and including the last break, so one feed() may carry several
        // lines.
        std::size_t whole = lastBreak == std::string::npos ? 0 : lastBreak + 1;
        if (whole > 0)
            run.feed(std::string_view(buffer).substr(0, whole), out);
        // As piece is at least 1, passing this test means the buffer isn't empty, which back()
        // below needs.
        if (buffer.size() - whole >= piece) {
            // A CR at the end may be the first half of a "\r\n", so it stays in the buffer. With
            // piece 1 and the buffer "\r" the part is empty; the next read can make it "\r\n",
            // which then goes to feed() whole.
            const std::size_t part = buffer.size() - whole - (buffer.back() == '\r' ? 1 : 0);
            run.feedPart(std::string_view(buffer).substr(whole, part), out);
            whole += part;
        }
        buffer.erase(0, whole);
    }
    // What is left is shorter than piece or a CR held back, and may be nothing; the call is still
    // needed to end the run.
    run.finish(buffer, out);
    // Read only after finish(), because the last line can still change the answer.
    changed = run.changed();
    return out;
}

// Random lines of blanks, ASCII, backslashes, CR, double-byte characters of
// code page 932 and UTF-8 sequences, so that the rules' strings and character
// boundaries fall on every side of a border between parts.
std::string randomText(std::mt19937& random)
{
    // The lone 81 is the first byte of a double-byte character in code page 932, so it may pair
    // with whatever is drawn next or stand at the end of a line.
    static const char* const kBits[] = {" ",        "\t",           "a",    "b",  "\\",   "\r",      "\x81", "\x81\x40",
                                        "\x95\x5C", "\xE3\x80\x82", "\x80", "ab", "\\\\", "\x82\xA0"};
    std::string text;
    // Zero lines are possible and give an empty text.
    const int lines = static_cast<int>(random() % 8);
    for (int i = 0; i < lines; ++i) {
        const int length = random() % 4 == 0 ? 0 : static_cast<int>(random() % 30);
        for (int k = 0; k < length; ++k)
            text += kBits[random() % std::size(kBits)];
        if (i + 1 < lines || random() % 2)
            text += random() % 2 ? "\r\n" : "\n";
    }
    return text;
}

std::string randomString(std::mt19937& random)
{
    // Some strings are only the tail of a character in the random texts, such as A0 from 82 A0 or
    // 80 82 from E3 80 82, so that false matches inside a character get their chance.
    static const char* const kStrings[] = {"",     "a",    "b",        "\\",           "ab", "\x81\x40",
                                           "\x5C", "\xA0", "\x80\x82", "\xE3\x80\x82", " "};
    return kStrings[random() % std::size(kStrings)];
}

CutRule randomRule(std::mt19937& random)
{
    // The byte rule draws counts from 0 to 5, so it also covers cutting nothing and cutting more
    // than a short line has.
    switch (random() % 3) {
    case 0: return CutRule::blanks();
    case 1: return CutRule::bytes(static_cast<std::int32_t>(random() % 6));
    default: return CutRule::string(randomString(random));
    }
}

// A deletion side, on or off; the rule is drawn either way.
std::optional<CutRule> randomSide(std::mt19937& random)
{
    const bool on = random() % 2 == 0;
    CutRule rule = randomRule(random);
    if (!on)
        return std::nullopt;
    return rule;
}

}  // namespace

// Lines cut into parts of every small size give the bytes of the engine on the
// whole text, for random texts, settings, ranges and both encodings.
TEST(StreamRun, LinesFedInPartsGiveTheEngineBytes)
{
    std::mt19937 random(932);
    for (int trial = 0; trial < 20000; ++trial) {
        const std::string text = randomText(random);
        const RangeKind kind = static_cast<RangeKind>(random() % 3);
        const long caret = 1 + static_cast<long>(random() % 9);
        const long lastLine = kind == RangeKind::ToEnd && random() % 2 ? caret + static_cast<long>(random() % 4) : 0;
        const TextEncoding encoding = random() % 2 ? TextEncoding::Utf8 : TextEncoding::Cp932;
        const std::size_t piece = 1 + random() % 7;
        LineRange range = rangeFor(kind, countLines(text), caret);
        if (lastLine > 0)
            range.last = std::min(range.last, lastLine);
        std::string want, got;
        bool changed = false;
        if (random() % 2) {
            AdditionSettings s{randomString(random), randomString(random), random() % 2 == 0, random() % 2 == 0,
                               encoding};
            runAddition(LineSlice{text}, range, s, want);
            got = runInParts(text, piece, kind, caret, lastLine, s, changed);
        } else {
            DeletionSettings s{randomSide(random), randomSide(random), random() % 2 == 0, encoding};
            runDeletion(LineSlice{text}, range, s, want);
            got = runInParts(text, piece, kind, caret, lastLine, s, changed);
        }
        ASSERT_EQ(got, want) << "trial " << trial << ", piece " << piece;
        ASSERT_EQ(changed, want != text) << "trial " << trial;
    }
}
