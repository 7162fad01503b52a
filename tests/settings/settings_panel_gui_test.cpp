/*
 * Drives the main form's two settings pages, addition and deletion, and checks how boxes, mode
 * buttons, fields, counters and run commands follow one another. The helpers boil widget states
 * down to single letters, so that table rows can state a whole page's look in a short string. Most
 * tests keep one form through all their rows, which means a row starts from the state the row
 * before it left, and the order of set-up steps inside a loop matters. Edits in the text fields
 * switch options on by themselves, so loops put the text in place first and reset the boxes
 * afterwards.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "common/gui/TextEditor.h"
#include "support/MainFormFixture.h"

using namespace hemlet;
using namespace hemlet::test;
using namespace Qt::Literals::StringLiterals;

using SettingsPanel = MainFormTest;

namespace {

// 'A' for the active colour (an input field's), 'I' for the inactive one (the page's).
char lookOf(const QLineEdit* field)
{
    // A field counts as active or inactive by its background colour alone, not by isEnabled. The
    // comparison uses the application's palette for this widget, so it holds under any theme in
    // which the two colours differ. A colour that matches neither gives '?', which no row expects,
    // so it fails the test.
    const QColor base = field->palette().color(QPalette::Base);
    const QPalette standard = QApplication::palette(field);
    if (base == standard.color(QPalette::Base))
        return 'A';
    if (base == standard.color(QPalette::Window))
        return 'I';
    return '?';
}

// One letter per field in the order given: an active count field followed by an inactive string
// field gives "AI".
QString looksOf(std::initializer_list<const QLineEdit*> fields)
{
    QString looks;
    for (const QLineEdit* field : fields)
        looks += QLatin1Char(lookOf(field));
    return looks;
}

// Enabled as a whole: every control of the list in the same state, else '?'.
char enabledOf(std::initializer_list<const QWidget*> controls)
{
    // Counts the enabled controls. With three controls, 3 gives 'y', 0 gives 'n', and 1 or 2 give
    // '?', so one control left behind by the rules fails either expectation. An empty list would
    // give 'y', because 0 equals its size.
    int on = 0;
    for (const QWidget* c : controls)
        on += c->isEnabled();
    return on == int(controls.size()) ? 'y' : on == 0 ? 'n' : '?';
}

// Qt reports a hidden command disabled, so a run command's enabled state is
// read on its own page (the page change leaves the enabling rules alone).
bool runEnabled(TMainForm& f, QAction* run)
{
    const bool adds = run == f.ActionDoAdds;
    // The page to return to must be read before the trigger below changes the current page.
    // Without the way back, the caller's next checks would run on the wrong page.
    QAction* back = f.PageControl->currentWidget() == f.TabSheetAdds ? f.ActionCheckAdd : f.ActionCheckDel;
    (adds ? f.ActionCheckAdd : f.ActionCheckDel)->trigger();
    const bool enabled = run->isEnabled();
    // Checked here because the page of this run button is now the one shown; each call thus also
    // proves that button and command agree.
    EXPECT_EQ((adds ? f.BtnDoAdd : f.BtnDoDel)->isEnabled(), enabled);
    back->trigger();
    return enabled;
}

// Collects Qt's warnings, among them its report of an ambiguous shortcut.
class WarningLog {
public:
    // The list is cleared before the handler goes in, so a log starts without messages from
    // earlier tests. Use one log at a time: a second one alive at the same moment would clear and
    // share the same list.
    WarningLog()
    {
        messages().clear();
        previous_ = qInstallMessageHandler(&WarningLog::collect);
    }
    // Puts the earlier handler back, so that messages after the log's lifetime go where they went
    // before.
    ~WarningLog() { qInstallMessageHandler(previous_); }
    static QStringList& messages()
    {
        // Static because Qt's message handler is a plain function pointer that carries no object;
        // collect can reach the list only this way.
        static QStringList all;
        return all;
    }
    bool mentions(const QString& word) const
    {
        return std::any_of(messages().begin(), messages().end(), [&](const QString& m) { return m.contains(word); });
    }

private:
    // Messages are stored and not passed on to the previous handler, so Qt's output stays silent
    // while a log is alive.
    static void collect(QtMsgType, const QMessageLogContext&, const QString& message) { messages() << message; }
    QtMessageHandler previous_;
};

// Counts how often each run command fires. The connections hold a pointer to this probe and last
// as long as the actions do, so the probe must stay at its address, uncopied, and no run command
// may be triggered once it is gone.
struct RunProbe {
    int adds = 0;
    int dels = 0;
    explicit RunProbe(TMainForm& f)
    {
        QObject::connect(f.ActionDoAdds, &QAction::triggered, f.ActionDoAdds, [this] { ++adds; });
        QObject::connect(f.ActionDoDels, &QAction::triggered, f.ActionDoDels, [this] { ++dels; });
    }
};

// Finds the item by its object name. A wrong name is reported, but the test goes on with a null
// pointer, so callers must pass names that exist in the main menu.
QAction* menuItem(TMainForm& f, const char* name)
{
    auto* item = f.MainMenu->findChild<QAction*>(QLatin1String(name));
    EXPECT_NE(item, nullptr) << name;
    return item;
}

// Returns the button the tool bar made for the command, or null when the command is not on the bar
// or is shown by another kind of widget.
QToolButton* toolButton(TMainForm& f, QAction* command)
{
    return qobject_cast<QToolButton*>(f.ToolBar->widgetForAction(command));
}

}  // namespace

TEST_F(SettingsPanel, TheTwoColoursDiffer)
{
    // Every look test below would pass vacuously if the field and the page shared a colour.
    const QPalette standard = QApplication::palette(static_cast<QWidget*>(nullptr));
    // The cast above is needed because QApplication::palette has overloads for a widget and for a
    // class name, and a bare nullptr would fit both.
    EXPECT_NE(standard.color(QPalette::Base), standard.color(QPalette::Window));
}

TEST_F(SettingsPanel, FirstStateAfterStartUp)
{
    auto& f = makeForm();
    EXPECT_EQ(f.PageControl->currentWidget(), f.TabSheetAdds);
    EXPECT_TRUE(f.ActionDoAdds->isVisible());
    EXPECT_TRUE(f.ActionDoAdds->isEnabled());
    EXPECT_TRUE(f.ActionCheckAdd->isChecked());
    EXPECT_FALSE(f.ActionDoDels->isVisible());
    EXPECT_FALSE(f.ActionDoDels->isEnabled());
    EXPECT_FALSE(f.ActionCheckDel->isChecked());
    EXPECT_TRUE(f.BtnDoAdd->isVisible());
    EXPECT_TRUE(f.BtnDoAdd->isEnabled());

    EXPECT_EQ(looksOf({f.EditAddLeft, f.EditAddRight}), u"AA"_s);
    EXPECT_EQ(enabledOf({f.AddLeftLabel1, f.AddLeftLabel2, f.LabelAddLeftBytes, f.AddRightLabel1, f.AddRightLabel2,
                         f.LabelAddRightBytes}),
              'y');

    // The deletion rows are checked while their page is hidden. That works because hiding a widget
    // does not disable it, unlike an action.
    EXPECT_EQ(enabledOf({f.rbDelSpaceLeft, f.rbDelNumLeft, f.rbDelStringLeft, f.rbDelSpaceRight, f.rbDelNumRight,
                         f.rbDelStringRight, f.DelLeftLabel1, f.DelLeftLabel2, f.DelRightLabel1, f.DelRightLabel2,
                         f.LabelDelLeftBytes, f.LabelDelRightBytes}),
              'n');
    EXPECT_EQ(looksOf({f.EditDelNumLeft, f.EditDelStringLeft, f.EditDelNumRight, f.EditDelStringRight}), u"IIII"_s);
    EXPECT_TRUE(f.rbDelSpaceLeft->isChecked());
    EXPECT_TRUE(f.rbDelSpaceRight->isChecked());
    // Still disabled once shown: all three deletion boxes are off.
    EXPECT_FALSE(runEnabled(f, f.ActionDoDels));

    // A counter without a tool tip is one without a warning, so empty fields must show 0 and raise
    // no complaint.
    for (QLabel* counter : {f.LabelAddLeftBytes, f.LabelAddRightBytes, f.LabelDelLeftBytes, f.LabelDelRightBytes}) {
        EXPECT_EQ(counter->text(), u"0"_s);
        EXPECT_EQ(counter->toolTip(), QString());
    }
}

TEST_F(SettingsPanel, AdditionRowsFollowTheirBoxes)
{
    auto& f = makeForm(QString(), false);
    // The texts go in before the loop because changing a text switches the field's box on. Inside
    // the loop only the boxes change, so each row's state comes from its own two values.
    f.EditAddLeft->setText(u"head"_s);
    f.EditAddRight->setText(u"end"_s);
    const struct {
        const char* name;
        bool left, right;
        QString looks;  // EditAddLeft, EditAddRight
        char leftLabels, rightLabels;
        // The run is allowed when at least one box is on, so only the row with both off expects
        // false.
        bool run;
    } rows[] = {
        {"both on", true, true, u"AA"_s, 'y', 'y', true},     {"head off", false, true, u"IA"_s, 'n', 'y', true},
        {"both off", false, false, u"II"_s, 'n', 'n', false}, {"end only", false, true, u"IA"_s, 'n', 'y', true},
        {"head only", true, false, u"AI"_s, 'y', 'n', true},  {"both on again", true, true, u"AA"_s, 'y', 'y', true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        f.cbAddLeft->setChecked(r.left);
        f.cbAddRight->setChecked(r.right);
        EXPECT_EQ(looksOf({f.EditAddLeft, f.EditAddRight}), r.looks);
        EXPECT_EQ(enabledOf({f.AddLeftLabel1, f.AddLeftLabel2, f.LabelAddLeftBytes}), r.leftLabels);
        EXPECT_EQ(enabledOf({f.AddRightLabel1, f.AddRightLabel2, f.LabelAddRightBytes}), r.rightLabels);
        EXPECT_EQ(f.ActionDoAdds->isEnabled(), r.run);
        EXPECT_EQ(f.BtnDoAdd->isEnabled(), r.run);
        // The menu item is an action of its own, not ActionDoAdds itself, so its state has to be
        // checked separately.
        EXPECT_EQ(menuItem(f, "WorkDoAdd")->isEnabled(), r.run);
        // Inactive fields keep their texts and stay open to input.
        EXPECT_EQ(f.EditAddLeft->text(), u"head"_s);
        EXPECT_EQ(f.EditAddRight->text(), u"end"_s);
        EXPECT_TRUE(f.EditAddLeft->isEnabled() && f.EditAddRight->isEnabled());
        // The deletion page is none of their business.
        EXPECT_FALSE(runEnabled(f, f.ActionDoDels));
    }
}

TEST_F(SettingsPanel, DeletionRowsFollowTheirBoxesAndModes)
{
    auto& f = makeForm(QString(), false);
    f.ActionCheckDel->trigger();
    // A mode button of a side (rbDelSpaceLeft is the head side's byBlanks).
    using Mode = QRadioButton* SettingSide::*;
    // Pointers to members name a mode without naming a side; applied to f.sides[DelHead] or
    // f.sides[DelEnd] they pick the actual button. Both sides are the same type, so the names for
    // the end side are plain copies that keep the table readable.
    const Mode spaceL = &SettingSide::byBlanks, numL = &SettingSide::byCount, strL = &SettingSide::byString;
    const Mode spaceR = spaceL, numR = numL, strR = strL;
    // One window through the whole table: each row starts from the one before,
    // so a change the rules miss leaves a stale look behind.
    const struct {
        const char* name;
        bool left;
        Mode leftMode;
        bool right;
        Mode rightMode;
        bool empty;
        // Expected state of the side's mode buttons and labels taken together: 'y' when its box is
        // on, 'n' when it is off, whatever mode is chosen.
        char leftRow;
        // Active only when the side's box is on and the mode uses the field: count gives "AI",
        // string gives "IA", and blanks give "II" even with the box on.
        QString leftLooks;  // mode buttons and labels; EditDelNumLeft, EditDelStringLeft
        char rightRow;
        QString rightLooks;
        // True when any of the three boxes is on. The row with empty lines only shows that the run
        // needs neither side.
        bool run;
    } rows[] = {
        {"all off", false, spaceL, false, spaceR, false, 'n', u"II"_s, 'n', u"II"_s, false},
        {"head on, blanks", true, spaceL, false, spaceR, false, 'y', u"II"_s, 'n', u"II"_s, true},
        {"head by count", true, numL, false, spaceR, false, 'y', u"AI"_s, 'n', u"II"_s, true},
        {"head by string", true, strL, false, spaceR, false, 'y', u"IA"_s, 'n', u"II"_s, true},
        {"head off greys both fields", false, strL, false, spaceR, false, 'n', u"II"_s, 'n', u"II"_s, false},
        {"head on restores the string", true, strL, false, spaceR, false, 'y', u"IA"_s, 'n', u"II"_s, true},
        {"mode set while the head is off", false, numL, false, spaceR, false, 'n', u"II"_s, 'n', u"II"_s, false},
        {"head on shows the count field", true, numL, false, spaceR, false, 'y', u"AI"_s, 'n', u"II"_s, true},
        {"end only, by count", false, numL, true, numR, false, 'n', u"II"_s, 'y', u"AI"_s, true},
        {"end by string", false, numL, true, strR, false, 'n', u"II"_s, 'y', u"IA"_s, true},
        {"end back to blanks", false, numL, true, spaceR, false, 'n', u"II"_s, 'y', u"II"_s, true},
        {"both sides", true, spaceL, true, strR, false, 'y', u"II"_s, 'y', u"IA"_s, true},
        {"empty lines only", false, spaceL, false, strR, true, 'n', u"II"_s, 'n', u"II"_s, true},
        {"all three", true, numL, true, numR, true, 'y', u"AI"_s, 'y', u"AI"_s, true},
        {"empty lines off, sides on", true, numL, true, numR, false, 'y', u"AI"_s, 'y', u"AI"_s, true},
        {"all off again", false, numL, false, numR, false, 'n', u"II"_s, 'n', u"II"_s, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        (f.sides[TMainForm::DelHead].*r.leftMode)->setChecked(true);
        (f.sides[TMainForm::DelEnd].*r.rightMode)->setChecked(true);
        // Modes are set before the boxes, so in the row "mode set while the head is off" the mode
        // changes under a disabled button. The next row switches the box on and expects the count
        // field to light up, which proves that the choice was remembered.
        f.cbDelLeft->setChecked(r.left);
        f.cbDelRight->setChecked(r.right);
        f.cbDelEmptyLine->setChecked(r.empty);
        EXPECT_EQ(enabledOf({f.rbDelSpaceLeft, f.rbDelNumLeft, f.rbDelStringLeft, f.DelLeftLabel1, f.DelLeftLabel2,
                             f.LabelDelLeftBytes}),
                  r.leftRow);
        EXPECT_EQ(looksOf({f.EditDelNumLeft, f.EditDelStringLeft}), r.leftLooks);
        EXPECT_EQ(enabledOf({f.rbDelSpaceRight, f.rbDelNumRight, f.rbDelStringRight, f.DelRightLabel1, f.DelRightLabel2,
                             f.LabelDelRightBytes}),
                  r.rightRow);
        EXPECT_EQ(looksOf({f.EditDelNumRight, f.EditDelStringRight}), r.rightLooks);
        EXPECT_EQ(f.ActionDoDels->isEnabled(), r.run);
        EXPECT_EQ(f.BtnDoDel->isEnabled(), r.run);
        // A disabled mode button keeps its state; the fields are never disabled.
        EXPECT_TRUE((f.sides[TMainForm::DelHead].*r.leftMode)->isChecked() &&
                    (f.sides[TMainForm::DelEnd].*r.rightMode)->isChecked());
        // Inactive fields must remain enabled, because typing into one is how the user switches
        // its option on.
        EXPECT_EQ(enabledOf({f.EditDelNumLeft, f.EditDelStringLeft, f.EditDelNumRight, f.EditDelStringRight}), 'y');
        // The addition page is untouched.
        EXPECT_EQ(looksOf({f.EditAddLeft, f.EditAddRight}), u"AA"_s);
        // Visits the addition page and comes back, so the next row again starts on the deletion
        // page, where ActionDoDels can be read.
        EXPECT_TRUE(runEnabled(f, f.ActionDoAdds));
    }
}

// The counter gives the length in code page 932 bytes, not in characters: "a漢b" is 1 + 2 + 1 = 4,
// and half-width katakana take one byte each. A character the code page lacks counts as one byte,
// so "a😀" gives 2, and its code point is named in the tool tip.
TEST_F(SettingsPanel, CountersShowBytesAndSwitchTheirOptionsOn)
{
    auto& f = makeForm();
    enum How { Type, Paste, Code, EraseAll };
    struct Field {
        QLineEdit* field;
        QLabel* counter;
        QCheckBox* box;
        QRadioButton* mode;
        QRadioButton* otherMode;
        QLineEdit* numField;  // deletion page only
    };
    // The addition page has no modes, hence the null pointers; the loop tests them before use.
    const Field addLeft{f.EditAddLeft, f.LabelAddLeftBytes, f.cbAddLeft, nullptr, nullptr, nullptr};
    const Field addRight{f.EditAddRight, f.LabelAddRightBytes, f.cbAddRight, nullptr, nullptr, nullptr};
    const Field delLeft{f.EditDelStringLeft, f.LabelDelLeftBytes, f.cbDelLeft,
                        f.rbDelStringLeft,   f.rbDelNumLeft,      f.EditDelNumLeft};
    const Field delRight{f.EditDelStringRight, f.LabelDelRightBytes, f.cbDelRight,
                         f.rbDelStringRight,   f.rbDelNumRight,      f.EditDelNumRight};
    const struct {
        const char* name;
        const Field& at;
        // The ways differ in what Qt reports: setText emits textChanged but not textEdited, so the
        // Code rows show that a change made by the program is counted too.
        How how;
        QString text;  // typed ASCII, pasted or set; the field is emptied first, except for EraseAll
        QString counter;
        QString warning;  // the counter's tool tip; red exactly when there is one
    } rows[] = {
        {"two letters typed", addLeft, Type, u"ab"_s, u"2"_s, {}},
        {"two full-width characters", addLeft, Paste, u"あい"_s, u"4"_s, {}},
        {"half-width katakana is one byte", addRight, Paste, u"ｱｲｳ"_s, u"3"_s, {}},
        {"mixed, set by code", addRight, Code, u"a漢b"_s, u"4"_s, {}},
        {"erased to nothing keeps the box", addLeft, EraseAll, {}, u"0"_s, {}},
        {"deletion head string", delLeft, Type, u"abc"_s, u"3"_s, {}},
        {"deletion end string", delRight, Paste, u"ー"_s, u"2"_s, {}},
        {"deletion end erased", delRight, EraseAll, {}, u"0"_s, {}},
        {"a character outside code page 932", addLeft, Paste, u"a😀"_s, u"2"_s,
         u"コードページ932（Shift-JIS）で表せない文字があります：U+1F600"_s},
        {"the warning goes with the character", addLeft, Code, u"ok"_s, u"2"_s, {}},
        {"a string field outside 932 too", delLeft, Code, u"\u00e9"_s, u"1"_s,
         u"コードページ932（Shift-JIS）で表せない文字があります：U+00E9"_s},
    };
    // Taken from the application's palette for this label, not from the label itself, which may
    // already be red.
    const QColor normalText = QApplication::palette(f.LabelAddLeftBytes).color(QPalette::WindowText);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // An EraseAll row needs something to erase. Clearing the field first would make the
        // Backspace a no-op, and the checks after it would prove nothing.
        if (r.how != EraseAll) {
            r.at.field->clear();
        } else if (r.at.field->text().isEmpty()) {
            r.at.field->setText(u"xy"_s);
        }
        // Start with the options off, so that only the edit can switch them on.
        r.at.box->setChecked(false);
        // Choosing the count mode takes the check mark off the string mode, so the edit has to
        // bring it back.
        if (r.at.otherMode)
            r.at.otherMode->setChecked(true);
        r.at.field->setFocus();
        switch (r.how) {
        case Type: QTest::keyClicks(r.at.field, r.text); break;
        case Paste: r.at.field->insert(r.text); break;
        case Code: r.at.field->setText(r.text); break;
        case EraseAll:
            r.at.field->selectAll();
            QTest::keyClick(r.at.field, Qt::Key_Backspace);
            break;
        }
        EXPECT_EQ(r.at.field->text(), r.text);
        EXPECT_EQ(r.at.counter->text(), r.counter);
        EXPECT_EQ(r.at.counter->toolTip(), r.warning);
        // Colour and tool tip must change together; the row after the warning expects both back to
        // normal.
        EXPECT_EQ(r.at.counter->palette().color(QPalette::WindowText),
                  r.warning.isEmpty() ? normalText : QColor(Qt::red));
        // Holds for erasing too: a string field that becomes empty still switches its option on.
        // The count fields behave differently, as the next test shows.
        EXPECT_TRUE(r.at.box->isChecked());
        EXPECT_TRUE(r.at.counter->isEnabled());
        EXPECT_EQ(lookOf(r.at.field), 'A');
        if (r.at.mode) {
            EXPECT_TRUE(r.at.mode->isChecked());
            // Switching to the string mode must also make the count field look inactive.
            EXPECT_EQ(lookOf(r.at.numField), 'I');
        }
    }

    // From any other sender the handler only applies the rules.
    f.cbAddLeft->setChecked(false);
    // The form passed as sender is none of the text fields, so no option may be switched on even
    // though the field still holds text.
    f.ActionCountMojiExecute(&f);
    EXPECT_FALSE(f.cbAddLeft->isChecked());
    EXPECT_EQ(lookOf(f.EditAddLeft), 'I');
}

// After each change the text must read as a whole number; if it does not, the whole text is
// replaced by "1". The value -1 is replaced too, in whatever form it is written: "-1" and
// "$FFFFFFFF" both become "1", while "-5" stays. An empty field is left empty.
TEST_F(SettingsPanel, CountFieldsHoldNumbersOnly)
{
    auto& f = makeForm();
    f.ActionCheckDel->trigger();
    enum How { Type, Paste, EraseAll };
    struct Side {
        QLineEdit* field;
        QRadioButton* mode;
        QRadioButton* blanks;
        QCheckBox* box;
    };
    const Side left{f.EditDelNumLeft, f.rbDelNumLeft, f.rbDelSpaceLeft, f.cbDelLeft};
    const Side right{f.EditDelNumRight, f.rbDelNumRight, f.rbDelSpaceRight, f.cbDelRight};
    const struct {
        const char* name;
        const Side& at;
        How how;
        QString input;
        // Typing is judged key by key: "1" and "12" pass, then "12a" is refused and the field
        // becomes "1", not "12". Accepted text stays as entered, so " 7" keeps its space and
        // "0x1F" is not rewritten.
        QString kept;
        // A corrected entry still counts as an edit and switches the side on; only emptying the
        // field does not.
        bool switchedOn;
    } rows[] = {
        {"a lone minus typed", left, Type, u"-"_s, u"1"_s, true},
        {"minus one pasted", left, Paste, u"-1"_s, u"1"_s, true},
        {"a letter after 12 typed", left, Type, u"12a"_s, u"1"_s, true},
        {"minus five pasted stays", right, Paste, u"-5"_s, u"-5"_s, true},
        {"a leading space stays", right, Paste, u" 7"_s, u" 7"_s, true},
        {"hexadecimal after 0x stays", left, Paste, u"0x1F"_s, u"0x1F"_s, true},
        {"a trailing space refused", right, Paste, u"7 "_s, u"1"_s, true},
        {"eight F digits are minus one", right, Paste, u"$FFFFFFFF"_s, u"1"_s, true},
        {"zero typed stays", left, Type, u"0"_s, u"0"_s, true},
        {"full-width digits refused", left, Paste, u"１２"_s, u"1"_s, true},
        {"a character outside 932 refused", right, Paste, u"5😀"_s, u"1"_s, true},
        {"emptying switches nothing on", left, EraseAll, {}, {}, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Comes before the resets below, because setting "5" is itself an edit that switches the
        // count mode and the box on.
        r.at.field->setText(r.how == EraseAll ? u"5"_s : QString());
        r.at.blanks->setChecked(true);
        // Both sides are switched off, not just the one under test. The empty-line box is never
        // touched here, so ActionDoDels can become enabled only through the edited side.
        f.cbDelLeft->setChecked(false);
        f.cbDelRight->setChecked(false);
        r.at.field->setFocus();
        switch (r.how) {
        case Type: QTest::keyClicks(r.at.field, r.input); break;
        case Paste: r.at.field->insert(r.input); break;
        case EraseAll:
            r.at.field->selectAll();
            QTest::keyClick(r.at.field, Qt::Key_Backspace);
            break;
        }
        EXPECT_EQ(r.at.field->text(), r.kept);
        EXPECT_EQ(r.at.mode->isChecked(), r.switchedOn);
        EXPECT_EQ(r.at.box->isChecked(), r.switchedOn);
        EXPECT_EQ(lookOf(r.at.field), r.switchedOn ? 'A' : 'I');
        EXPECT_EQ(f.ActionDoDels->isEnabled(), r.switchedOn);
    }
    EXPECT_TRUE(ui.boxes().empty());  // corrections are silent
}

// Both run commands share Ctrl+G. Only the command of the page shown is visible, so the key
// reaches that one or, when it is disabled, nothing; it must never fall through to the enabled
// command of the other page.
TEST_F(SettingsPanel, CtrlGStartsOnlyTheRunOfThePageShown)
{
    auto& f = makeForm();
    RunProbe probe(f);
    WarningLog log;
    const struct {
        const char* name;
        bool deletionPage;
        bool addBoxes, delEmptyLine;
        bool focusInText;
        int adds, dels;
    } rows[] = {
        {"addition page, enabled", false, true, false, false, 1, 0},
        {"addition page, enabled, focus in the text", false, true, true, true, 1, 0},
        {"addition page, disabled, deletion enabled", false, false, true, false, 0, 0},
        {"deletion page, enabled, addition enabled", true, true, true, false, 0, 1},
        {"deletion page, enabled, focus in the text", true, false, true, true, 0, 1},
        {"deletion page, disabled, addition enabled", true, true, false, false, 0, 0},
        {"deletion page, both disabled", true, false, false, true, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        (r.deletionPage ? f.ActionCheckDel : f.ActionCheckAdd)->trigger();
        f.cbAddLeft->setChecked(r.addBoxes);
        f.cbAddRight->setChecked(r.addBoxes);
        f.cbDelEmptyLine->setChecked(r.delEmptyLine);
        // With the focus in the text, the editor gets the key event first, so these rows also show
        // that it leaves Ctrl+G to the shortcut.
        QWidget* target = r.focusInText ? static_cast<QWidget*>(f.MainEdit) : f.EditAddLeft;
        target->setFocus();
        // Reset for each row, so that a count of 1 also means the key fired the command exactly
        // once.
        probe.adds = probe.dels = 0;
        QTest::keyClick(target, Qt::Key_G, Qt::ControlModifier);
        EXPECT_EQ(probe.adds, r.adds);
        EXPECT_EQ(probe.dels, r.dels);
    }
    EXPECT_FALSE(log.mentions(u"Ambiguous"_s)) << WarningLog::messages().join(u'\n').toStdString();

    // The check above can fail: two visible, enabled commands on one key are ambiguous.
    f.ActionCheckAdd->trigger();
    f.cbAddLeft->setChecked(true);
    f.cbDelEmptyLine->setChecked(true);
    // Shown by force while the addition page is open, which breaks the one-visible-command rule on
    // purpose. Both boxes set above are needed, since a disabled command would not compete for the
    // key.
    f.ActionDoDels->setVisible(true);
    probe.adds = probe.dels = 0;
    QTest::keyClick(f.EditAddLeft, Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(log.mentions(u"Ambiguous"_s));
    // Qt triggers neither command when a shortcut is ambiguous; it only logs the warning.
    EXPECT_EQ(probe.adds + probe.dels, 0);
}

TEST_F(SettingsPanel, PagesSwitchFromTabsMenuToolBarAndKeys)
{
    auto& f = makeForm();
    f.EditAddLeft->setText(u"x"_s);
    f.rbAddToTop->setChecked(true);
    f.cbDelEmptyLine->setChecked(true);
    // Writes the check marks and texts of both pages into one string, such as "rbAddToTop+ ", so
    // that a single comparison shows whether switching pages altered a setting. Buttons that
    // cannot be checked, such as the run buttons, carry no setting and are skipped.
    auto settings = [&f] {
        std::string s;
        for (QWidget* page : {f.TabSheetAdds, f.TabSheetDels}) {
            for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
                if (b->isCheckable())
                    s += b->objectName().toStdString() + (b->isChecked() ? "+ " : "- ");
            for (QLineEdit* e : page->findChildren<QLineEdit*>())
                s += e->objectName().toStdString() + "=" + e->text().toStdString() + " ";
        }
        return s;
    };
    // Taken after the three changes above, so the snapshot holds values that differ from the
    // start-up state; a page switch that reset the settings would be noticed.
    const std::string before = settings();

    enum Way { Tab, Menu, ToolBar, Keys };
    auto go = [&f](Way way, bool deletion) {
        switch (way) {
        case Tab: {
            QTabBar* bar = f.PageControl->tabBar();
            // The click goes to the centre of the tab, where index 0 is the addition page and
            // index 1 the deletion page.
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(deletion ? 1 : 0).center());
            break;
        }
        case Menu: menuItem(f, deletion ? "WorkDel" : "WorkAdd")->trigger(); break;
        case ToolBar:
            QTest::mouseClick(toolButton(f, deletion ? f.ActionCheckDel : f.ActionCheckAdd), Qt::LeftButton);
            break;
        case Keys:
            // Sent to whichever widget has the focus at that moment, because hiding a page can
            // move the focus away from a field on it.
            QTest::keyClick(QApplication::focusWidget(), deletion ? Qt::Key_D : Qt::Key_A,
                            Qt::ControlModifier | Qt::AltModifier);
            break;
        }
    };
    const struct {
        const char* name;
        Way way;
    } ways[] = {
        {"tabs", Tab},
        {"menu", Menu},
        {"tool bar", ToolBar},
        {"keys", Keys},
    };
    for (const auto& w : ways) {
        // Each way there and back, and each a second time onto the page already shown.
        for (bool deletion : {true, true, false, false}) {
            SCOPED_TRACE(std::string(w.name) + (deletion ? " to deletion" : " to addition"));
            go(w.way, deletion);
            EXPECT_EQ(f.PageControl->currentWidget(), deletion ? f.TabSheetDels : f.TabSheetAdds);
            // The repeated visit matters here: a checkable command clicked twice would lose its
            // check mark unless the pair always keeps one checked.
            EXPECT_EQ(f.ActionCheckAdd->isChecked(), !deletion);
            EXPECT_EQ(f.ActionCheckDel->isChecked(), deletion);
            EXPECT_EQ(menuItem(f, "WorkAdd")->isChecked(), !deletion);
            EXPECT_EQ(menuItem(f, "WorkDel")->isChecked(), deletion);
            EXPECT_EQ(toolButton(f, f.ActionCheckAdd)->isChecked(), !deletion);
            EXPECT_EQ(toolButton(f, f.ActionCheckDel)->isChecked(), deletion);
            EXPECT_EQ(f.ActionDoAdds->isVisible(), !deletion);
            EXPECT_EQ(f.ActionDoDels->isVisible(), deletion);
            EXPECT_EQ(menuItem(f, "WorkDoAdd")->isVisible(), !deletion);
            EXPECT_EQ(menuItem(f, "WorkDoDel")->isVisible(), deletion);
            // A button on a page that is not shown counts as invisible, so these two lines also
            // confirm which page is in front.
            EXPECT_EQ(f.BtnDoAdd->isVisible(), !deletion);
            EXPECT_EQ(f.BtnDoDel->isVisible(), deletion);
            EXPECT_EQ(f.BtnDoDel->isEnabled(), deletion);  // cbDelEmptyLine is on
            EXPECT_EQ(settings(), before);
        }
    }
}
