// The editor's side of a run: taking lines out as code page 932 bytes and
// putting changed ones back, in pieces, and where a position lies.
#include <QApplication>
#include <gtest/gtest.h>
#include <string>

#include "common/gui/TextEditor.h"

using namespace hemlet;

namespace {

using Sci = QsciScintillaBase;

std::string textOf(const TextEditor& editor)
{
    std::string out;
    EXPECT_FALSE(editor.encodeText(out).has_value());
    return out;
}

// Puts UTF-8 into the editor as typing would, so nothing is decoded on the way.
void setUtf8(TextEditor& editor, const std::string& utf8) { editor.SendScintilla(Sci::SCI_SETTEXT, utf8.c_str()); }

TEST(TextEditorLines, TakenLinesCarryTheirPlaceAndMendLoneCarriageReturns)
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor.setBytes(c.text);
        const TextEditor::TakenLines lines = editor.takeLines(c.first, c.last);
        EXPECT_FALSE(lines.unencodable.has_value());
        EXPECT_EQ(lines.bytes, c.bytes);
        EXPECT_EQ(lines.firstIndex, c.firstIndex);
        EXPECT_EQ(lines.atTextEnd, c.atTextEnd);
        EXPECT_EQ(lines.openBefore, c.openBefore);
        EXPECT_EQ(lines.caretIndex, 0);
    }
}

TEST(TextEditorLines, AnUnencodableCharacterIsFoundByLineAndColumn)
{
    TextEditor editor;
    // "é" (U+00E9) has no code page 932 form; "あ" has.
    setUtf8(editor,
            "ab\r\n\xe3\x81\x82"
            "c\xc3\xa9"
            "d\r\nx");
    const TextEditor::TakenLines lines = editor.takeLines(2, 3);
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
TEST(TextEditorLines, ATextLongerThanThePiecesComesBackWhole)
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
    editor.setBytes(original);

    // Every line changes.
    TextEditor::TakenLines lines = editor.takeLines(1, count);
    std::string want;
    for (int i = 0; i < count; ++i)
        want += "#" + lineOf(i) + "\r\n";
    editor.putLinesBack(lines, want, kSmallPiece);
    ASSERT_EQ(textOf(editor), want);
    EXPECT_TRUE(lines.bytes.empty());
    // The counts the status bar shows follow the pieces put back.
    EXPECT_EQ(editor.tally().bytes(), std::int64_t(want.size()));
    EXPECT_EQ(editor.tally().lines(), count);
    EXPECT_EQ(editor.lineCountOfText(), count);
    EXPECT_FALSE(editor.SendScintilla(Sci::SCI_CANUNDO));

    // From line 100 on the heads go: the lines before stay as they are.
    lines = editor.takeLines(100, count);
    std::string tail;
    for (int i = 99; i < count; ++i)
        tail += lineOf(i) + "\r\n";
    editor.putLinesBack(lines, tail, kSmallPiece);
    want.clear();
    for (int i = 0; i < count; ++i)
        want += (i < 99 ? "#" : "") + lineOf(i) + "\r\n";
    ASSERT_EQ(textOf(editor), want);
    EXPECT_EQ(editor.tally().bytes(), std::int64_t(want.size()));

    // Scattered changes over the whole text: only the lines that differ move.
    lines = editor.takeLines(1, count);
    want.clear();
    for (int i = 0; i < count; ++i)
        want += (i < 99 || i % 50 == 0 ? "#" : "") + lineOf(i) + "\r\n";
    editor.putLinesBack(lines, want, kSmallPiece);
    ASSERT_EQ(textOf(editor), want);
    EXPECT_EQ(editor.lineCountOfText(), count);
    EXPECT_EQ(editor.tally().bytes(), std::int64_t(want.size()));
    EXPECT_EQ(editor.tally().lines(), count);
}

TEST(TextEditorLines, LinesPutBackWithinATextKeepWhatIsAroundThem)
{
    TextEditor editor;
    editor.setBytes("a\r\nb\r\nc\r\nd");
    TextEditor::TakenLines lines = editor.takeLines(2, 3);
    ASSERT_EQ(lines.bytes, "b\r\nc\r\n");
    // A line deleted, one changed to a longer double-byte one.
    editor.putLinesBack(lines, "\x82\xa0\x82\xa2\r\n", 1);
    EXPECT_EQ(textOf(editor), "a\r\n\x82\xa0\x82\xa2\r\nd");
    EXPECT_EQ(editor.lineCountOfText(), 3);
}

}  // namespace

// A text without line feeds goes in in pieces too, each ending between characters.
TEST(TextEditorLines, ALongTextWithoutLineFeedsComesInWhole)
{
    const std::size_t size = (std::size_t(4) << 20) * 2 + 3;
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"pairs after one single byte", "a" +
                                            [&] {
                                                std::string t;
                                                while (t.size() + 2 < size)
                                                    t += "\x82\xa0";
                                                return t;
                                            }()},
        {"lead bytes only, pairing among themselves", std::string(size, '\x82')},
        {"a CR before a piece's end",
         std::string((std::size_t(4) << 20) - 1, 'a') + "\r\nb" + std::string(size, '\xe0')},
        // 88 88 maps to nothing, 88 9F to 亜: decoding pairs the second 88 with 9F.
        {"lead bytes that pair apart at a piece's end",
         std::string((std::size_t(4) << 20) - 3, 'a') + "\x88\x88\x9f\x40" + std::string(size, 'b')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextEditor editor;
        editor.setBytes(c.text);
        EXPECT_TRUE(textOf(editor) == c.text);
        EXPECT_TRUE(editor.utf8() == cp932::toUtf8(c.text)) << "shown as the whole text decodes";
        EXPECT_EQ(editor.tally().bytes(), TextEditor::lengthOf(c.text));
    }
}
