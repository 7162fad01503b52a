// A run's bridge to the editor: lines taken out as code page 932 bytes (or
// the editor's own UTF-8 where the codec may be skipped) and changed ones put
// back, in pieces, where they differ.
#include <QApplication>
#include <gtest/gtest.h>
#include <string>

#include "common/gui/TextEditor.h"
#include "support/EditorText.h"
#include "processing/gui/EditorWindows.h"
#include "text/text_tally.h"

using namespace hemlet;
using hemlet::test::textOf;

namespace {

using Sci = QsciScintillaBase;

// Puts UTF-8 into the editor as typing would, so nothing is decoded on the way.
void setUtf8(TextEditor& editor, const std::string& utf8) { editor.SendScintilla(Sci::SCI_SETTEXT, utf8.c_str()); }

TEST(EditorWindows, TakenLinesCarryTheirPlaceAndMendLoneCarriageReturns)
{
    const struct {
        const char* name;
        std::string text;
        long first, last;
        std::string bytes;
        long firstIndex;
        bool atTextEnd, openBefore;
    } cases[] = {
        {"whole text", "a\r\nb\r\nc", 1, 3, "a\r\nb\r\nc", 0, true, true},
        {"middle line", "a\r\nb\r\nc", 2, 2, "b\r\n", 1, false, true},
        {"range past the text", "a\r\nb", 2, 9, "b", 1, true, true},
        {"after the final break", "a\r\n", 2, 2, "", 1, true, true},
        {"lone CR becomes CR LF", "a\rb\r\nc", 1, 3, "a\r\nb\r\nc", 0, true, true},
        {"double-byte lines", "\x82\xa0\r\n\x82\xa2", 2, 2, "\x82\xa2", 1, true, true},
        {"empty text", "", 1, 1, "", 0, true, true},
    };
    TextEditor editor;
    EditorWindows windows(editor);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor.setBytes(c.text);
        const TakenLines lines = windows.takeLines(c.first, c.last);
        EXPECT_FALSE(lines.unencodable.has_value());
        EXPECT_EQ(lines.bytes, c.bytes);
        EXPECT_EQ(lines.firstIndex, c.firstIndex);
        EXPECT_EQ(lines.atTextEnd, c.atTextEnd);
        EXPECT_EQ(lines.openBefore, c.openBefore);
        EXPECT_EQ(lines.caretIndex, 0);
    }
}

TEST(EditorWindows, AnUnencodableCharacterIsFoundByLineAndColumn)
{
    TextEditor editor;
    EditorWindows windows(editor);
    // "é" (U+00E9) has no code page 932 form; "あ" has.
    setUtf8(editor,
            "ab\r\n\xe3\x81\x82"
            "c\xc3\xa9"
            "d\r\nx");
    const TakenLines lines = windows.takeLines(2, 3);
    ASSERT_TRUE(lines.unencodable.has_value());
    EXPECT_EQ(lines.unencodable->codePoint, U'\u00e9');
    const TextEditor::LineColumn at = editor.lineAndColumn(qint64(lines.unencodable->index));
    EXPECT_EQ(at.line, 1);
    EXPECT_EQ(at.column, 2);  // characters, not bytes: "あ" and "c" before it

    std::string out;
    const auto whole = editor.encodeText(out);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->index, lines.unencodable->index);
    EXPECT_EQ(out,
              "ab\r\n\x82\xa0"
              "c");
}

// Pieces of 64 bytes hold a few lines each, so 300 lines go back in many.
TEST(EditorWindows, ATextLongerThanThePiecesComesBackWhole)
{
    constexpr std::size_t kSmallPiece = 64;
    const int count = 300;
    // A double-byte line every ten, so that the pieces' UTF-8 differs in length.
    const auto lineOf = [](int i) {
        return i % 10 == 9 ? std::string("\x82\xa0\x82\xa2") : "line" + std::to_string(i);
    };
    std::string original;
    for (int i = 0; i < count; ++i)
        original += lineOf(i) + "\r\n";
    TextEditor editor;
    EditorWindows windows(editor);
    editor.setBytes(original);

    // Every line changes.
    TakenLines lines = windows.takeLines(1, count);
    std::string want;
    for (int i = 0; i < count; ++i)
        want += "#" + lineOf(i) + "\r\n";
    windows.putLinesBack(lines, want, kSmallPiece);
    ASSERT_EQ(textOf(editor), want);
    EXPECT_TRUE(lines.bytes.empty());
    // The counts the status bar shows follow the pieces put back.
    EXPECT_EQ(editor.tally().bytes(), std::int64_t(want.size()));
    EXPECT_EQ(editor.tally().lines(), count);
    EXPECT_EQ(editor.lineCountOfText(), count);
    EXPECT_FALSE(editor.SendScintilla(Sci::SCI_CANUNDO));

    // From line 100 on the heads go: the lines before stay as they are.
    lines = windows.takeLines(100, count);
    std::string tail;
    for (int i = 99; i < count; ++i)
        tail += lineOf(i) + "\r\n";
    windows.putLinesBack(lines, tail, kSmallPiece);
    want.clear();
    for (int i = 0; i < count; ++i)
        want += (i < 99 ? "#" : "") + lineOf(i) + "\r\n";
    ASSERT_EQ(textOf(editor), want);
    EXPECT_EQ(editor.tally().bytes(), std::int64_t(want.size()));

    // Scattered changes over the whole text: only the lines that differ move.
    lines = windows.takeLines(1, count);
    want.clear();
    for (int i = 0; i < count; ++i)
        want += (i < 99 || i % 50 == 0 ? "#" : "") + lineOf(i) + "\r\n";
    windows.putLinesBack(lines, want, kSmallPiece);
    ASSERT_EQ(textOf(editor), want);
    EXPECT_EQ(editor.lineCountOfText(), count);
    EXPECT_EQ(editor.tally().bytes(), std::int64_t(want.size()));
    EXPECT_EQ(editor.tally().lines(), count);
}

TEST(EditorWindows, LinesPutBackWithinATextKeepWhatIsAroundThem)
{
    TextEditor editor;
    EditorWindows windows(editor);
    editor.setBytes("a\r\nb\r\nc\r\nd");
    TakenLines lines = windows.takeLines(2, 3);
    ASSERT_EQ(lines.bytes, "b\r\nc\r\n");
    // A line deleted, one changed to a longer double-byte one.
    windows.putLinesBack(lines, "\x82\xa0\x82\xa2\r\n", 1);
    EXPECT_EQ(textOf(editor), "a\r\n\x82\xa0\x82\xa2\r\nd");
    EXPECT_EQ(editor.lineCountOfText(), 3);
}

// The skip is taken only where the rules give the same bytes on UTF-8, on
// text in decoded form, and on windows without a lone CR.
TEST(EditorWindows, CanSkipCodecOnlyWhereTheBytesComeOutTheSame)
{
    // "あ", "表" and a lone lead byte 82 (U+10FE82) in UTF-8.
    const std::string kana = "\xe3\x81\x82", hyo = "\xe8\xa1\xa8", lone = "\xf4\x8f\xba\x82";
    constexpr auto kCp932 = TextEncoding::Cp932, kUtf8 = TextEncoding::Utf8;
    const struct {
        const char* name;
        Utf8Use use;
        TextEncoding encoding;
        bool decodedOnly;
        std::string utf8;
        bool skips;
    } cases[] = {
        {"any window, CR LF and LF", Utf8Use::AnyWindow, kCp932, true, "a\r\n" + kana + "\nb", true},
        {"rules that need code page 932", Utf8Use::Never, kCp932, true, "a\r\n", false},
        {"a look-alike typed in", Utf8Use::AnyWindow, kCp932, false, "a\r\n", false},
        {"a lone CR ends a line", Utf8Use::AnyWindow, kCp932, true, "a\rb\r\n", false},
        {"a CR at the window's end", Utf8Use::AnyWindow, kCp932, true, "a\r", false},
        {"no broken byte", Utf8Use::WithoutBrokenBytes, kCp932, true, hyo + "\r\n", true},
        {"a line ending with a lone lead byte", Utf8Use::WithoutBrokenBytes, kCp932, true, "a" + lone + "\r\n", false},
        {"a broken byte where any window goes", Utf8Use::AnyWindow, kCp932, true, "a" + lone + "\r\n", true},
        {"an empty window", Utf8Use::AnyWindow, kCp932, true, "", true},
        // A UTF-8 document: the window is its own bytes unless a code point stands for a byte.
        {"UTF-8: characters, CR LF and LF", Utf8Use::AnyWindow, kUtf8, false, "a\r\n" + kana + "\nb", true},
        {"UTF-8: a byte of no character", Utf8Use::AnyWindow, kUtf8, false, "a" + lone + "\r\n", false},
        {"UTF-8: a lone CR ends a line", Utf8Use::AnyWindow, kUtf8, false, "a\rb\n", false},
        {"UTF-8: rules that cut characters", Utf8Use::Never, kUtf8, false, "a\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextTally::Piece count;
        EXPECT_EQ(canSkipCodec(c.use, c.encoding, c.decodedOnly, c.utf8, count), c.skips);
        if (c.skips) {
            const TextTally::Piece want =
                c.encoding == kCp932 ? TextTally::pieceOfDecoded(c.utf8) : TextTally::pieceOfBytes(c.utf8);
            EXPECT_EQ(count.content, want.content);
            EXPECT_EQ(count.feeds, want.feeds);
            EXPECT_EQ(count.pairs, want.pairs);
        }
    }
}

TEST(EditorWindows, Utf8UseFollowsWhatTheRulesDoToCharacters)
{
    const struct {
        const char* name;
        AdditionSettings settings;
        Utf8Use want;
    } additions[] = {
        {"plain strings", {"> ", "<br>"}, Utf8Use::AnyWindow},
        {"a head ending with a lone lead byte", {"a\x82", ""}, Utf8Use::Never},
        {"a head ending with a whole character", {"\x82\xa0", ""}, Utf8Use::AnyWindow},
        {"an end beginning with a byte that can trail", {"", "x"}, Utf8Use::WithoutBrokenBytes},
        {"an end beginning with a blank", {"", " x"}, Utf8Use::AnyWindow},
    };
    for (const auto& c : additions) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8UseOf(c.settings), c.want);
    }

    const struct {
        const char* name;
        DeletionSettings settings;
        Utf8Use want;
    } deletions[] = {
        {"blanks at both ends", {CutRule::blanks(), CutRule::blanks()}, Utf8Use::AnyWindow},
        {"only empty lines", {{}, {}, true}, Utf8Use::AnyWindow},
        {"a count", {CutRule::bytes(2), {}}, Utf8Use::Never},
        {"a string at the end", {CutRule::blanks(), CutRule::string("x")}, Utf8Use::Never},
    };
    for (const auto& c : deletions) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8UseOf(c.settings), c.want);
    }
}

// A window ends after the line that reaches its size; as UTF-8 it counts what
// the codec would, and either form goes back to the same text.
TEST(EditorWindows, AWindowEndsAfterTheLineThatReachesItsSize)
{
    TextEditor editor;
    EditorWindows windows(editor);
    editor.setBytes("ab\r\n\x82\xa0\r\ncd\r\nef");
    for (const Utf8Use use : {Utf8Use::Never, Utf8Use::AnyWindow}) {
        SCOPED_TRACE(int(use));
        TakenLines window;
        // "ab\r\n" is 4 bytes of UTF-8, "あ\r\n" 5: the fifth byte is in line 2.
        windows.takeWindow(1, 4, 5, use, window);
        EXPECT_EQ(window.utf8, use == Utf8Use::AnyWindow);
        EXPECT_EQ(window.firstIndex, 0);
        EXPECT_FALSE(window.atTextEnd);
        EXPECT_EQ(window.to, 9);
        EXPECT_EQ(window.bytes, use == Utf8Use::AnyWindow ? "ab\r\n\xe3\x81\x82\r\n" : "ab\r\n\x82\xa0\r\n");
        // Both lines change: the head gets "#", "あ" becomes "い".
        windows.putWindowBack(window, use == Utf8Use::AnyWindow ? "#ab\r\n\xe3\x81\x84\r\n" : "#ab\r\n\x82\xa2\r\n");
        EXPECT_EQ(textOf(editor), "#ab\r\n\x82\xa2\r\ncd\r\nef");
        EXPECT_EQ(editor.tally().bytes(), 15);
        EXPECT_EQ(editor.tally().lines(), 4);
        EXPECT_FALSE(editor.SendScintilla(QsciScintillaBase::SCI_CANUNDO));
        editor.setBytes("ab\r\n\x82\xa0\r\ncd\r\nef");
    }
}

}  // namespace
