// The editor's loading: code page 932 bytes go in in pieces and come out whole.
#include <QApplication>
#include <gtest/gtest.h>
#include <string>

#include "common/gui/TextEditor.h"
#include "support/EditorText.h"

using namespace hemlet;
using hemlet::test::textOf;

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

// A save reads the buffer in pieces: a piece never ends inside a character or
// a CR LF, the breaks become the format's across pieces, and a character code
// page 932 cannot hold past the first piece is reported at its editor position,
// the bytes before it handed on.
TEST(TextEditorSave, PiecesGiveTheWholeTextsBytes)
{
    const std::size_t piece = std::size_t(4) << 20;
    std::string kana;
    while (kana.size() < piece + 10)
        kana += "\xE3\x81\x82";  // あ, cut by a piece's end
    const std::string unencodable = "\xF0\x9F\x98\x80";
    const DocumentFormat crLf{TextEncoding::Cp932, false, LineBreak::CrLf};
    const DocumentFormat lf{TextEncoding::Cp932, false, LineBreak::Lf};
    const DocumentFormat utf8Lf{TextEncoding::Utf8, true, LineBreak::Lf};
    const struct {
        const char* name;
        std::string utf8;  // loaded as a UTF-8 document, then saved in the format
        DocumentFormat format;
    } cases[] = {
        {"a CR LF across a piece's end, saved as LF", std::string(piece - 1, 'a') + "\r\nb\rc\n" + kana, lf},
        {"a lone LF after a long line, saved as CR LF", kana + "\nz\r\n", crLf},
        {"a lone CR at a piece's end, saved as CR LF", std::string(piece - 1, 'a') + "\rb\n", crLf},
        {"with its mark, breaks mended", "x\r\n" + kana + "\r\n" + kana, utf8Lf},
        {"a character it cannot hold in the second piece", kana + "\r\n" + kana + unencodable + "\r\n", crLf},
        {"one after a long line", std::string(piece + 5, 'a') + "\n" + unencodable, lf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextEditor editor;
        editor.setBytes(c.utf8, {TextEncoding::Utf8, false, LineBreak::CrLf});
        editor.setFormat(c.format);
        std::string want;
        const auto wantBad = encodeDocument(editor.utf8(), c.format, want);
        std::string got;
        int pieces = 0;
        const TextEditor::Encoded encoded = editor.encodeText([&](std::string_view bytes) {
            got += bytes;
            ++pieces;
            return 0;
        });
        EXPECT_GT(pieces, 1);
        ASSERT_EQ(encoded.unencodable.has_value(), wantBad.has_value());
        if (wantBad) {
            EXPECT_EQ(encoded.unencodable->index, wantBad->index);
            EXPECT_EQ(encoded.unencodable->character, wantBad->character);
            EXPECT_EQ(encoded.unencodable->codePoint, U'\U0001F600');
            std::string before;
            EXPECT_FALSE(encodeDocument(editor.utf8().substr(0, wantBad->index), c.format, before).has_value());
            EXPECT_TRUE(got == before);
        } else {
            EXPECT_TRUE(got == want);
            EXPECT_EQ(editor.encodedLength(), std::int64_t(got.size()));
        }
    }
}

// A write that fails ends the save with its error; nothing more is handed on.
TEST(TextEditorSave, AFailedWriteEndsTheSave)
{
    TextEditor editor;
    editor.setBytes(std::string((std::size_t(4) << 20) * 2 + 1, 'a'));
    int pieces = 0;
    const TextEditor::Encoded encoded = editor.encodeText([&](std::string_view) { return ++pieces == 2 ? 28 : 0; });
    EXPECT_EQ(encoded.error, 28);
    EXPECT_EQ(pieces, 2);
    EXPECT_FALSE(encoded.unencodable.has_value());
}
