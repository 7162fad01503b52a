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
