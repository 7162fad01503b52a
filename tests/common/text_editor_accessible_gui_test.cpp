// What a screen reader reads of the editor through Qt's accessibility
// interfaces: offsets in UTF-16 code units, the text around the caret, the
// selection, and the events that tell it of changes.
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/gui/TextEditor.h"
#include "common/gui/TextEditorAccessible.h"

using namespace hemlet;
using namespace Qt::Literals::StringLiterals;

namespace {

using Sci = QsciScintillaBase;

// Kana (3 bytes of UTF-8, one unit), an emoji (4 bytes, two units), CR LF
// and LF breaks, an empty line and no final break.
const std::string kText =
    "ab c\r\n"
    "\xe3\x81\x82\xe3\x81\x84 word\r\n"
    "\r\n"
    "x\xf0\x9f\x98\x80y\n"
    "last line";

struct Editor {
    TextEditor editor;
    QAccessibleInterface* accessible = nullptr;
    QAccessibleTextInterface* text = nullptr;

    explicit Editor(const std::string& utf8)
    {
        editor.SendScintilla(Sci::SCI_SETTEXT, utf8.c_str());
        accessible = QAccessible::queryAccessibleInterface(&editor);
        text = accessible ? accessible->textInterface() : nullptr;
    }
    void select(long anchor, long caret)
    {
        editor.SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
    }
};

// Every character boundary of the UTF-8 text: its byte position and its offset in UTF-16 units.
std::vector<std::pair<long, int>> boundaries(const std::string& utf8)
{
    std::vector<std::pair<long, int>> out;
    for (std::size_t i = 0; i <= utf8.size(); ++i)
        if (i == utf8.size() || (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80)
            out.emplace_back(long(i), int(QString::fromUtf8(utf8.data(), qsizetype(i)).size()));
    return out;
}

TEST(TextEditorAccessible, IsTheEditorsTextInterface)
{
    Editor e(kText);
    ASSERT_NE(e.text, nullptr);
    // Ours, not QScintilla's own (which walks the text from its start).
    EXPECT_NE(dynamic_cast<TextEditorAccessible*>(e.accessible), nullptr);
    EXPECT_EQ(e.accessible->role(), QAccessible::EditableText);
    EXPECT_TRUE(e.accessible->state().multiLine);
    EXPECT_EQ(e.text->characterCount(), QString::fromStdString(kText).size());
    EXPECT_EQ(e.text->text(0, e.text->characterCount()), QString::fromStdString(kText));
}

TEST(TextEditorAccessible, OffsetsAreUtf16UnitsBothWaysAndFollowEdits)
{
    Editor e(kText);
    std::string now = kText;
    const auto check = [&] {
        for (const auto& [position, offset] : boundaries(now)) {
            SCOPED_TRACE(position);
            EXPECT_EQ(TextEditorAccessible::offsetOf(e.editor, position), offset);
            EXPECT_EQ(TextEditorAccessible::positionOf(e.editor, offset), position);
        }
    };
    check();
    // Lines typed in, a piece with an emoji deleted: the line index follows.
    const std::string inserted = "\xe6\xbc\xa2\r\nnew \xf0\x9f\x98\x80\r\n";
    e.editor.SendScintilla(Sci::SCI_INSERTTEXT, 6UL, inserted.c_str());
    now.insert(6, inserted);
    check();
    const std::size_t emoji = now.rfind("\xf0\x9f\x98\x80");
    e.editor.SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(emoji - 1), 6L);
    now.erase(emoji - 1, 6);
    check();
    EXPECT_EQ(e.text->text(0, e.text->characterCount()), QString::fromStdString(now));
}

// Qt makes the interface for any widget given an accessible name, with or
// without a screen reader; the line index costs every edit a count of its
// characters (it doubled a large load's time), so it waits for the first question.
TEST(TextEditorAccessible, KeepsNoCharacterIndexUntilAskedForAnOffset)
{
    TextEditor editor;
    editor.setAccessibleName(u"editor"_s);
    ASSERT_NE(dynamic_cast<TextEditorAccessible*>(QAccessible::queryAccessibleInterface(&editor)), nullptr);
    editor.SendScintilla(Sci::SCI_SETTEXT, kText.c_str());
    EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETLINECHARACTERINDEX), Sci::SC_LINECHARACTERINDEX_NONE);

    const long emojiLine = 3;
    const long lineStart = editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(emojiLine));
    const long afterEmoji = lineStart + 5;
    const int expected = int(QString::fromStdString(kText.substr(0, std::size_t(afterEmoji))).size());
    EXPECT_EQ(TextEditorAccessible::offsetOf(editor, afterEmoji), expected);
    EXPECT_NE(editor.SendScintilla(Sci::SCI_GETLINECHARACTERINDEX) & Sci::SC_LINECHARACTERINDEX_UTF16, 0);
}

TEST(TextEditorAccessible, ReadsTheTextAroundTheCaret)
{
    Editor e(kText);
    const QString all = QString::fromStdString(kText);
    const struct {
        const char* name;
        int offset;
        QAccessible::TextBoundaryType type;
        QString at, before, after;
    } cases[] = {
        {"line with its break", 2, QAccessible::LineBoundary, u"ab c\r\n"_s, u""_s, u"あい word\r\n"_s},
        {"second line", 8, QAccessible::LineBoundary, u"あい word\r\n"_s, u"ab c\r\n"_s, u"\r\n"_s},
        {"empty line", 15, QAccessible::LineBoundary, u"\r\n"_s, u"あい word\r\n"_s, u"x😀y\n"_s},
        {"last line, no break", int(all.size()) - 2, QAccessible::LineBoundary, u"last line"_s, u"x😀y\n"_s, u""_s},
        {"kana character", 6, QAccessible::CharBoundary, u"あ"_s, u"\n"_s, u"い"_s},
        {"emoji is two units", 18, QAccessible::CharBoundary, u"😀"_s, u"x"_s, u"y"_s},
        {"word in a line", 10, QAccessible::WordBoundary, u"word"_s, u" "_s, u"\r\n"_s},
        {"whole text", 3, QAccessible::NoBoundary, all, u""_s, u""_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int start = -1, end = -1;
        const QString at = e.text->textAtOffset(c.offset, c.type, &start, &end);
        EXPECT_EQ(at, c.at);
        EXPECT_EQ(all.mid(start, end - start), c.at);
        EXPECT_EQ(e.text->textBeforeOffset(c.offset, c.type, &start, &end), c.before);
        EXPECT_EQ(e.text->textAfterOffset(c.offset, c.type, &start, &end), c.after);
    }
}

TEST(TextEditorAccessible, CaretAndSelectionBothWays)
{
    Editor e(kText);
    // The caret after the emoji: 22 bytes in, 20 units.
    const long afterEmoji = long(kText.find("y\n"));
    e.select(afterEmoji, afterEmoji);
    EXPECT_EQ(e.text->cursorPosition(), 20);
    EXPECT_EQ(e.text->selectionCount(), 0);

    e.select(afterEmoji, 3);  // made backwards
    int start = -1, end = -1;
    e.text->selection(0, &start, &end);
    EXPECT_EQ(e.text->selectionCount(), 1);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 20);
    EXPECT_EQ(e.text->cursorPosition(), 3);

    e.text->setSelection(0, 6, 8);  // the two kana
    EXPECT_EQ(e.editor.SendScintilla(Sci::SCI_GETSELECTIONSTART), 6);
    EXPECT_EQ(e.editor.SendScintilla(Sci::SCI_GETSELECTIONEND), 12);
    e.text->removeSelection(0);
    EXPECT_EQ(e.text->selectionCount(), 0);
    e.text->setCursorPosition(18);
    EXPECT_EQ(e.editor.SendScintilla(Sci::SCI_GETCURRENTPOS), long(kText.find("\xf0\x9f\x98\x80")));
}

std::vector<std::pair<QAccessible::Event, QString>> received;

void collect(QAccessibleEvent* event)
{
    QString what;
    switch (event->type()) {
    case QAccessible::TextInserted:
        what = u"insert %1 %2"_s.arg(static_cast<QAccessibleTextInsertEvent*>(event)->changePosition())
                   .arg(static_cast<QAccessibleTextInsertEvent*>(event)->textInserted());
        break;
    case QAccessible::TextRemoved:
        what = u"remove %1 %2"_s.arg(static_cast<QAccessibleTextRemoveEvent*>(event)->changePosition())
                   .arg(static_cast<QAccessibleTextRemoveEvent*>(event)->textRemoved());
        break;
    case QAccessible::TextCaretMoved:
        what = u"caret %1"_s.arg(static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition());
        break;
    case QAccessible::TextSelectionChanged:
        what = u"selection %1 %2"_s.arg(static_cast<QAccessibleTextSelectionEvent*>(event)->selectionStart())
                   .arg(static_cast<QAccessibleTextSelectionEvent*>(event)->selectionEnd());
        break;
    default: return;
    }
    received.emplace_back(event->type(), what);
}

QStringList texts()
{
    QStringList out;
    for (const auto& r : received)
        out << r.second;
    return out;
}

TEST(TextEditorAccessible, TellsOfTypingCaretMovesAndSelections)
{
    Editor e(kText);
    e.editor.show();
    QApplication::processEvents();
    // Qt's offscreen platform has no accessibility to activate: the events
    // are heard directly, as Qt would pass them on.
    bool listening = false;
    TextEditorAccessible::reportChanges(&e.editor, {[&] { return listening; }, collect});
    QApplication::processEvents();
    received.clear();
    listening = true;

    const long afterEmoji = long(kText.find("y\n"));
    e.select(afterEmoji, afterEmoji);
    QApplication::processEvents();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, u"ん"_s);
    QApplication::sendEvent(&e.editor, &press);
    QApplication::processEvents();
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(&e.editor, &back);
    QApplication::processEvents();
    e.select(0, 3);
    QApplication::processEvents();
    e.select(3, 3);
    QApplication::processEvents();

    listening = false;
    e.select(5, 5);
    QApplication::processEvents();
    EXPECT_EQ(texts(), (QStringList{u"caret 20"_s, u"insert 20 ん"_s, u"caret 21"_s, u"remove 20 ん"_s, u"caret 20"_s,
                                    u"caret 3"_s, u"selection 0 3"_s, u"selection 3 3"_s}));
}

}  // namespace
