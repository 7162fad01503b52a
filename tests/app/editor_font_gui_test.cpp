// The editor measures with the font it draws with: equal advances for narrow
// and wide letters, tab stops every 8 columns, clicks landing on the character
// under the pointer. Run once in a C locale and once in a Japanese one (see
// tests/CMakeLists.txt), where family names come back translated.
#include <QFontMetrics>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "common/gui/TextEditor.h"

using namespace hemlet;

namespace {

struct EditorFont : ::testing::Test {
    TextEditor editor;
    void SetUp() override
    {
        editor.resize(800, 300);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        // i W and a full-width あ; the tab after "ab" must reach column 8.
        editor.setBytes("iiiiiiiiii\r\nWWWWWWWWWW\r\nab\tX\r\n\x82\xa0\x82\xa0\r\n");
    }
    // The editor position of the index-th character of a line.
    long position(int line, int index) const
    {
        const long start = editor.SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line);
        return editor.SendScintilla(QsciScintilla::SCI_POSITIONRELATIVE, start, index);
    }
    long x(int line, int index) const
    {
        return editor.SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, position(line, index));
    }
};

TEST_F(EditorFont, IsOneFamilyWithJapaneseGlyphs)
{
    // The family reaches QScintilla's core unchanged only as Latin-1.
    const QString family = editor.font().family();
    EXPECT_EQ(QString::fromLatin1(family.toLatin1()), family);
    EXPECT_TRUE(QFontMetrics(editor.font()).inFont(QChar(0x3042))) << family.toStdString();
}

TEST_F(EditorFont, NarrowAndWideLettersAdvanceAlike)
{
    const long left = x(0, 0);
    EXPECT_EQ(x(1, 0), left);
    for (int i = 1; i <= 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(x(0, i), x(1, i));
    }
    EXPECT_GT(x(0, 10) - left, 10 * 5);  // not collapsed: about 8 pixels a letter at 16 pixels
    // A full-width character takes the room of two letters.
    EXPECT_EQ(x(3, 2), x(0, 4));
}

TEST_F(EditorFont, TabReachesColumnEight)
{
    EXPECT_EQ(editor.SendScintilla(QsciScintilla::SCI_GETTABWIDTH), 8);
    // Column 3 of line 2 is the X after the tab.
    EXPECT_EQ(x(2, 3), x(0, 8));
    EXPECT_EQ(editor.SendScintilla(QsciScintilla::SCI_GETCOLUMN, position(2, 3)), 8);
}

TEST_F(EditorFont, AClickPutsTheCaretBeforeTheCharacter)
{
    const int y = int(editor.SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL,
                                           editor.SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, 1))) +
                  4;
    for (int index : {0, 3, 7}) {
        SCOPED_TRACE(index);
        // A point just inside the left third of the letter.
        const int px = int(x(1, index) + (x(1, index + 1) - x(1, index)) / 3);
        QTest::mouseClick(editor.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(px, y));
        int line = -1, column = -1;
        editor.getCursorPosition(&line, &column);
        EXPECT_EQ(line, 1);
        EXPECT_EQ(column, index);
    }
}

}  // namespace
