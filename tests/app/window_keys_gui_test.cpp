// Every key of the command table reaches its command from every control of
// the main window that can take the focus, whatever the control would make of
// the key itself.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <map>
#include <string>
#include <vector>

#include "support/MainFormFixture.h"

using namespace hemlet;
using namespace hemlet::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Takes the shortcut events of the window's commands instead of the commands,
// so a key's arrival is seen without running what it would start.
class ShortcutCatcher : public QObject {
public:
    explicit ShortcutCatcher(TMainForm& form)
    {
        for (QAction* command : form.actions())
            command->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        caught.push_back(watched->objectName().toStdString());
        return true;
    }

    std::vector<std::string> caught;
};

// A claim of a key before the window's shortcuts, as a line edit makes for
// its own editing keys on X11 (Ctrl+E: end of line).
class ClaimsEveryKey : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride)
            event->accept();
        return false;
    }
};

struct CommandKey {
    QKeyCombination key;
    const char* command;
};

std::vector<QWidget*> focusableControls(TMainForm& f)
{
    std::vector<QWidget*> controls;
    for (QWidget* w : f.findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus && w->isVisible() && w->isEnabled() && !w->focusProxy())
            controls.push_back(w);
    return controls;
}

}  // namespace

using WindowKeys = MainFormTest;

TEST_F(WindowKeys, EveryCommandKeyReachesItsCommandFromEveryControl)
{
    auto& f = makeForm();
    type("some text");
    // Every command and control on: the deletion run needs a side (whose
    // modes then take the focus too), the save commands text.
    f.cbDelLeft->setChecked(true);
    f.cbDelRight->setChecked(true);
    QApplication::processEvents();
    ShortcutCatcher catcher(f);
    ClaimsEveryKey claimer;

    const std::map<std::string, QWidget*> pages = {{"ActionDoAdds", f.TabSheetAdds}, {"ActionDoDels", f.TabSheetDels}};
    for (const auto& [run, page] : pages) {
        f.PageControl->setCurrentWidget(page);
        // clang-format off
        const CommandKey keys[] = {
            {Qt::CTRL | Qt::Key_Q, "ActionAppliExit"},
            {Qt::CTRL | Qt::Key_N, "ActionNew"},
            {Qt::CTRL | Qt::Key_O, "ActionOpen"},
            {Qt::CTRL | Qt::Key_S, "ActionSave"},
            {Qt::CTRL | Qt::ALT | Qt::Key_S, "ActionSaveAs"},
            {Qt::CTRL | Qt::Key_G, run.c_str()},
            {Qt::CTRL | Qt::ALT | Qt::Key_A, "ActionCheckAdd"},
            {Qt::CTRL | Qt::ALT | Qt::Key_D, "ActionCheckDel"},
            {Qt::CTRL | Qt::ALT | Qt::Key_B, "ActionKyusai"},
            {Qt::CTRL | Qt::Key_E, "ActionThrowEditor"},
            {QKeyCombination(Qt::Key_F1), "ActionOpenHelp"},
        };
        // clang-format on
        const std::vector<QWidget*> controls = focusableControls(f);
        ASSERT_GE(controls.size(), 12u);
        for (QWidget* control : controls) {
            // The controls keep whatever claims they make, and one more that claims everything.
            control->installEventFilter(&claimer);
            for (const CommandKey& k : keys) {
                SCOPED_TRACE(control->objectName().toStdString() + " (" + control->metaObject()->className() + "), " +
                             QKeySequence(k.key).toString().toStdString());
                control->setFocus(Qt::OtherFocusReason);
                ASSERT_EQ(QApplication::focusWidget(), control);
                catcher.caught.clear();
                QTest::keyClick(control, k.key.key(), k.key.keyboardModifiers());
                EXPECT_EQ(catcher.caught, std::vector<std::string>{k.command});
            }
            control->removeEventFilter(&claimer);
        }
    }
}

// The fields keep their own editing keys: the edit commands carry none.
TEST_F(WindowKeys, AFieldKeepsItsEditingKeys)
{
    auto& f = makeForm();
    ShortcutCatcher catcher(f);
    f.EditAddLeft->setFocus();
    QTest::keyClicks(f.EditAddLeft, u"abc"_s);
    QTest::keyClick(f.EditAddLeft, Qt::Key_A, Qt::ControlModifier);  // select all
    QTest::keyClick(f.EditAddLeft, Qt::Key_X, Qt::ControlModifier);  // cut
    EXPECT_EQ(f.EditAddLeft->text(), QString());
    QTest::keyClick(f.EditAddLeft, Qt::Key_V, Qt::ControlModifier);  // paste
    QTest::keyClick(f.EditAddLeft, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.EditAddLeft->text(), u"abcabc"_s);
    QTest::keyClick(f.EditAddLeft, Qt::Key_Z, Qt::ControlModifier);  // undo
    EXPECT_EQ(f.EditAddLeft->text(), u"abc"_s);
    EXPECT_TRUE(catcher.caught.empty());
}

// Tab is the text's (it inserts a tab); Ctrl+Tab and Ctrl+Shift+Tab take the
// focus out of the editor, on to the first control and back to the file-name
// line before it, so the keyboard never stays caught in the editor.
TEST_F(WindowKeys, CtrlTabLeavesTheEditorWhereTabInsertsATab)
{
    auto& f = makeForm();
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QWidget* focus;
        std::string text;  // the editor's text afterwards
    } cases[] = {
        {"Tab", Qt::Key_Tab, Qt::NoModifier, f.MainEdit, "\t"},
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, f.PageControl->findChild<QTabBar*>(), "\t"},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, f.EditOpeningFileName, "\t"},
        // Some keyboards send the plain Tab key with Shift held.
        {"Ctrl+Shift+Tab as Tab", Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, f.EditOpeningFileName, "\t"},
        // The editor's own: it takes the tab back out (and keeps the focus).
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, f.MainEdit, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.MainEdit->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(f.MainEdit, c.key, c.modifiers);
        EXPECT_EQ(QApplication::focusWidget(), c.focus);
        EXPECT_EQ(text(), c.text);
    }
    // Tab from the file-name line enters the editor again.
    f.EditOpeningFileName->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(f.EditOpeningFileName, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.MainEdit);
}
