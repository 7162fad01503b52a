/*
 * Drives the input history and its picker dialog through real widgets, from the bytes of the
 * history file to the text that lands in a main window field. The fixture pairs an InputHistory,
 * which owns the list and does the file work, with a THistoryForm that shows and edits that same
 * list through the shared model. Modal runs go through openFrom, which queues the test's steps
 * before pressing a history button, since the press does not return until the dialog ends. Message
 * boxes are mostly scripted: an answer is queued on `ui` before the step that asks, and the
 * recorded requests are checked afterwards. A few tests run the whole program with runHemlet or
 * use Qt's real message box instead.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <optional>
#include <sys/stat.h>

#include "app/Application.h"
#include "common/gui/ErrorBox.h"
#include "common/gui/NativePaths.h"
#include "history/gui/HistoryUnit.h"
#include "history/gui/InputHistory.h"
#include "support/MainFormFixture.h"
#include "support/TestFiles.h"
#include "support/Unprivileged.h"
#include "text/cp932.h"

using namespace hemlet;
using namespace hemlet::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// What the list holds when no file has replaced it. Tests that use the default rely on "|" being
// row 0 and "<br>" row 1.
const HistoryList kDesigned = {"|", "<br>"};

// The fixture owns both halves. The picker works on the model inside `input`, so `input` has to
// outlive `history`, and the main window gets only a plain pointer to the picker.
class HistoryPicker : public MainFormTest {
protected:
    // The picker is released before the history, because it was built on input->model().
    void TearDown() override
    {
        MainFormTest::TearDown();
        history.reset();
        input.reset();
    }

    // The application's history and its picker, as start-up makes them after
    // the main window, which the picker is handed to; `read`: the history is
    // read from the test's folder first. Nothing is written unless asked.
    THistoryForm& makeHistory(bool read = false)
    {
        // A test may call this repeatedly. The old picker has to go first, since the assignment
        // below destroys the InputHistory whose model it uses.
        history.reset();
        input = std::make_unique<InputHistory>(ui);
        if (read)
            input->LoadHistory();
        // Made after LoadHistory, so the picker starts on the list as read.
        history = std::make_unique<THistoryForm>(ui, input->model());
        // Tests that never call makeForm have no main window; the picker then stands alone and is
        // shown directly.
        if (form)
            form->useHistoryPicker(history.get());
        return *history;
    }

    // Main window and picker; the picker holds `entries`.
    THistoryForm& makeBoth(const HistoryList& entries = kDesigned)
    {
        // The form comes first so that makeHistory finds it and hands it the picker.
        makeForm();
        auto& h = makeHistory();
        h.setEntries(entries);
        return h;
    }

    // Presses a history button and runs `inside` once the picker is shown and
    // active, from within its modal loop. Returns whether the picker was shown;
    // one still open after `inside` is a test failure and gets cancelled.
    bool openFrom(QPushButton* button, const std::function<void(THistoryForm&)>& inside)
    {
        // Stays false when the button opens nothing, as with an empty history.
        bool shown = false;
        // Queued before the click, because the click blocks in the picker's modal loop and only
        // that loop can then deliver the timer. With the picker as context object, the call is
        // dropped if the picker is destroyed.
        QTimer::singleShot(0, history.get(), [&] {
            if (!history->isVisible())
                return;
            shown = true;
            // The window system activates the shown dialog a moment later.
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == history.get(); }, 2000));
            // Runs inside the modal loop, so a failed ASSERT in a test's steps leaves only those
            // steps; the check that follows still closes the dialog.
            inside(*history);
            if (history->isVisible()) {
                ADD_FAILURE() << "the picker is still open";
                // Without this the modal loop would go on and the click would never return,
                // hanging the test instead of failing it.
                history->reject();
            }
        });
        button->click();
        // When the click opened nothing, the timer is still waiting and holds references to these
        // locals. It must run now, while they still exist.
        QApplication::processEvents();
        return shown;
    }

    // A key as the person presses it, to whatever has the focus.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Looked up at each press, because a key can move the focus: Return in the list puts it on
        // the edit line, and the next Return must go there.
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }

    // Selects the entry at row, as a click does.
    static void setCurrentRow(THistoryForm& h, int row) { h.ListBox->setCurrentIndex(h.model()->index(row)); }

    // The text the list shows at row.
    static QString shown(THistoryForm& h, int row) { return h.model()->index(row).data().toString(); }

    // Double-clicks the entry at row.
    void doubleClick(int row)
    {
        // visualRect gives viewport coordinates, which is why the mouse events are sent to the
        // viewport and not to the list itself.
        const QRect r = history->ListBox->visualRect(history->model()->index(row));
        // QTest sends the double-click event alone; a person's first click comes before it.
        QTest::mouseClick(history->ListBox->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(history->ListBox->viewport(), Qt::LeftButton, {}, r.center());
    }

    QStringList boxTexts() const
    {
        QStringList out;
        for (const auto& b : ui.boxes())
            out << b.request.text;
        return out;
    }

    QString historyPath() const { return tempPath(u"histories.log"_s); }

    // Declared before the picker, so that plain member destruction also removes the picker first.
    std::unique_ptr<InputHistory> input;
    std::unique_ptr<THistoryForm> history;
};

// ---- The file ---------------------------------------------------------------------------

TEST_F(HistoryPicker, TheHistoryReadAtStartIsThePickersListAndIsWrittenBackFromIt)
{
    // No file: the designed entries stay, and are written as nine bytes.
    auto& h = makeHistory(true);
    // LoadHistory was called here but found no file, and that is neither an error nor a reason to
    // empty the list or create the file.
    EXPECT_EQ(h.entries(), kDesigned);
    EXPECT_EQ(shown(h, 0), u"|"_s);
    EXPECT_EQ(input->file().path(), nativePath(historyPath()));
    EXPECT_FALSE(QFile::exists(historyPath()));
    input->SaveHistory();
    EXPECT_EQ(readBytes(historyPath()), "|\r\n<br>\r\n");

    // A file replaces the list, an empty one too; the bytes are shown as text:
    // "表" (95 5C) is one character.
    writeBytes(historyPath(), "\x95\x5c\r\n");
    // Each makeHistory(true) builds a new InputHistory, so these entries can only come from the
    // file and not from the previous round. The entry keeps the raw code page 932 bytes; only the
    // displayed text is converted.
    EXPECT_EQ(makeHistory(true).entries(), HistoryList{"\x95\x5c"});
    EXPECT_EQ(shown(*history, 0), u"表"_s);
    writeBytes(historyPath(), "");
    EXPECT_EQ(makeHistory(true).entries(), HistoryList{});
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(HistoryPicker, TheUsersDataFolderIsXdgDataHomeOrTheHomesLocalShare)
{
    // qgetenv gives a null array for a variable that is not set and a non-null empty one for a
    // variable set to nothing. The restore at the end relies on that difference.
    const QByteArray savedXdg = qgetenv("XDG_DATA_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    // A fixed home makes the fallback path predictable on any machine.
    qputenv("HOME", "/home/someone");
    const struct {
        const char* name;
        // Not set and set to empty are separate cases, so an empty array could not stand for both.
        std::optional<QByteArray> xdg;  // none: not set
        std::string want;
    } cases[] = {
        {"an absolute XDG_DATA_HOME", QByteArray("/data/mine"), "/data/mine"},
        {"not set", std::nullopt, "/home/someone/.local/share"},
        {"empty", QByteArray(""), "/home/someone/.local/share"},
        {"a relative one counts for nothing", QByteArray("data/mine"), "/home/someone/.local/share"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.xdg)
            qputenv("XDG_DATA_HOME", *c.xdg);
        else
            qunsetenv("XDG_DATA_HOME");
        // EXPECT rather than ASSERT, so that a mismatch still reaches the lines that restore the
        // environment for the tests that follow.
        EXPECT_EQ(userDataFolder(), c.want);
    }
    qputenv("HOME", savedHome);
    if (savedXdg.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedXdg);
}

// The picker the program made, if it is there.
THistoryForm* programsPicker()
{
    // runHemlet makes its own picker, which the fixture's `history` knows nothing of. Top-level
    // widgets include hidden ones, so the picker is found although it is not open.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* picker = qobject_cast<THistoryForm*>(w))
            return picker;
    return nullptr;
}

// Closes the program's main window from its message loop, after `first`.
void quitSoon(std::function<void()> first)
{
    // Must be called before runHemlet, since the timer waits for the loop that runHemlet starts.
    // `first` is moved into the lambda because quitSoon has returned by the time it runs.
    QTimer::singleShot(0, qApp, [first = std::move(first)] {
        // An ASSERT failing in `first` returns from `first` alone, so the window is still closed
        // and the run still ends.
        first();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* main = qobject_cast<TMainForm*>(w))
                main->close();
        }
    });
}

// Asks whether the object exists, not whether it is visible: a main window that is merely hidden
// still counts.
bool mainWindowExists()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<TMainForm*>(w))
            return true;
    }
    return false;
}

// Two complete program runs, the first with a writable folder and the second with one that
// vanishes while the program is running.
TEST_F(HistoryPicker, TheProgramWritesTheHistoryAtItsEndAfterTheMainWindow)
{
    quitSoon([] {
        ASSERT_NE(programsPicker(), nullptr);
        programsPicker()->appendEntry("added");
    });
    EXPECT_EQ(runHemlet(*qApp, ui, QString()), 0);
    // No file existed at the start, so the result is the two designed entries followed by the one
    // appended during the run.
    EXPECT_EQ(readBytes(historyPath()), "|\r\n<br>\r\nadded\r\n");
    EXPECT_TRUE(ui.boxes().empty());

    // A failed write is reported once the main window has gone.
    QTemporaryDir gone;
    // The folder carries its trailing slash, because the file name is joined straight on to it, as
    // the message text below shows.
    ui.setProgramFolder(gone.path() + u"/"_s);
    // Starts as true so that the check below fails if no box is ever shown.
    bool mainWindowLeft = true;
    // Runs at the moment of the box, which is the only time that tells whether the main window
    // went before the report.
    ui.onNextBox([&](const BoxRequest&) { mainWindowLeft = mainWindowExists(); });
    // The folder is still there while the program starts and reads; it is removed just before the
    // window closes, so only the write at the end fails.
    quitSoon([&] { ASSERT_TRUE(gone.remove()); });
    // A history that could not be saved is reported to the user but leaves the exit code at 0.
    EXPECT_EQ(runHemlet(*qApp, ui, QString()), 0);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.text,
              u"履歴ファイル %1histories.log を保存できません."_s.arg(gone.path() + u"/"_s));
    EXPECT_EQ(ui.boxes()[0].request.icon, BoxIcon::Error);
    EXPECT_EQ(ui.boxes()[0].request.buttons, BoxButtons::Ok);
    EXPECT_FALSE(mainWindowLeft);
    EXPECT_EQ(programsPicker(), nullptr);
}

TEST_F(HistoryPicker, AnUnreadableFileEndsTheStartAndIsNotOverwritten)
{
    // The superuser can read a file whatever its mode, so the failure below can be produced only
    // in an unprivileged process.
    if (!runningUnprivileged())
        return expectUnprivilegedRerunPasses();
    writeBytes(historyPath(), "kept\r\n");
    ::chmod(QFile::encodeName(historyPath()).constData(), 0);
    // No quitSoon here: the run has to come back by itself, because the start stops at the
    // unreadable file.
    EXPECT_EQ(runHemlet(*qApp, ui, QString()), 0);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.text, u"履歴ファイル %1 は開けません."_s.arg(historyPath()));
    EXPECT_EQ(ui.boxes()[0].request.icon, BoxIcon::Error);
    // Checks every top-level widget rather than the main window alone, so a picker or stray dialog
    // left on screen fails too.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_EQ(programsPicker(), nullptr);
    ::chmod(QFile::encodeName(historyPath()).constData(), 0600);
    // Readable again since the mode was restored just before. The old content shows that the ended
    // start did not save its own list over the file.
    EXPECT_EQ(readBytes(historyPath()), "kept\r\n");
}

// Saving compares three states: the file as first read, the list as edited, and the file as it is
// now. For example, reading a, b and deleting a leaves b; the file now holds a, b, other. The
// entry a was known and is gone, so it stays out, while other is new and is added after b.
TEST_F(HistoryPicker, ThePickersEditsReachTheFileMergedWithAnotherProgramsAdditions)
{
    // This program reads `file`, the picker edits the list, then another
    // program writes `other` to the file before this one saves.
    const struct {
        const char* name;
        std::string file;
        // Works on the picker alone, without opening it as a dialog; the actions change the shared
        // model directly.
        std::function<void(THistoryForm&)> edit;
        std::string other;
        // The whole file after saving, so the order is checked as well as the contents.
        std::string written;
    } cases[] = {
        {"this program's deletion stays deleted", "a\r\nb\r\n",
         [](THistoryForm& h) {
             h.ListBox->setCurrentIndex(h.model()->index(0));
             h.ActionDeleteItem->trigger();
         },
         "a\r\nb\r\nother\r\n", "b\r\nother\r\n"},
        {"after delete all only the other's new entries are left", "a\r\nb\r\n",
         [this](THistoryForm& h) {
             // Queued before the trigger, which asks for confirmation and needs the answer at
             // once.
             ui.answer(Answer::Yes);
             h.ActionDeleteAll->trigger();
         },
         "a\r\nb\r\nother\r\n", "other\r\n"},
        {"this program's order wins", "a\r\nb\r\n",
         [](THistoryForm& h) {
             // Moving b up gives b, a. The file has the same two and a new c, so the result is b,
             // a, c.
             h.ListBox->setCurrentIndex(h.model()->index(1));
             h.ActionListToUp->trigger();
         },
         "b\r\na\r\nc\r\n", "b\r\na\r\nc\r\n"},
        {"an entry moved, then deleted, stays deleted", "a\r\nb\r\n",
         [](THistoryForm& h) {
             h.ListBox->setCurrentIndex(h.model()->index(1));
             h.ActionListToUp->trigger();
             // The selection follows the moved entry, so this deletes b and not a. What is left is
             // a, and the other program's entry comes after it.
             h.ActionDeleteItem->trigger();
         },
         "a\r\nb\r\nother\r\n", "a\r\nother\r\n"},
        {"an entry recorded, then deleted, was never the file's", "a\r\n",
         [](THistoryForm& h) {
             // Lands at row 1, after a. It was not in the file when that was read, so deleting it
             // here leaves no trace, and the "both" found later counts as the other program's
             // addition.
             h.appendEntry("both");
             h.ListBox->setCurrentIndex(h.model()->index(1));
             h.ActionDeleteItem->trigger();
         },
         "a\r\nboth\r\n", "a\r\nboth\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The order in the loop matters: this content is what gets read, and the one written after
        // the edit is what the save must merge with.
        writeBytes(historyPath(), c.file);
        auto& h = makeHistory(true);
        c.edit(h);
        writeBytes(historyPath(), c.other);
        input->SaveHistory();
        EXPECT_EQ(readBytes(historyPath()), c.written);
    }
}

// ---- Long entries -----------------------------------------------------------------------------

TEST_F(HistoryPicker, ALongEntryIsShownShortenedAndPickedWholeIntoTheFieldAndTheRun)
{
    // 40,000 bytes, past Qt's default limit of 32,767 characters; "表" at the cut keeps the cut between characters.
    const std::string whole = std::string(HistoryModel::kShownBytes - 1, 'a') + "\x95\x5c" + std::string(40000, 'b');
    writeBytes(tempPath(u"text.txt"_s), "x\r\n");
    makeForm(tempPath(u"text.txt"_s));
    auto& h = makeHistory();
    h.setEntries({whole, "short"});
    // The two-byte character begins on the last byte within the limit and would end one byte past
    // it. It is therefore left out entirely, and the kShownBytes - 1 letters are followed by the
    // ellipsis.
    EXPECT_EQ(shown(h, 0), QString(int(HistoryModel::kShownBytes - 1), u'a') + u"…"_s);
    EXPECT_EQ(shown(h, 1), u"short"_s);
    // The model keeps the whole entry under BytesRole; only the displayed text is shortened.
    // Picking has to use the bytes, or the field would receive the cut text and the ellipsis.
    EXPECT_EQ(h.model()->index(0).data(HistoryModel::BytesRole).toByteArray().toStdString(), whole);

    const QString wholeText = QString::fromStdU16String(cp932::toUtf16(whole));
    // Picked onto the edit line, then confirmed with nothing typed: both pick the whole entry.
    ASSERT_TRUE(openFrom(form->BtnHistory1, [&](THistoryForm&) {
        setCurrentRow(h, 0);
        // In the list this copies the entry to the edit line and moves the focus there. The second
        // Return then reaches the default button and accepts the dialog.
        press(Qt::Key_Return);
        EXPECT_EQ(h.EditInput->text(), wholeText);
        press(Qt::Key_Return);
    }));
    EXPECT_EQ(form->EditAddLeft->text(), wholeText);
    // Emptied so that the second way, confirming with only a selection, has to fill the field
    // itself.
    form->EditAddLeft->clear();
    ASSERT_TRUE(openFrom(form->BtnHistory1, [&](THistoryForm&) {
        setCurrentRow(h, 0);
        QTest::mouseClick(h.BtnInput, Qt::LeftButton);
    }));
    ASSERT_EQ(form->EditAddLeft->text(), wholeText);
    // With the line edit's default limit the text would be cut on its way into the field. All the
    // sides are checked, not only the one used here.
    for (const SettingSide& side : form->sides)
        EXPECT_GE(side.field->maxLength(), 1 << 30) << side.field->objectName().toStdString();

    // Only the head side takes part, so the result is the long string followed by the unchanged
    // line.
    form->cbAddLeft->setChecked(true);
    form->cbAddRight->setChecked(false);
    ui.answer(Answer::Yes);
    form->ActionDoAddsExecute(form->ActionDoAdds);
    std::string text;
    // An empty optional means that the text could be encoded; `text` is compared only after that.
    ASSERT_FALSE(form->MainEdit->encodeText(text).has_value());
    EXPECT_EQ(text, whole + "x\r\n");
    // The run's string was in the history already: no cut copy is recorded.
    EXPECT_EQ(h.entries(), (HistoryList{whole, "short"}));
}

// ---- Recording ------------------------------------------------------------------------------

TEST_F(HistoryPicker, ARunRecordsTheStringsItUsed)
{
    // `set` sets the page up from the start; `adds` runs the addition, else the deletion.
    const struct {
        const char* name;
        // The function fills in the strings and then sets the check boxes and modes, because
        // typing into a field can switch a mode by itself.
        std::function<void(TMainForm&)> set;
        bool adds;
        // What the run should append after the designed entries, in order; empty when the list
        // must stay as it was.
        HistoryList added;
    } cases[] = {
        {"the same string at both ends is recorded once",
         [](TMainForm& f) {
             f.EditAddLeft->setText(u"表"_s);
             f.EditAddRight->setText(u"表"_s);
             f.cbAddLeft->setChecked(true);
             f.cbAddRight->setChecked(true);
         },
         true,
         {"\x95\x5c"}},
        {"head before end; a side switched off is not recorded",
         [](TMainForm& f) {
             f.EditAddLeft->setText(u"h"_s);
             f.EditAddRight->setText(u"e"_s);
             f.cbAddLeft->setChecked(true);
             f.cbAddRight->setChecked(false);
         },
         true,
         {"h"}},
        {"the string on top stays there",
         [](TMainForm& f) {
             // Already row 0 of the designed entries, so nothing is added and nothing changes
             // place.
             f.EditAddLeft->setText(u"|"_s);
             f.cbAddLeft->setChecked(true);
             f.cbAddRight->setChecked(false);
         },
         true,
         {}},
        {"a string deleted at the head, blanks at the end: the string only",
         [](TMainForm& f) {
             f.EditDelStringLeft->setText(u"<p>"_s);
             // Typing into the end field switches its string mode on; blanks are chosen afterwards.
             f.EditDelStringRight->setText(u"</p>"_s);
             f.cbDelLeft->setChecked(true);
             f.rbDelStringLeft->setChecked(true);
             f.cbDelRight->setChecked(true);
             f.rbDelSpaceRight->setChecked(true);
         },
         false,
         {"<p>"}},
        {"a count deleted records nothing, its string field neither",
         [](TMainForm& f) {
             f.EditDelStringLeft->setText(u"s"_s);
             // Both fields hold text, but the mode chosen below is the count, so neither "s" nor
             // "2" may be recorded.
             f.EditDelNumLeft->setText(u"2"_s);
             f.cbDelLeft->setChecked(true);
             f.rbDelNumLeft->setChecked(true);
             f.cbDelRight->setChecked(false);
         },
         false,
         {}},
    };
    writeBytes(tempPath(u"text.txt"_s), "x\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& f = makeForm(tempPath(u"text.txt"_s), false);
        // A fresh history for each case, made after the form so that the form gets this picker and
        // not the one from the previous case.
        auto& h = makeHistory();
        c.set(f);
        ui.answer(Answer::Yes);  // the confirmation
        if (c.adds)
            f.ActionDoAddsExecute(f.ActionDoAdds);
        else
            f.ActionDoDelsExecute(f.ActionDoDels);
        // The queued answer is gone only if the run really asked. Without this check, a case that
        // expects no recording would pass even if nothing had run.
        EXPECT_EQ(ui.pendingAnswers(), 0) << "the run was confirmed";
        HistoryList want = kDesigned;
        // New strings go to the end: "h" on top of the designed list gives "|", "<br>", "h".
        want.insert(want.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(h.entries(), want);
        for (const std::string& entry : c.added)
            EXPECT_TRUE(f.HistoryContains(entry));
    }
    EXPECT_FALSE(form->HistoryContains("\x95"));
    // One confirmation per case and no other box; the requests accumulate over the loop.
    EXPECT_EQ(boxTexts().size(), std::size(cases));
}

TEST_F(HistoryPicker, AStringCodePage932CannotHoldIsNeitherRunNorRecorded)
{
    writeBytes(tempPath(u"text.txt"_s), "x\r\n");
    auto& f = makeForm(tempPath(u"text.txt"_s), false);
    auto& h = makeHistory();
    f.EditAddLeft->setText(u"a"_s);
    // An emoji has no code in page 932. The string at the head is valid, yet it must not be
    // recorded either, so the check has to cover both sides before anything is changed.
    f.EditAddRight->setText(u"😀"_s);
    f.cbAddLeft->setChecked(true);
    f.cbAddRight->setChecked(true);
    f.ActionDoAddsExecute(f.ActionDoAdds);
    // No answer was queued and one box is expected: the run stops at this report and never gets to
    // its confirmation.
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.title, u"変換できない文字"_s);
    EXPECT_EQ(text(), "x\r\n");
    EXPECT_EQ(h.entries(), kDesigned);
}

// ---- The dialog -------------------------------------------------------------------------------

TEST_F(HistoryPicker, TheDialogAsDesigned)
{
    // No main window is needed: this test looks at the dialog by itself and never opens it from a
    // button.
    auto& h = makeHistory();
    EXPECT_TRUE(h.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(h.windowTitle(), u"履歴から入力"_s);
    EXPECT_EQ(h.PanelTop->toolTip(),
              u"履歴リストから、使いたい項目を選択して下さい。\n"
              u"中止する場合は、ESC, Ctrl+Q, 中止ボタンで閉じられます。"_s);
    h.show();
    // Sizes and positions are compared only once the window is exposed, when the layout has been
    // applied.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h));
    // The panel's 427 by 206 plus one pixel on each side.
    EXPECT_EQ(h.size(), QSize(429, 208));
    // The one-pixel black edge.
    EXPECT_EQ(h.MainPanel->geometry(), QRect(1, 1, 427, 206));
    EXPECT_EQ(h.palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_NE(h.MainPanel->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(h.PanelTop->height(), 20);
    EXPECT_EQ(h.SpeedButton1->size(), QSize(16, 16));
    EXPECT_EQ(h.SpeedButton1->text(), u"×"_s);
    // QRect::right() is the last pixel inside the rectangle, hence the extra 1: the button ends
    // three pixels short of the panel's edge.
    EXPECT_EQ(h.SpeedButton1->geometry().right(), h.PanelTop->width() - 1 - 3);
    EXPECT_EQ(h.PanelCtrl->width(), 51);
    EXPECT_EQ(h.PanelEdit->height(), 30);
    EXPECT_EQ(h.EditInput->geometry(), QRect(32, 5, 265, 20));
    EXPECT_EQ(h.PanelBtn->size(), QSize(121, 26));
    EXPECT_EQ(h.PanelBtn->geometry().right(), h.PanelEdit->width() - 1 - 2);
    // Rows of 12 pixels at least, high enough for the font's descenders.
    const int rowHeight = h.ListBox->visualRect(h.model()->index(0)).height();
    EXPECT_GE(rowHeight, 12);
    EXPECT_GE(rowHeight, QFontMetrics(h.ListBox->font()).height() + 2);

    const struct {
        QPushButton* button;
        QString caption;
        QString hint;
        QSize size;
    } buttons[] = {
        {h.BtnDelete, u"削除"_s, u"選択中の項目を履歴から削除します。"_s, {42, 22}},
        {h.BtnClear, u"全削除"_s, u"すべての履歴を削除します。"_s, {42, 22}},
        {h.BtnToUp, u"上へ"_s, u"選択中の項目を1つ上に上げます。"_s, {42, 20}},
        {h.BtnToBottom, u"下へ"_s, u"選択中の項目を1つ下に下げます。"_s, {42, 20}},
        {h.BtnInput, u"入力"_s, u"履歴から編集した文字列を代入します。 (Enter)"_s, {60, 24}},
        {h.BtnCancel, u"中止"_s, u"履歴からの入力をやめます。 (ESC)"_s, {60, 24}},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.button->objectName().toStdString());
        EXPECT_EQ(b.button->text(), b.caption);
        EXPECT_EQ(b.button->toolTip(), b.hint);
        EXPECT_EQ(b.button->size(), b.size);
    }
    EXPECT_FALSE(h.BtnInput->icon().isNull());
    EXPECT_FALSE(h.BtnCancel->icon().isNull());
    // The first two 2 pixels apart, then 10, the last two adjoining.
    EXPECT_EQ(h.BtnClear->y() - (h.BtnDelete->y() + 22), 2);
    // 22 is the height of the button above, so the difference is the bare gap.
    EXPECT_EQ(h.BtnToUp->y() - (h.BtnClear->y() + 22), 10);
    EXPECT_EQ(h.BtnToBottom->y(), h.BtnToUp->y() + 20);

    const struct {
        QAction* action;
        const char* name;
        QString caption;
        QString hint;
        QKeySequence key;
    } commands[] = {
        {h.ActionDeleteItem, "ActionDeleteItem", u"削除"_s, u"選択中の項目を履歴から削除します。"_s,
         QKeySequence(u"Ctrl+D"_s)},
        {h.ActionDeleteAll, "ActionDeleteAll", u"全削除"_s, u"すべての履歴を削除します。"_s,
         QKeySequence(u"Ctrl+Alt+D"_s)},
        {h.ActionCloseDialog, "ActionCloseDialog", {}, u"閉じる"_s, QKeySequence(u"Ctrl+Q"_s)},
        {h.ActionListToUp, "ActionListToUp", u"上へ"_s, u"選択中の項目を1つ上に上げます。"_s,
         QKeySequence(u"Ctrl+Up"_s)},
        {h.ActionListToBottom, "ActionListToBottom", u"下へ"_s, u"選択中の項目を1つ下に下げます。"_s,
         QKeySequence(u"Ctrl+Down"_s)},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.action->objectName(), QLatin1String(c.name));
        EXPECT_EQ(c.action->text(), c.caption);
        EXPECT_EQ(c.action->toolTip(), c.hint);
        EXPECT_EQ(c.action->shortcut(), c.key);
    }
    EXPECT_EQ(h.SpeedButton1->toolTip(), u"閉じる"_s);

    // Shown, the list has the focus: the pick's key is Enter.
    QStringList items;
    // Flattens the menu to one string, so that a wrong order, a missing separator or a changed
    // shortcut shows up in a single comparison.
    for (const QAction* a : h.PopupMenuHist->actions())
        items << (a->isSeparator() ? u"-"_s : a->objectName() + u" "_s + a->text() + u" "_s + a->shortcut().toString());
    EXPECT_EQ(items.join(u'|').toStdString(),
              QStringList({u"HistMenuSelect この項目を選択(&S) Enter"_s, u"-"_s, u"HistMenuUp 上へ Ctrl+Up"_s,
                           u"HistMenuDown 下へ Ctrl+Down"_s, u"-"_s, u"HistMenuDelete 削除 Ctrl+D"_s,
                           u"HistMenuClear 全削除 Ctrl+Alt+D"_s})
                  .join(u'|')
                  .toStdString());
    ASSERT_EQ(h.PopupMenuExit->actions().size(), 1);
    EXPECT_EQ(h.ExitMenuExit->text(), u"中止(&Q)"_s);
    EXPECT_EQ(h.ExitMenuExit->shortcut(), QKeySequence(u"Ctrl+Q"_s));
    h.hide();
}

TEST_F(HistoryPicker, TabGoesListEditLineButtonsThenTheSideBar)
{
    auto& h = makeBoth();
    openFrom(form->BtnHistory1, [&](THistoryForm&) {
        QStringList order{QApplication::focusWidget()->objectName()};
        // Eight presses give nine names with the starting one. The last is ListBox again, which
        // proves that the ring closes and has no further stop.
        for (int i = 0; i < 8; ++i) {
            press(Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        EXPECT_EQ(order, (QStringList{u"ListBox"_s, u"EditInput"_s, u"BtnInput"_s, u"BtnCancel"_s, u"BtnDelete"_s,
                                      u"BtnClear"_s, u"BtnToUp"_s, u"BtnToBottom"_s, u"ListBox"_s}));
        h.reject();
    });
}

TEST_F(HistoryPicker, AnEmptyHistoryIsReportedAndOpensNothing)
{
    auto& h = makeBoth({});
    form->EditAddLeft->setText(u"kept"_s);
    // False means that the click came back without the picker having been shown; the message box
    // took its place.
    EXPECT_FALSE(openFrom(form->BtnHistory1, [](THistoryForm&) {}));
    EXPECT_FALSE(h.isVisible());
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.text, u"履歴は1件もありません。"_s);
    EXPECT_EQ(ui.boxes()[0].request.title, u"履歴参照"_s);
    EXPECT_EQ(ui.boxes()[0].request.icon, BoxIcon::Information);
    EXPECT_EQ(ui.boxes()[0].request.buttons, BoxButtons::Ok);
    EXPECT_EQ(form->EditAddLeft->text(), u"kept"_s);
}

TEST_F(HistoryPicker, OpensUnderItsFieldAtLeast300Wide)
{
    makeBoth();
    // One width below the minimum, one exactly at it and one above: the picker should be 300, 300
    // and 450 wide.
    for (int width : {157, 300, 450}) {
        SCOPED_TRACE(width);
        form->EditAddLeft->setFixedWidth(width);
        form->EditDelStringRight->setFixedWidth(width);
        // Lets the layout take up the new widths before the field's position is measured.
        QApplication::processEvents();
        for (auto [button, field] : {std::pair{form->BtnHistory1, form->EditAddLeft},
                                     std::pair{form->BtnHistory4, form->EditDelStringRight}}) {
            // This field sits on the deletion page, which has to be in front before its button is
            // pressed and its global position means anything.
            if (field == form->EditDelStringRight) {
                form->PageControl->setCurrentWidget(form->TabSheetDels);
                QApplication::processEvents();
            }
            // The first point below the field at its left edge, where the picker's top left corner
            // belongs.
            const QPoint corner = field->mapToGlobal(QPoint(0, field->height()));
            EXPECT_TRUE(openFrom(button, [&](THistoryForm& h) {
                EXPECT_EQ(h.geometry(), QRect(corner, QSize(std::max(width, 300), 208)));
                h.reject();
            }));
        }
        // The next round begins with the button on the addition page.
        form->PageControl->setCurrentWidget(form->TabSheetAdds);
    }
}

TEST_F(HistoryPicker, OkPutsTheEditLineOrTheSelectedEntryIntoTheField)
{
    const struct {
        const char* name;
        // -1 leaves the list without a selection.
        int select;
        QString edit;
        QString want;
    } cases[] = {
        {"empty edit line, no selection: the field is emptied", -1, {}, {}},
        {"empty edit line, an entry selected: that entry", 1, {}, u"<br>"_s},
        {"text on the edit line wins over the selection", 1, u"typed"_s, u"typed"_s},
        {"text on the edit line, no selection", -1, u"typed"_s, u"typed"_s},
    };
    auto& h = makeBoth();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A known text, so that a field that is emptied differs from one that is left alone.
        form->EditAddRight->setText(u"before"_s);
        ASSERT_TRUE(openFrom(form->BtnHistory2, [&](THistoryForm&) {
            // The previous case left text or a selection behind; opening must have cleared both.
            EXPECT_EQ(h.EditInput->text(), QString());
            EXPECT_EQ(h.selectedIndex(), -1);
            if (c.select >= 0)
                setCurrentRow(h, c.select);
            h.EditInput->setText(c.edit);
            QTest::mouseClick(h.BtnInput, Qt::LeftButton);
        }));
        EXPECT_EQ(form->EditAddRight->text(), c.want);
    }
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ(h.entries(), kDesigned);
}

TEST_F(HistoryPicker, EachWayOfCancellingLeavesTheField)
{
    const struct {
        const char* name;
        std::function<void(THistoryForm&)> cancel;
    } ways[] = {
        {"Esc", [](THistoryForm&) { press(Qt::Key_Escape); }},
        {"Ctrl+Q", [](THistoryForm&) { press(Qt::Key_Q, Qt::ControlModifier); }},
        {"the × button", [](THistoryForm& h) { QTest::mouseClick(h.SpeedButton1, Qt::LeftButton); }},
        {"the menu item", [](THistoryForm& h) { h.ExitMenuExit->trigger(); }},
        {"中止", [](THistoryForm& h) { QTest::mouseClick(h.BtnCancel, Qt::LeftButton); }},
    };
    auto& h = makeBoth();
    for (const auto& w : ways) {
        SCOPED_TRACE(w.name);
        form->EditDelStringLeft->setText(u"before"_s);
        ASSERT_TRUE(openFrom(form->BtnHistory3, [&](THistoryForm&) {
            // An entry is selected and text is typed, so a dialog that ended with OK by mistake
            // would change the field and be noticed.
            setCurrentRow(h, 0);
            h.EditInput->setText(u"typed"_s);
            // The two key cases go to the focused widget, which shows that they also work from the
            // edit line.
            h.EditInput->setFocus();
            w.cancel(h);
            EXPECT_FALSE(h.isVisible());
        }));
        EXPECT_EQ(h.result(), QDialog::Rejected);
        EXPECT_EQ(form->EditDelStringLeft->text(), u"before"_s);
    }
    EXPECT_TRUE(ui.boxes().empty());
    // Ctrl+Q closed the picker, not the program.
    EXPECT_TRUE(form->isVisible());
}

TEST_F(HistoryPicker, DoubleClickedEntriesAreJoinedInTheOrderPicked)
{
    auto& h = makeBoth();
    ASSERT_TRUE(openFrom(form->BtnHistory1, [&](THistoryForm&) {
        doubleClick(0);
        EXPECT_EQ(h.EditInput->text(), u"|"_s);
        EXPECT_EQ(QApplication::focusWidget(), h.EditInput);
        // The picked text is selected, as it would be for typing over, but the next pick must
        // append to it and not replace it: "|" and then "<br>" give "|<br>".
        EXPECT_EQ(h.EditInput->selectedText(), u"|"_s);
        doubleClick(1);
        EXPECT_EQ(h.EditInput->text(), u"|<br>"_s);
        // Out of the list, Enter ends the dialog with OK.
        EXPECT_TRUE(h.BtnInput->isDefault());
        press(Qt::Key_Return);
    }));
    EXPECT_EQ(form->EditAddLeft->text(), u"|<br>"_s);
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(HistoryPicker, InTheListEnterAndSpacePickAndTheDefaultButtonFollowsTheFocus)
{
    auto& h = makeBoth({"a", "b", "c"});
    ASSERT_TRUE(openFrom(form->BtnHistory1, [&](THistoryForm&) {
        EXPECT_EQ(QApplication::focusWidget(), h.ListBox);
        EXPECT_FALSE(h.BtnInput->isDefault());
        // The shortcut depends on the focus. While the list has it, plain Enter belongs to the
        // pick; on the edit line Enter has to reach the default button, so the pick moves to
        // Ctrl+Enter.
        EXPECT_EQ(h.HistMenuSelect->shortcut(), QKeySequence(Qt::Key_Enter));

        // Right after opening nothing is selected: Enter asks for a choice.
        press(Qt::Key_Return);
        ASSERT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(ui.boxes()[0].request.text,
                  u"使いたい項目をクリックするか、もしくはカーソルキーで反転させて下さい。"_s);
        EXPECT_EQ(ui.boxes()[0].request.title, u"選択項目なし"_s);
        EXPECT_EQ(ui.boxes()[0].request.icon, BoxIcon::Information);
        EXPECT_TRUE(h.isVisible());
        EXPECT_EQ(h.EditInput->text(), QString());

        // The keys move the selection: End to the last entry even from none.
        press(Qt::Key_End);
        EXPECT_EQ(h.selectedIndex(), 2);
        press(Qt::Key_Up);
        EXPECT_EQ(h.selectedIndex(), 1);
        press(Qt::Key_Return);
        EXPECT_EQ(h.EditInput->text(), u"b"_s);
        EXPECT_TRUE(h.isVisible());
        EXPECT_TRUE(h.BtnInput->isDefault());
        EXPECT_EQ(h.HistMenuSelect->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Enter));
        EXPECT_EQ(h.HistMenuSelect->shortcut().toString(), u"Ctrl+Enter"_s);

        // Back in the list, the button must give up being the default again, or the next pick
        // would end the dialog.
        h.ListBox->setFocus();
        EXPECT_FALSE(h.BtnInput->isDefault());
        // The selection was still on b, so this moves it to c, and Space adds c to the edit line.
        press(Qt::Key_Down);
        press(Qt::Key_Space);
        EXPECT_EQ(h.EditInput->text(), u"bc"_s);
        // The menu item picks as well.
        h.HistMenuSelect->trigger();
        EXPECT_EQ(h.EditInput->text(), u"bcc"_s);
        // Pressed on the edit line, so it accepts the dialog where the earlier ones picked.
        press(Qt::Key_Return);
    }));
    EXPECT_EQ(form->EditAddLeft->text(), u"bcc"_s);
    EXPECT_EQ(ui.boxes().size(), 1u);
}

// The row number is kept if it still exists. Deleting row 1 of a, b, c leaves c at row 1; deleting
// row 2 leaves no row 2, so row 0 is selected.
TEST_F(HistoryPicker, DeletingSelectsTheFollowingEntryOrTheTop)
{
    const struct {
        const char* name;
        HistoryList before;
        int select;
        HistoryList after;
        int selected;
    } cases[] = {
        {"bottom of three: the top is selected", {"a", "b", "c"}, 2, {"a", "b"}, 0},
        {"middle: the one that followed", {"a", "b", "c"}, 1, {"a", "c"}, 1},
        {"top: the one that followed", {"a", "b", "c"}, 0, {"b", "c"}, 0},
        {"the only one: nothing left to select", {"a"}, 0, {}, -1},
    };
    auto& h = makeHistory();
    h.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h.setEntries(c.before);
        setCurrentRow(h, c.select);
        // Focus starts on the edit line, so the check after the deletion proves that the command
        // moves it to the list.
        h.EditInput->setFocus();
        h.ActionDeleteItem->trigger();
        EXPECT_EQ(h.entries(), c.after);
        EXPECT_EQ(h.selectedIndex(), c.selected);
        EXPECT_EQ(QApplication::focusWidget(), h.ListBox);
    }
    EXPECT_TRUE(ui.boxes().empty());

    // Nothing selected: asked to select first; an empty list: nothing at all.
    h.setEntries({"a"});
    // Setting the entries leaves no selection, so this one brings up the message. The second
    // trigger, on an empty list, adds no box, which is why exactly one is expected.
    h.ActionDeleteItem->trigger();
    h.setEntries({});
    h.ActionDeleteItem->trigger();
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.text, u"削除したい項目を先に選択して下さい。"_s);
    EXPECT_EQ(ui.boxes()[0].request.title, u"削除処理"_s);
    EXPECT_EQ(ui.boxes()[0].request.icon, BoxIcon::Information);
    h.hide();
}

TEST_F(HistoryPicker, DeleteAllAsksFirstAndLeavesTheFocusOnTheEditLine)
{
    auto& h = makeHistory();
    h.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h));
    // The focus starts in the list, so that finding it on the edit line afterwards is the
    // command's doing.
    h.ListBox->setFocus();
    setCurrentRow(h, 1);
    ui.answer(Answer::No);
    h.ActionDeleteAll->trigger();
    EXPECT_EQ(h.entries(), kDesigned);
    // The focus moves even though the answer was No.
    EXPECT_EQ(QApplication::focusWidget(), h.EditInput);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.text, u"すべての履歴を削除します。よろしいですか？"_s);
    EXPECT_EQ(ui.boxes()[0].request.title, u"全削除確認"_s);
    EXPECT_EQ(ui.boxes()[0].request.icon, BoxIcon::Question);
    EXPECT_EQ(ui.boxes()[0].request.buttons, BoxButtons::YesNo);
    EXPECT_EQ(ui.boxes()[0].request.defaultButton, Answer::No);

    ui.answer(Answer::Yes);
    h.ActionDeleteAll->trigger();
    EXPECT_EQ(h.entries(), HistoryList{});

    // An empty list: no question, the focus stays.
    h.ListBox->setFocus();
    h.ActionDeleteAll->trigger();
    // Two questions so far, one per answer; the third trigger found nothing to delete and did not
    // ask.
    EXPECT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(QApplication::focusWidget(), h.ListBox);
    h.hide();
}

// Qt's real message boxes, with the test's folder as the program's.
class RealBoxUi : public QtUi {
public:
    // Only the folder differs from QtUi, so the boxes and their modal loops are the ones the
    // program shows.
    explicit RealBoxUi(QString folder) : folder_(std::move(folder)) {}
    QString programFolder() const override { return folder_; }

private:
    QString folder_;
};

TEST_F(HistoryPicker, AfterDeleteAllFromTheListEnterOnTheEditLineEndsTheDialog)
{
    // The real box takes the picker's activation away and gives it back, which
    // a scripted answer does not: that is where the list's leaving got lost.
    RealBoxUi real(QFileInfo(historyPath()).absolutePath() + u"/"_s);
    const struct {
        const char* name;
        std::function<void(THistoryForm&)> ask;
        QMessageBox::StandardButton answer;
        HistoryList left;
    } cases[] = {
        {"Ctrl+Alt+D, No",
         [](THistoryForm&) { press(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier); },
         QMessageBox::No,
         {"a", "b"}},
        {"Ctrl+Alt+D, Yes",
         [](THistoryForm&) { press(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier); },
         QMessageBox::Yes,
         {}},
        {"the list menu, No", [](THistoryForm& h) { h.HistMenuClear->trigger(); }, QMessageBox::No, {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the picker, which refers to it, so that it is destroyed after it.
        HistoryModel list;
        THistoryForm h(real, list);
        h.setEntries({"a", "b"});
        h.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&h));
        ASSERT_EQ(QApplication::focusWidget(), h.ListBox);
        ASSERT_FALSE(h.BtnInput->isDefault());
        bool asked = false;
        // Queued before the command, because the real box blocks in its own loop until a button is
        // clicked. The timer fires inside that loop and clicks it.
        QTimer::singleShot(0, &h, [&] {
            QMessageBox* box = nullptr;
            // If no box turns up in time, the function gives up and `asked` stays false, which
            // fails the check below.
            if (!QTest::qWaitFor([&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); }))
                return;
            asked = box->text() == u"すべての履歴を削除します。よろしいですか？"_s;
            box->button(c.answer)->click();
        });
        c.ask(h);
        EXPECT_TRUE(asked);
        EXPECT_EQ(h.entries(), c.left);
        // The window system gives the picker its activation back (offscreen, only when asked).
        h.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&h));
        EXPECT_EQ(QApplication::focusWidget(), h.EditInput);
        EXPECT_TRUE(h.BtnInput->isDefault());
        h.EditInput->setText(u"typed"_s);
        press(Qt::Key_Return);
        EXPECT_FALSE(h.isVisible());
        EXPECT_EQ(h.result(), QDialog::Accepted);
        // Closes a picker that ignored the key, so that it does not stay open when the case ends.
        if (h.isVisible())
            h.reject();
    }
}

TEST_F(HistoryPicker, MovesSwapWithTheNeighbourOrSelectAnEnd)
{
    enum Move { Up, Down };
    const struct {
        const char* name;
        HistoryList before;
        int select;
        Move move;
        HistoryList after;
        // The row selected afterwards. For a, b, c with row 2 moved up, c changes places with b
        // and the selection goes with it to row 1.
        int selected;
    } cases[] = {
        {"up swaps, the selection follows", {"a", "b", "c"}, 2, Up, {"a", "c", "b"}, 1},
        {"down swaps, the selection follows", {"a", "b", "c"}, 0, Down, {"b", "a", "c"}, 1},
        {"the first up stays", {"a", "b", "c"}, 0, Up, {"a", "b", "c"}, 0},
        {"the last down stays", {"a", "b", "c"}, 2, Down, {"a", "b", "c"}, 2},
        {"up with nothing selected selects the first", {"a", "b", "c"}, -1, Up, {"a", "b", "c"}, 0},
        {"down with nothing selected selects the last", {"a", "b", "c"}, -1, Down, {"a", "b", "c"}, 2},
        {"up in an empty list", {}, -1, Up, {}, -1},
        {"down in an empty list", {}, -1, Down, {}, -1},
    };
    auto& h = makeHistory();
    h.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h.setEntries(c.before);
        if (c.select >= 0)
            setCurrentRow(h, c.select);
        // Unlike deleting, moving must leave the focus where it was; the check below depends on
        // this start.
        h.EditInput->setFocus();
        (c.move == Up ? h.ActionListToUp : h.ActionListToBottom)->trigger();
        EXPECT_EQ(h.entries(), c.after);
        EXPECT_EQ(h.selectedIndex(), c.selected);
        EXPECT_EQ(QApplication::focusWidget(), h.EditInput);
    }
    h.hide();
}

TEST_F(HistoryPicker, TheCommandsWorkByTheirKeysFromTheListAndTheEditLine)
{
    auto& h = makeBoth({"a", "b", "c", "d"});
    ASSERT_TRUE(openFrom(form->BtnHistory1, [&](THistoryForm&) {
        // The selection follows each step: a goes to row 1 and back to row 0, then is deleted,
        // which leaves b selected at row 0.
        setCurrentRow(h, 0);
        press(Qt::Key_Down, Qt::ControlModifier);
        EXPECT_EQ(h.entries(), (HistoryList{"b", "a", "c", "d"}));
        press(Qt::Key_Up, Qt::ControlModifier);
        EXPECT_EQ(h.entries(), (HistoryList{"a", "b", "c", "d"}));
        press(Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(h.entries(), (HistoryList{"b", "c", "d"}));
        h.EditInput->setFocus();
        // Without touching the list, the command still moves its selected entry: b changes places
        // with c, and Ctrl+D then removes b from row 1.
        press(Qt::Key_Down, Qt::ControlModifier);
        EXPECT_EQ(h.entries(), (HistoryList{"c", "b", "d"}));
        press(Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(h.entries(), (HistoryList{"c", "d"}));
        ui.answer(Answer::Yes);
        press(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(h.entries(), HistoryList{});
        press(Qt::Key_Escape);
    }));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.title, u"全削除確認"_s);
}

TEST_F(HistoryPicker, TheListMenuRunsTheCommands)
{
    auto& h = makeHistory();
    h.setEntries({"a", "b", "c"});
    h.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h));
    // b goes down to row 2, back to row 1 and is then deleted, each command acting on the
    // selection the previous one left.
    setCurrentRow(h, 1);
    h.HistMenuDown->trigger();
    EXPECT_EQ(h.entries(), (HistoryList{"a", "c", "b"}));
    h.HistMenuUp->trigger();
    EXPECT_EQ(h.entries(), (HistoryList{"a", "b", "c"}));
    h.HistMenuDelete->trigger();
    EXPECT_EQ(h.entries(), (HistoryList{"a", "c"}));
    ui.answer(Answer::Yes);
    h.HistMenuClear->trigger();
    EXPECT_EQ(h.entries(), HistoryList{});
    h.hide();
}

TEST_F(HistoryPicker, ChangesMadeBeforeCancellingStayAndReachTheFile)
{
    auto& h = makeBoth({"a", "b", "c"});
    form->EditAddLeft->setText(u"before"_s);
    ASSERT_TRUE(openFrom(form->BtnHistory1, [&](THistoryForm&) {
        // Deleting a leaves b, c. Row 1 is then c, and moving it up gives c, b, which the
        // cancelled dialog must not undo.
        setCurrentRow(h, 0);
        press(Qt::Key_D, Qt::ControlModifier);
        setCurrentRow(h, 1);
        press(Qt::Key_Up, Qt::ControlModifier);
        press(Qt::Key_Escape);
    }));
    EXPECT_EQ(form->EditAddLeft->text(), u"before"_s);
    EXPECT_EQ(h.entries(), (HistoryList{"c", "b"}));

    // The next showing starts afresh: empty edit line, nothing selected.
    ASSERT_TRUE(openFrom(form->BtnHistory1, [&](THistoryForm&) {
        EXPECT_EQ(h.EditInput->text(), QString());
        EXPECT_EQ(h.selectedIndex(), -1);
        EXPECT_EQ(QApplication::focusWidget(), h.ListBox);
        EXPECT_FALSE(h.BtnInput->isDefault());
        press(Qt::Key_Escape);
    }));
    // The history was made without reading and no file exists, so there is nothing to merge with
    // and the list is written as it stands.
    input->SaveHistory();
    EXPECT_EQ(readBytes(historyPath()), "c\r\nb\r\n");
}

TEST_F(HistoryPicker, OkChangesTheFieldAsTypingDoes)
{
    makeBoth();
    QStringList seen;
    // textChanged is also sent when the text is set by code, so it shows whether the field's
    // listeners hear of the pick.
    QObject::connect(form->EditAddLeft, &QLineEdit::textChanged, form.get(), [&](const QString& t) { seen << t; });
    ASSERT_TRUE(openFrom(form->BtnHistory1, [&](THistoryForm& h) {
        setCurrentRow(h, 1);
        QTest::mouseClick(h.BtnInput, Qt::LeftButton);
    }));
    // Exactly one change, carrying the final text: the field is set in a single step.
    EXPECT_EQ(seen, QStringList{u"<br>"_s});
}

}  // namespace
