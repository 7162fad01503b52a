// A run goes through a long text a megabyte or so at a time, on the editor's
// UTF-8 where its rules give the same bytes there. Whatever the window size
// and whichever form a window takes, the text, the caret, the modified flag,
// the status figures, the progress steps and a stop come out as they do when
// the engine runs once over the whole text.
#include <QApplication>
#include <QTest>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/gui/Utf16.h"
#include "processing/core/run_range.h"
#include "processing/core/runs.h"
#include "processing/gui/RunCommands.h"
#include "processing/run_fixture.h"
#include "text/cp932.h"
#include "text/line_breaks.h"
#include "text/text_tally.h"
#include "text/utf8_document.h"

using namespace hemlet;
using namespace hemlet::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Sci = QsciScintillaBase;

// Lines of many kinds: ASCII, blanks at either end, double-byte characters
// (表 ends with 5C), half-width katakana, a byte that forms no character, a
// non-standard pair, the full-width space, lines that already carry "> ",
// empty lines, lines ending with a lone lead byte; CR LF and LF breaks.
std::string mixedText(int lines, unsigned seed)
{
    const char* const pieces[] = {"abc",  " ",        "\t", "\x82\xa0", "\x95\x5c", "\xb1",
                                  "\x80", "\xee\xef", "> ", "x",        "\x81\x40"};
    std::mt19937 random(seed);
    const auto pick = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    std::string text;
    for (int i = 0; i < lines; ++i) {
        const std::size_t kind = pick(10);
        if (kind != 0)
            for (std::size_t n = 1 + pick(6); n > 0; --n)
                text += pieces[pick(std::size(pieces))];
        if (kind == 1)
            text += '\x82';
        text += pick(3) == 0 ? "\n" : "\r\n";
    }
    if (seed % 2 != 0)
        text += "last";
    return text;
}

struct RunCase {
    const char* name;
    bool addition;
    QString head, end;  // addition strings, or deletion strings and counts
    bool skipEmpty = false, skipPresent = false;
    // Deletion: 'b' blanks, 'n' a count, 's' a string, 0 off; and the empty lines.
    char headMode = 0, endMode = 0;
    bool emptyLines = false;
    RangeKind range = RangeKind::All;
    int caretLine = 1;
};

// Lines of a UTF-8 document: characters of one to four bytes, the full-width
// space, lines that already carry "> ", and, unless `valid`, bytes of no
// character, a character cut short and a reserved code point's own bytes,
// all of which the editor holds otherwise; CR LF and LF breaks.
std::string mixedUtf8Text(int lines, unsigned seed, bool valid)
{
    const char* const pieces[] = {"abc",
                                  " ",
                                  "\t",
                                  "\xE3\x81\x82",
                                  "\xE8\xA1\xA8",
                                  "> ",
                                  "\xE3\x80\x80",
                                  "x",
                                  "\xF0\x9F\x98\x80",
                                  "\x80",
                                  "\xE3\x81",
                                  "\xF4\x8F\xBA\x80"};
    std::mt19937 random(seed);
    const auto pick = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    std::string text;
    for (int i = 0; i < lines; ++i) {
        if (pick(10) != 0)
            for (std::size_t n = 1 + pick(6); n > 0; --n)
                text += pieces[pick(std::size(pieces) - (valid ? 3 : 0))];
        text += pick(3) == 0 ? "\n" : "\r\n";
    }
    return text;
}

// The editor's buffer, its gap included: a range at the text's start lies
// before the gap, one at its end after it, and neither moves it.
struct Buffer {
    const char* begin;
    const char* end;
};
Buffer bufferOf(const TextEditor& editor)
{
    return {editor.utf8Range(0, 0).data(), editor.utf8Range(editor.utf8Length(), 0).data()};
}

// The bytes of a buffer's pages the system holds.
std::size_t residentBytes(const Buffer& buffer)
{
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = std::uintptr_t(buffer.begin) & ~(page - 1);
    const std::size_t pages = (std::uintptr_t(buffer.end) - from + page - 1) / page;
    std::vector<unsigned char> held(pages);
    EXPECT_EQ(mincore(reinterpret_cast<void*>(from), pages * page, held.data()), 0);
    return std::size_t(std::count_if(held.begin(), held.end(), [](unsigned char c) { return c & 1; })) * page;
}

std::string encoded(const QString& text, TextEncoding encoding = TextEncoding::Cp932)
{
    if (encoding == TextEncoding::Utf8)
        return text.toStdString();
    std::string bytes;
    cp932::fromUtf16(unitsOf(text), bytes);
    return bytes;
}

// A deletion side as a case's mode and text name it, in the document's encoding.
std::optional<CutRule> ruleOf(char mode, const QString& text, TextEncoding encoding)
{
    if (mode == 0)
        return std::nullopt;
    if (mode == 'n')
        return CutRule::bytes(text.toInt());
    if (mode == 's')
        return CutRule::string(encoded(text, encoding));
    return CutRule::blanks();
}

// What the engine makes of the whole text at once.
struct Expected {
    std::string bytes;
    long caretIndex;
    bool touched;
};

// The steps a run makes, stopping after the given number of them (-1: never).
class StoppingSink final : public ProgressSink {
public:
    explicit StoppingSink(int stopAfter) : stopAfter_(stopAfter) {}
    void step(long index) override { steps.push_back(index); }
    bool abortRequested() override
    {
        stopped = stopAfter_ >= 0 && int(steps.size()) >= stopAfter_;
        return stopped;
    }
    std::vector<long> steps;
    bool stopped = false;

private:
    int stopAfter_;
};

Expected wholeRun(const RunCase& c, std::string bytes, long lineCount, long caretIndex, ProgressSink* sink = nullptr,
                  TextEncoding encoding = TextEncoding::Cp932)
{
    breakLoneCarriageReturns(bytes);
    const LineRange range = rangeFor(c.range, lineCount, c.caretLine);
    const LineSlice slice{bytes, 0, true, true, caretIndex};
    std::string out;
    RunOutcome outcome;
    if (c.addition) {
        const AdditionSettings settings{encoded(c.head, encoding), encoded(c.end, encoding), c.skipEmpty, c.skipPresent,
                                        encoding};
        outcome = runAddition(slice, range, settings, out, sink);
    } else {
        DeletionSettings settings;
        settings.encoding = encoding;
        settings.head = ruleOf(c.headMode, c.head, encoding);
        settings.end = ruleOf(c.endMode, c.end, encoding);
        settings.emptyLines = c.emptyLines;
        outcome = runDeletion(slice, range, settings, out, sink);
    }
    return {outcome.changed ? out : bytes, outcome.changed ? outcome.caretIndexAfter : caretIndex, outcome.touched};
}

// clang-format off
const RunCase kCases[] = {
    {"head and end added",                       true,  u"> "_s, u"<br>"_s},
    {"present and empty lines left out",         true,  u"> "_s, u"x"_s, true, true, 0, 0, false, RangeKind::ToEnd, 37},
    {"end beginning with a byte that can trail", true,  {}, u"x"_s},
    {"head ending with a lone lead byte",        true,  QString::fromUcs4(U"\U0010FE82"), u"表"_s, false, false, 0, 0, false, RangeKind::ToTop, 50},
    {"head of two lead bytes that decode apart", true,  QString::fromUcs4(U"\U0010FE88\U0010FE88"), {}},
    {"blanks and empty lines",                   false, {}, {}, false, false, 'b', 'b', true},
    {"a count, a string and empty lines",        false, u"3"_s, u"x"_s, false, false, 'n', 's', true, RangeKind::ToTop, 60},
    {"empty lines from the caret",               false, {}, {}, false, false, 0, 0, true, RangeKind::ToEnd, 20},
    {"a head string and end blanks",             false, u"> "_s, {}, false, false, 's', 'b'},
};
// clang-format on

class RunWindows : public RunTest {
protected:
    // Opens the text, sets the page as the case asks, runs it through windows
    // of `windowBytes` with Yes to the question, and lets events run.
    TMainForm& run(const RunCase& c, const std::string& bytes, std::size_t windowBytes,
                   const std::function<void(TMainForm&)>& beforeRun = nullptr)
    {
        auto& f = open(bytes);
        f.runCommands().setWindowBytes(windowBytes);
        caretToLine(c.caretLine);
        if (beforeRun)
            beforeRun(f);
        if (c.addition) {
            setAddition(c.head, c.end);
            f.cbAddWithoutEmpty->setChecked(c.skipEmpty);
            f.cbWithoutAlreadyAdded->setChecked(c.skipPresent);
            (c.range == RangeKind::All     ? f.rbAddAll
             : c.range == RangeKind::ToEnd ? f.rbAddToEnd
                                           : f.rbAddToTop)
                ->setChecked(true);
        } else {
            f.cbDelLeft->setChecked(c.headMode != 0);
            f.cbDelRight->setChecked(c.endMode != 0);
            (c.headMode == 'n'   ? f.rbDelNumLeft
             : c.headMode == 's' ? f.rbDelStringLeft
                                 : f.rbDelSpaceLeft)
                ->setChecked(true);
            (c.endMode == 'n'   ? f.rbDelNumRight
             : c.endMode == 's' ? f.rbDelStringRight
                                : f.rbDelSpaceRight)
                ->setChecked(true);
            (c.headMode == 'n' ? f.EditDelNumLeft : f.EditDelStringLeft)->setText(c.head);
            (c.endMode == 'n' ? f.EditDelNumRight : f.EditDelStringRight)->setText(c.end);
            f.cbDelEmptyLine->setChecked(c.emptyLines);
            (c.range == RangeKind::All     ? f.rbDelAll
             : c.range == RangeKind::ToEnd ? f.rbDelToEnd
                                           : f.rbDelToTop)
                ->setChecked(true);
        }
        ui.answer(Answer::Yes);
        if (c.addition)
            f.ActionDoAddsExecute(f.ActionDoAdds);
        else
            f.ActionDoDelsExecute(f.ActionDoDels);
        QApplication::processEvents();
        return f;
    }

    long caretLineIndex() const
    {
        const long position = form->MainEdit->SendScintilla(Sci::SCI_GETCURRENTPOS);
        return form->MainEdit->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    }

    // The caret, the modified flag, the tally and the boxes as the engine
    // leaves them on the whole text.
    void expectAsTheEngineLeftIt(const Expected& want)
    {
        const long lastLine = form->MainEdit->SendScintilla(Sci::SCI_GETLINECOUNT) - 1;
        EXPECT_EQ(caretLineIndex(), std::clamp(want.caretIndex, 0L, lastLine));
        EXPECT_EQ(form->modified(), want.touched);
        expectTallyOfWholeText();
        EXPECT_EQ(ui.boxes().size(), 1u);  // the confirmation only
    }

    // Runs the case on the text through windows of `window` bytes, the stop
    // button clicked at the pump of `stopAt` (-1: never), and compares every
    // step and what the run leaves with the engine on the whole text.
    void expectStepsAndStopAsOnTheWholeText(const RunCase& c, const std::string& text, int stopAt, std::size_t window)
    {
        SCOPED_TRACE(std::string(c.name) + ", stop at pump " + std::to_string(stopAt) + ", window " +
                     std::to_string(window));
        pumped.clear();
        int pumps = 0;
        onPump = [&] {
            if (++pumps == stopAt)
                progress->BtnAbort->click();
        };
        long lineCount = 0;
        long caretIndex = 0;
        auto& f = run(c, text, window, [&](TMainForm& form) {
            lineCount = form.MainEdit->lineCountOfText();
            caretIndex = caretLineIndex();
        });
        onPump = nullptr;

        // The first pump comes as the dialog opens, one after each step.
        StoppingSink sink(stopAt < 0 ? -1 : stopAt - 1);
        const Expected want = wholeRun(c, text, lineCount, caretIndex, &sink);
        EXPECT_EQ(std::string(f.MainEdit->utf8()), cp932::toUtf8(want.bytes));
        const long lastLine = f.MainEdit->SendScintilla(Sci::SCI_GETLINECOUNT) - 1;
        EXPECT_EQ(caretLineIndex(), std::clamp(want.caretIndex, 0L, lastLine));
        EXPECT_EQ(f.modified(), want.touched);
        std::vector<int> wantPositions{0};
        for (const long step : sink.steps) {
            const long position = step + 1;
            wantPositions.push_back(
                position >= 0 && position <= progress->ProgressBar->maximum() ? int(position) : wantPositions.back());
        }
        wantPositions.push_back(wantPositions.back());  // the end shows where the steps left the bar
        std::vector<int> positions;
        for (const Pumped& p : pumped)
            positions.push_back(p.position);
        EXPECT_EQ(positions, wantPositions);
        EXPECT_EQ(ui.boxes().size(), sink.stopped ? 2u : 1u);  // the confirmation, the stop's notice
        expectTallyOfWholeText();
        form.reset();
        ui.clearRecords();
    }

    void expectTallyOfWholeText() const
    {
        const TextTally counted = TextTally::of(form->MainEdit->utf8(), TextTally::measureOf(form->MainEdit->format()));
        EXPECT_EQ(form->MainEdit->tally().bytes(), counted.bytes());
        EXPECT_EQ(form->MainEdit->tally().lines(), counted.lines());
    }
};

}  // namespace

TEST_F(RunWindows, GiveWhatTheEngineGivesOnTheWholeText)
{
    const std::string text = mixedText(120, 1);
    for (const RunCase& c : kCases) {
        for (const std::size_t window :
             {std::size_t(1), std::size_t(16), std::size_t(300), RunCommands::kWindowBytes}) {
            SCOPED_TRACE(std::string(c.name) + ", window " + std::to_string(window));
            long lineCount = 0;
            long caretIndex = 0;
            auto& f = run(c, text, window, [&](TMainForm& form) {
                lineCount = form.MainEdit->lineCountOfText();
                caretIndex = caretLineIndex();
            });
            const Expected want = wholeRun(c, text, lineCount, caretIndex);
            // Loaded text without a lone CR: the editor holds the decoding, byte for byte.
            EXPECT_EQ(std::string(f.MainEdit->utf8()), cp932::toUtf8(want.bytes));
            expectAsTheEngineLeftIt(want);
            form.reset();
            ui.clearRecords();
        }
    }
}

// The same in UTF-8 documents, whose windows are their own bytes where they
// hold no code point that stands for a byte, and go through the UTF-8
// document codec elsewhere.
TEST_F(RunWindows, Utf8DocumentsGiveWhatTheEngineGivesOnTheWholeText)
{
    for (const bool valid : {true, false}) {
        const std::string text = mixedUtf8Text(120, valid ? 4 : 5, valid);
        for (const RunCase& c : kCases) {
            for (const std::size_t window : {std::size_t(1), std::size_t(16), RunCommands::kWindowBytes}) {
                SCOPED_TRACE(std::string(c.name) + (valid ? ", valid" : ", with bytes of no character") + ", window " +
                             std::to_string(window));
                long lineCount = 0;
                long caretIndex = 0;
                auto& f = run(c, text, window, [&](TMainForm& form) {
                    // A text with bytes of no character is read as UTF-8 when asked.
                    if (form.MainEdit->format().encoding == TextEncoding::Cp932)
                        form.ActionReopen->trigger();
                    caretToLine(c.caretLine);
                    lineCount = form.MainEdit->lineCountOfText();
                    caretIndex = caretLineIndex();
                });
                ASSERT_EQ(f.MainEdit->format().encoding, TextEncoding::Utf8);
                const Expected want = wholeRun(c, text, lineCount, caretIndex, nullptr, TextEncoding::Utf8);
                std::string bytes;
                utf8doc::appendBytes(f.MainEdit->utf8(), bytes);
                EXPECT_TRUE(bytes == want.bytes);
                expectAsTheEngineLeftIt(want);
                form.reset();
                ui.clearRecords();
            }
        }
    }
}

// A lone CR ends a line in the editor; the rules see it as CR LF, and so does the file.
TEST_F(RunWindows, LoneCarriageReturnsEndLinesInEveryWindow)
{
    const std::string text = "\tone\r two \r\r\n\rthree\r\n\r\n four\r";
    for (const RunCase& c : {kCases[0], kCases[4]}) {
        for (const std::size_t window : {std::size_t(1), std::size_t(7), RunCommands::kWindowBytes}) {
            SCOPED_TRACE(std::string(c.name) + ", window " + std::to_string(window));
            long lineCount = 0;
            auto& f = run(c, text, window, [&](TMainForm& form) { lineCount = form.MainEdit->lineCountOfText(); });
            std::string want = wholeRun(c, text, lineCount, 0).bytes;
            useCrLfBreaks(want);
            EXPECT_EQ(this->text(), want);
            EXPECT_TRUE(f.modified());
            expectTallyOfWholeText();
            form.reset();
            ui.clearRecords();
        }
    }
}

// A look-alike typed in (U+301C for U+FF5E, U+00A5 for the backslash) is the
// same byte once encoded: a line the run changes comes back as its bytes
// decode, as it always has, whatever form the other windows take.
TEST_F(RunWindows, TypedLookAlikesComeBackDecodedInTheLinesARunChanges)
{
    const std::string text = mixedText(40, 2);
    for (const std::size_t window : {std::size_t(16), RunCommands::kWindowBytes}) {
        SCOPED_TRACE(window);
        std::string typed;
        long lineCount = 0;
        auto& f = run(kCases[0], text, window, [&](TMainForm& form) {
            const long line3 = form.MainEdit->SendScintilla(Sci::SCI_POSITIONFROMLINE, 2UL);
            form.MainEdit->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(line3),
                                         "\xe3\x80\x9c\xc2\xa5");
            // The typed text as it would be saved, its breaks as they are.
            EXPECT_FALSE(cp932::fromUtf8(form.MainEdit->utf8(), typed).has_value());
            lineCount = form.MainEdit->lineCountOfText();
        });
        const Expected want = wholeRun(kCases[0], typed, lineCount, 0);
        EXPECT_EQ(std::string(f.MainEdit->utf8()), cp932::toUtf8(want.bytes));
        EXPECT_EQ(std::string(f.MainEdit->utf8()).find("\xe3\x80\x9c"), std::string::npos);
        expectTallyOfWholeText();
        form.reset();
        ui.clearRecords();
    }
}

// Every progress step reaches the dialog with the index it gets on the whole
// text (in the second pass, after the deletions above it, and only once the
// first pass is over), and a stop at any step leaves the text, the caret and
// the modified flag as the engine leaves them on the whole text.
TEST_F(RunWindows, StepAndStopAsOnTheWholeText)
{
    const std::string text = mixedText(90, 3);
    for (const RunCase& c : {kCases[0], kCases[4], kCases[5], kCases[6]})
        for (const int stopAt : {-1, 1, 3, 40, 95, 150})
            for (const std::size_t window : {RunCommands::kWindowBytes, std::size_t(1), std::size_t(29)})
                expectStepsAndStopAsOnTheWholeText(c, text, stopAt, window);
}

// A stop that leaves the text as it was leaves the modified flag off, though
// the sweep had deleted empty lines ahead and put them back: a head string
// that matches nothing, stopped at every step of either pass.
TEST_F(RunWindows, AStopThatChangesNothingLeavesTheFlagOff)
{
    const RunCase c{
        "a head string that matches nothing and empty lines", false, u"x"_s, {}, false, false, 's', 0, true};
    const std::string text = "a\r\n\r\nb\r\n";
    for (int stopAt = 1; stopAt <= 7; ++stopAt)
        for (const std::size_t window : {RunCommands::kWindowBytes, std::size_t(1)})
            expectStepsAndStopAsOnTheWholeText(c, text, stopAt, window);
}

// Typing or deleting beside a byte that forms no character can join it to
// its new neighbour once encoded ("81" and a typed "@" are 81 40, the
// full-width space): a run takes such a text as its bytes, as a file of those
// bytes would be, whichever way its windows go.
TEST_F(RunWindows, AnEditBesideAByteOfNoCharacterGivesWhatItsBytesGive)
{
    // An addition of a head or an end, leaving out the lines that carry it already.
    const struct {
        const char* name;
        std::string bytes;
        qint64 caret;   // an editor position
        QString typed;  // empty: the Delete key
        QString head, end;
        std::string want;
    } cases[] = {
        // clang-format off
        {"a head typed into a full-width space",           "\x81\r\n",         4, u"@"_s, u"\u3000"_s, {},            "\x81\x40\r\n"},
        {"an end typed into a katakana",                   "\x31\x83\r\n",     5, u"A"_s, {},          u"1\u30a2"_s, "\x31\x83\x41\r\n"},
        {"a deletion that joins a lead byte to its trail", "\x81\x20\x40\r\n", 4, {},    u"\u3000"_s, {},            "\x81\x40\r\n"},
        // clang-format on
    };
    for (const auto& c : cases) {
        for (const std::size_t window : {RunCommands::kWindowBytes, std::size_t(1)}) {
            SCOPED_TRACE(std::string(c.name) + ", window " + std::to_string(window));
            run({c.name, true, c.head, c.end, false, true}, c.bytes, window, [&](TMainForm& form) {
                form.MainEdit->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(c.caret));
                if (c.typed.isEmpty())
                    QTest::keyClick(form.MainEdit, Qt::Key_Delete);
                else
                    QTest::keyClicks(form.MainEdit, c.typed);
            });
            EXPECT_EQ(text(), c.want);
            expectTallyOfWholeText();
            form.reset();
            ui.clearRecords();
        }
    }
}

// A large text's room costs no memory until a run fills it; the run grows the
// text there, without copying it into a new buffer, and the lines it replaced
// do not stay resident behind it, at any moment. (The slack is the huge pages
// the gap's ends may share with the text, and a window.)
TEST_F(RunWindows, ALargeTextGrowsInItsRoomAndHoldsNoPagesItDoesNotUse)
{
    const std::string text = mixedText(1'500'000, 2);
    const RunCase c{"head added", true, u"> "_s, {}};
    constexpr std::size_t kSlack = std::size_t(6) << 20;
    int pumps = 0;
    std::size_t mostOver = 0;  // resident beyond the text, at the pumps looked at
    onPump = [&] {
        if (++pumps % 16 != 0)
            return;
        const std::size_t resident = residentBytes(bufferOf(*form->MainEdit));
        const auto length = std::size_t(form->MainEdit->utf8Length());
        mostOver = std::max(mostOver, resident > length ? resident - length : 0);
    };
    long lineCount = 0;
    long caretIndex = 0;
    Buffer loaded{};
    auto& f = run(c, text, RunCommands::kWindowBytes, [&](TMainForm& form) {
        lineCount = form.MainEdit->lineCountOfText();
        caretIndex = caretLineIndex();
        loaded = bufferOf(*form.MainEdit);
        const auto length = std::size_t(form.MainEdit->utf8Length());
        EXPECT_GE(std::size_t(loaded.end - loaded.begin), length + std::size_t(lineCount) * 2);
        EXPECT_LE(residentBytes(loaded), length + kSlack);
    });
    onPump = nullptr;
    EXPECT_GT(pumps, 16 * 10);
    EXPECT_LE(mostOver, kSlack);
    const Buffer grown = bufferOf(*f.MainEdit);
    EXPECT_EQ(grown.begin, loaded.begin);
    EXPECT_EQ(grown.end, loaded.end);
    EXPECT_LE(residentBytes(grown), std::size_t(f.MainEdit->utf8Length()) + kSlack);
    const Expected want = wholeRun(c, text, lineCount, caretIndex);
    EXPECT_EQ(std::string(f.MainEdit->utf8()), cp932::toUtf8(want.bytes));
    expectAsTheEngineLeftIt(want);
}
