// The string fields hold one line: whatever enters them keeps the text before
// its first line break, without NULs, and the text already there stays.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <memory>

#include "common/gui/OneLineField.h"
#include "history/gui/HistoryUnit.h"
#include "support/MainFormFixture.h"

using namespace hemlet;
using namespace hemlet::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Tests that a QLineEdit keeps only the text before its first line break, drops NULs and leaves
// the text around the insertion in place. A table of cases sends text through each way of entry
// into a field prepared by holdOneLine, then compares the text, the cursor and the last text
// signalled. A second table calls keepOneLine with plain strings, so the rule is also checked
// without a widget. The last test pastes two lines into the fields of a real form and its picker,
// and checks that dependent widgets follow the kept text.
enum class Way { PasteKey, PasteCommand, Drop, InputMethod, Typed, Program };

// Brings `incoming` into the field the way a person (or the program) would.
void bring(QLineEdit& field, Way way, const QString& incoming)
{
    switch (way) {
    case Way::PasteKey:
        QApplication::clipboard()->setText(incoming);
        QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
        break;
    case Way::PasteCommand:  // the context menu's paste
        QApplication::clipboard()->setText(incoming);
        field.paste();
        break;
    case Way::Drop: {
        // Dropped past the end of the text.
        auto* data = new QMimeData;
        data->setText(incoming);
        // Three pixels inside the right edge: in a field 200 wide that is x = 197, well beyond a
        // short text, so "ab" with its cursor at 0 still becomes "abX".
        const QPointF at(field.width() - 3, field.height() / 2);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&field, &enter);
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&field, &move);
        QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&field, &drop);
        // The drag events only point to the data and do not own it. sendEvent returns after
        // handling, so it can be deleted here, but not before the drop.
        delete data;
        break;
    }
    case Way::InputMethod: {
        QInputMethodEvent commit;
        commit.setCommitString(incoming);
        QApplication::sendEvent(&field, &commit);
        break;
    }
    case Way::Typed: QTest::keyClicks(&field, incoming); break;
    case Way::Program: field.setText(incoming); break;
    }
}

// One row: the field's state, what enters it and what must remain. With "abcd", selectFrom 1 and
// selected 2, "bc" is replaced, so pasting "X\rY" gives "aXd" with the cursor at 2.
struct FieldCase {
    const char* name;
    QString start;
    int selectFrom;  // the cursor, or a selection's start
    int selected;    // selected characters after selectFrom
    Way way;
    QString incoming;
    QString want;
    // Counted in characters from 0: three characters entering "[]" at 1 leave the cursor at 4.
    int wantCursor;
};

}  // namespace

// Text after the insertion must survive the cut at the break. Pasting "b\na" into "ab" at 1 would
// make "ab\nab"; the result wanted is "abb", the pasted "b" followed by the old "b", with the
// cursor between them at 2.
TEST(OneLineField, WhatEntersKeepsTheTextBeforeItsFirstLineBreakWithoutNuls)
{
    const QString nul(QChar(u'\0'));
    // clang-format off
    const FieldCase cases[] = {
        {"paste of two lines with CR LF keeps the first", "", 0, 0, Way::PasteKey, u"one\r\ntwo\r\n"_s, u"one"_s, 3},
        {"paste keeps the text after the cursor", "ab", 1, 0, Way::PasteKey, u"X\nY"_s, u"aXb"_s, 2},
        {"paste replaces the selection", "abcd", 1, 2, Way::PasteKey, u"X\rY"_s, u"aXd"_s, 2},
        {"paste beginning like the text after it", "ab", 1, 0, Way::PasteKey, u"b\na"_s, u"abb"_s, 2},
        {"paste beginning with a break adds nothing", "ab", 2, 0, Way::PasteKey, u"\r\nzz"_s, u"ab"_s, 2},
        {"NULs dropped, the rest kept", "", 0, 0, Way::PasteKey, u"A"_s + nul + u"B"_s, u"AB"_s, 2},
        {"NULs before the break dropped", "x", 1, 0, Way::PasteKey, nul + u"a\nb"_s + nul, u"xa"_s, 2},
        {"tabs are text", "", 0, 0, Way::PasteKey, u"a\tb\nc"_s, u"a\tb"_s, 3},
        {"one line comes in whole", "[]", 1, 0, Way::PasteKey, u"あ い"_s, u"[あ い]"_s, 4},
        {"the context menu's paste", "ab", 1, 0, Way::PasteCommand, u"one\ntwo"_s, u"aoneb"_s, 4},
        {"drop of two lines", "ab", 0, 0, Way::Drop, u"X\r\nY"_s, u"abX"_s, 3},
        {"drop with a NUL", "", 0, 0, Way::Drop, u"A"_s + nul + u"B"_s, u"AB"_s, 2},
        {"input method commit of two lines", "ab", 1, 0, Way::InputMethod, u"漢\n字"_s, u"a漢b"_s, 2},
        {"typed text", "a", 1, 0, Way::Typed, u"bc"_s, u"abc"_s, 3},
        {"set by the program", "old", 3, 0, Way::Program, u"new\nline"_s, u"new"_s, 3},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit field;
        // Attached before the starting text is set, so that text passes under the same rule.
        holdOneLine(&field);
        field.resize(200, 24);
        field.show();
        field.setText(c.start);
        field.setSelection(c.selectFrom, c.selected);
        // Only without a selection, because setting the cursor position would deselect the
        // characters the paste has to replace.
        if (c.selected == 0)
            field.setCursorPosition(c.selectFrom);
        field.setFocus();
        // Connected after the starting text is set, so only the entry under test is recorded. Each
        // signal overwrites the last, and this marker remains if none comes, which fails the
        // comparison even where the wanted text equals the start.
        QString changedTo = u"(not changed)"_s;
        QObject::connect(&field, &QLineEdit::textChanged, [&](const QString& t) { changedTo = t; });

        bring(field, c.way, c.incoming);
        EXPECT_EQ(field.text(), c.want);
        EXPECT_EQ(field.cursorPosition(), c.wantCursor);
        // The field never reports the text with a break in it.
        EXPECT_EQ(changedTo, c.want);
    }
}

TEST(OneLineField, ARuleOfTheTextsAlone)
{
    const struct {
        const char* name;
        QString before;
        QString after;
        // A position in `after`, not in `before`.
        int cursor;
        QString want;
        int wantCursor;
    } cases[] = {
        {"nothing to take away: unchanged", u"ab"_s, u"aXb"_s, 2, u"aXb"_s, 2},
        {"cursor past the end is taken as the end", u""_s, u"a\nb"_s, 99, u"a"_s, 1},
        {"cursor before the new text: the old text after it is not trusted", u"ab"_s, u"aX\nYb"_s, 0, u"aX"_s, 2},
        {"a text before with a break of its own counts for nothing", u"a\nb"_s, u"a\nbc"_s, 4, u"a"_s, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because keepOneLine writes the new position back through this argument while the
        // table is const. For "a\nb" with cursor 99 it comes back as 1, the end of "a".
        int cursor = c.cursor;
        EXPECT_EQ(keepOneLine(c.before, c.after, cursor), c.want);
        EXPECT_EQ(cursor, c.wantCursor);
    }
}

using OneLineFields = MainFormTest;

// The window's four string fields and the picker's edit line hold one line;
// the counters and the boxes follow what the field kept.
TEST_F(OneLineFields, EveryStringFieldOfTheProgramHoldsOneLine)
{
    auto& f = makeForm();
    HistoryModel list;
    THistoryForm picker(ui, list);
    f.useHistoryPicker(&picker);
    for (QLineEdit* field :
         {f.EditAddLeft, f.EditAddRight, f.EditDelStringLeft, f.EditDelStringRight, picker.EditInput}) {
        SCOPED_TRACE(field->objectName().toStdString());
        // Emptied first, so the result can only come from the paste.
        field->clear();
        field->setFocus();
        bring(*field, Way::PasteKey, u"one\r\ntwo"_s);
        EXPECT_EQ(field->text(), u"one"_s);
    }
    // The count is of the kept "one", not of the eight characters pasted.
    EXPECT_EQ(f.LabelAddLeftBytes->text(), u"3"_s);
    EXPECT_TRUE(f.cbDelRight->isChecked());
    // The picker is a local destroyed when this test returns, while the form is only referenced
    // here, so the form must let go of it first.
    f.useHistoryPicker(nullptr);
}
