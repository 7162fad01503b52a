// The main window as a screen reader sees it through QAccessible: every
// control has a name, the one its visible label gives, and the editor's text
// can be read around the caret.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QToolBar>
#include <QTest>
#include <QToolButton>

#include <QListView>
#include <QProgressBar>
#include <QPushButton>

#include "common/gui/TextEditor.h"
#include "history/gui/HistoryModel.h"
#include "history/gui/HistoryUnit.h"
#include "processing/gui/ProgressUnit.h"
#include "support/MainFormFixture.h"
#include "support/TestFiles.h"

using namespace hemlet;
using namespace hemlet::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Accessibility = MainFormTest;

// Asks Qt for the name a screen reader would get. An object without an accessible interface yields
// "(none)", so a comparison with an expected label fails with a readable value instead of
// dereferencing null.
QString nameOf(QObject* object)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(QAccessible::Name) : u"(none)"_s;
}

TEST_F(Accessibility, FieldsAndPageTogglesAreNamedByTheirLabels)
{
    auto& f = makeForm();
    // The left and right fields share a visible label, such as 追加文字列, so the expected name puts
    // the group's title before it to tell them apart. The two page toggles are actions, not
    // widgets, so the tool bar's own button for each is looked up.
    const struct {
        QWidget* widget;
        QString name;
    } named[] = {
        {f.EditAddLeft, u"行頭へ追加 追加文字列"_s},
        {f.EditAddRight, u"行末へ追加 追加文字列"_s},
        {f.EditDelStringLeft, u"行頭から削除 該当文字"_s},
        {f.EditDelStringRight, u"行末から削除 該当文字"_s},
        {f.EditDelNumLeft, u"行頭から削除 指定文字数"_s},
        {f.EditDelNumRight, u"行末から削除 指定文字数"_s},
        {f.EditOpeningFileName, u"編集中ファイル名"_s},
        {f.MainEdit, u"編集領域"_s},
        {f.ToolBar->widgetForAction(f.ActionCheckAdd), u"行頭・行末へ追加"_s},
        {f.ToolBar->widgetForAction(f.ActionCheckDel), u"行頭・行末から削除"_s},
    };
    for (const auto& n : named) {
        SCOPED_TRACE(n.widget->objectName().toStdString());
        EXPECT_EQ(nameOf(n.widget), n.name);
    }
    // No control of the window is left without a name.
    for (QWidget* w : f.findChildren<QWidget*>()) {
        // isVisibleTo asks whether the control would show if the window did, so controls that are
        // explicitly hidden inside the window are skipped.
        if (!(qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)) || !w->isVisibleTo(&f))
            continue;
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_FALSE(nameOf(w).trimmed().isEmpty());
    }
}

// The dialogs' controls are named too: the picker's list and edit line (by
// the hint and the caption that name them) and the progress bar.
TEST_F(Accessibility, TheDialogsControlsAreNamed)
{
    HistoryModel model;
    THistoryForm picker(ui, model);
    TProgressForm progress(ui);
    EXPECT_EQ(nameOf(picker.ListBox), u"履歴リスト"_s);
    EXPECT_EQ(nameOf(picker.EditInput), u"編集"_s);
    EXPECT_EQ(nameOf(progress.ProgressBar), u"進行状況"_s);
    for (QWidget* dialog : std::initializer_list<QWidget*>{&picker, &progress})
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            if (w->focusPolicy() == Qt::NoFocus && !qobject_cast<QProgressBar*>(w))
                continue;
            if (w->focusProxy() || w->parentWidget()->inherits("QAbstractScrollArea"))
                continue;  // the scroll areas' viewports and bars speak through their area
            SCOPED_TRACE(w->objectName().toStdString() + " (" + w->metaObject()->className() + ")");
            EXPECT_FALSE(nameOf(w).trimmed().isEmpty());
        }
}

// The caption stays "Hemlet"; the file-name line, read-only, has a place in
// the Tab order (before the editor), and a screen reader reads the name there.
TEST_F(Accessibility, TheFileNameLineIsReachedByTabAndReadsTheName)
{
    writeBytes(tempPath(u"memo.txt"_s), "a\r\n");
    auto& f = makeForm(tempPath(u"memo.txt"_s));
    EXPECT_EQ(f.windowTitle(), u"Hemlet"_s);
    EXPECT_TRUE(f.EditOpeningFileName->isReadOnly());
    EXPECT_TRUE(f.EditOpeningFileName->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(f.EditOpeningFileName->nextInFocusChain(), f.MainEdit);
    f.BtnDoAdd->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(f.BtnDoAdd, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), f.EditOpeningFileName);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(f.EditOpeningFileName);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Value), tempPath(u"memo.txt"_s));
    EXPECT_TRUE(accessible->state().focused);
    EXPECT_TRUE(accessible->state().readOnly);
}

TEST_F(Accessibility, EditorTextIsReadAroundTheCaret)
{
    auto& f = makeForm();
    // Code page 932: "１行目", "二行目 です", "三".
    f.MainEdit->setBytes("\x82\x50\x8d\x73\x96\xda\r\n\x93\xf1\x8d\x73\x96\xda \x82\xc5\x82\xb7\r\n\x8e\x4f");
    // Lines count from 0, so 1 is the second line.
    const long second = f.MainEdit->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 1UL);
    // Positions are bytes of the editor's UTF-8 text, not of the code page 932 input: 二行目 takes
    // three bytes a character, which puts the caret just before the space.
    f.MainEdit->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(second + 3 * 3));
    QApplication::processEvents();

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(f.MainEdit);
    ASSERT_NE(accessible, nullptr);
    QAccessibleTextInterface* text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), u"編集領域"_s);
    // The accessible interface counts characters, each line break as two: 3 + 2, then 6 + 2, then
    // 1.
    EXPECT_EQ(text->characterCount(), 14);
    const int caret = text->cursorPosition();
    // Five characters of the first line with its break, plus three of the second.
    EXPECT_EQ(caret, 8);
    int start = -1, end = -1;
    EXPECT_EQ(text->textAtOffset(caret, QAccessible::LineBoundary, &start, &end), u"二行目 です\r\n"_s);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(text->textAtOffset(caret, QAccessible::CharBoundary, &start, &end), u" "_s);
    EXPECT_EQ(text->textBeforeOffset(caret, QAccessible::LineBoundary, &start, &end), u"１行目\r\n"_s);
    EXPECT_EQ(text->textAfterOffset(caret, QAccessible::LineBoundary, &start, &end), u"三"_s);
}

}  // namespace
