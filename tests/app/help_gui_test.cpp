/*
 * The tests trigger the main form's actions and check what reaches the desktop, which message
 * boxes appear and how the about box behaves. Message boxes and opened addresses do not go to a
 * real screen or program: the fixture's ui records them in boxes() and opened(), and gives the
 * answer a test set beforehand. The about box is a real modal window, so its trigger returns only
 * after something closes it, and ModalScript does that from a timer. A script and its steps, like
 * an answer, must therefore be in place before the trigger. Records add up until clearRecords(),
 * so tests with several cases clear them between cases.
 */
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

#include "app/Icons.h"
#include "app/VerInfoUnit.h"
#include "support/MainFormFixture.h"
#include "support/TestFiles.h"

using namespace hemlet;
using namespace hemlet::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Drives the about boxes a command shows modally: each step runs on the next
// one, in order, and closes it. A modal window with no step for it is closed
// and reported, so a test fails instead of hanging.
class ModalScript {
public:
    // The timer has to run before the command is triggered: while the box is open the test body is
    // stuck inside trigger(), and only timer events delivered by the box's event loop can reach
    // it.
    ModalScript()
    {
        timer_.setInterval(5);
        // Capturing this is sound because the sender is a member: the connection ends when timer_
        // is destroyed, together with the script.
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    // Steps run inside a later trigger(), so whatever a step captures by reference must outlive
    // that call.
    void then(std::function<void(TVersionForm&)> step) { steps_.push_back(std::move(step)); }
    // Counts unexpected windows as well as those a step handled, so 0 means that no modal window
    // was seen at all.
    int shown() const { return shown_; }
    int stepsLeft() const { return int(steps_.size()); }

private:
    // Handles a window once, at the first tick that finds it active: it is remembered, counted,
    // then given to the next step or closed as unexpected.
    void poll()
    {
        QWidget* window = QApplication::activeModalWidget();
        // The timer may tick again while a step processes events or before a closed window is
        // gone. Without the comparison with last_, the same box would be counted twice and use up
        // the step meant for the next one.
        if (!window || window == last_)
            return;
        // Set before the step runs, so that a tick arriving during the step already finds the
        // window handled.
        last_ = window;
        ++shown_;
        auto* box = qobject_cast<TVersionForm*>(window);
        if (!box || steps_.empty()) {
            ADD_FAILURE() << "unexpected modal window: " << window->windowTitle().toStdString();
            // Closing lets the trigger() that is waiting for this window return, so the test goes
            // on to its own checks.
            window->close();
            return;
        }
        // The step is taken out of the queue before it runs, so the queue is already right for the
        // next box if events are processed meanwhile, and the function stays alive in a local.
        auto step = std::move(steps_.front());
        steps_.pop_front();
        step(*box);
        // Also catches a step that an ASSERT ended early, before it reached its closing click.
        if (box->isVisible()) {
            ADD_FAILURE() << "the step left the about box open";
            box->close();
        }
    }

    QTimer timer_;
    std::deque<std::function<void(TVersionForm&)>> steps_;
    // A QPointer turns null when the window is deleted, so a later box that happens to get the
    // same address still counts as new.
    QPointer<QWidget> last_;
    int shown_ = 0;
};

// Objects released with deleteLater() are destroyed when control returns to an event loop. A test
// body has none to return to, so the pending deletions are delivered here by hand.
void deleteReleasedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

const QString HelpQuestion = u"ヘルプファイルが見つかりません。\n\n代わりにバージョン情報ダイアログを表示しますか？"_s;

}  // namespace

// ---- Hand-off --------------------------------------------------------------

using HandOff = MainFormTest;

// The missing name is checked ahead of the modified flag: with both conditions true there is one
// box with only an OK button, nothing is opened, and the text stays modified.
TEST_F(HandOff, WithoutAFileNameOnlyTheNoticeAppearsEvenForModifiedText)
{
    auto& f = makeForm();
    type("unsaved");
    ASSERT_TRUE(f.modified());
    f.ActionThrowEditor->trigger();
    ASSERT_EQ(ui.boxes().size(), 1u);  // no save question
    const BoxRequest& box = ui.boxes().at(0).request;
    EXPECT_EQ(box.text, u"ファイル名が決まっていないうちは、実行できません。"_s);
    EXPECT_EQ(box.title, u"準備不足"_s);
    EXPECT_EQ(box.icon, BoxIcon::Information);
    EXPECT_EQ(box.buttons, BoxButtons::Ok);
    EXPECT_TRUE(ui.opened().empty());
    EXPECT_TRUE(f.modified());
}

TEST_F(HandOff, UnmodifiedTextHandsTheFileOverAsAFileUrlWithoutAQuestion)
{
    // Names a shell would read as commands, and a relative name.
    const QString names[] = {u"plain.txt"_s, u"a b;$(touch pwned)&`id`'q\"#%.txt"_s, u"日本語 名前.txt"_s};
    // Each name gets its own form, and the records are cleared at the end of the round, so that
    // the count of one opened address holds for every name.
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = tempPath(name);
        writeBytes(path, "line\r\n");
        makeForm(path, false);
        form->ActionThrowEditor->trigger();
        EXPECT_TRUE(ui.boxes().empty());
        ASSERT_EQ(ui.opened().size(), 1u);
        const QUrl url = ui.opened().at(0);
        EXPECT_TRUE(url.isLocalFile()) << url.toString().toStdString();
        // Taken as URL syntax, the # in the second name would start a fragment and the % an
        // escape, and the path would come back changed. Equality shows that the name was encoded
        // as a path.
        EXPECT_EQ(url.toLocalFile(), path);
        EXPECT_FALSE(QFileInfo::exists(tempPath(u"pwned"_s)));
        form.reset();
        ui.clearRecords();
    }

    writeBytes(tempPath(u"relative.txt"_s), "x");
    const QString cwd = QDir::currentPath();
    // The relative name leads to the file only while the temporary folder is current, so the form
    // is made between the two switches.
    QDir::setCurrent(dir.path());
    auto& f = makeForm(u"relative.txt"_s, false);
    QDir::setCurrent(cwd);
    ASSERT_EQ(f.EditOpeningFileName->text(), u"relative.txt"_s);
    // The name is resolved where the file was loaded from, whatever the current directory is now.
    QDir::setCurrent(dir.path());
    f.ActionThrowEditor->trigger();
    // Restored ahead of the assertion, because a failing ASSERT leaves the test at once and would
    // keep the process in the temporary folder.
    QDir::setCurrent(cwd);
    ASSERT_EQ(ui.opened().size(), 1u);
    EXPECT_EQ(ui.opened().at(0), QUrl::fromLocalFile(tempPath(u"relative.txt"_s)));
}

TEST_F(HandOff, ModifiedTextAsksFirstCancelHandsNothingNoHandsTheFileAsOnDisk)
{
    const QString path = tempPath(u"list.txt"_s);
    // Mixed with plain text is a two-byte character, and the comparisons are on raw bytes, so any
    // conversion of the text or the file would show.
    const std::string onDisk = "first\r\n\x82\xa0\r\n";
    writeBytes(path, onDisk);

    {
        SCOPED_TRACE("Cancel");
        auto& f = makeForm(path);
        type("edited ");
        // The question is asked and answered inside trigger(), so the answer has to be set first.
        ui.answer(Answer::Cancel);
        f.ActionThrowEditor->trigger();
        ASSERT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(ui.boxes().at(0).request.buttons, BoxButtons::YesNoCancel);
        EXPECT_TRUE(ui.opened().empty());
        EXPECT_TRUE(f.modified());
        EXPECT_EQ(text(), "edited " + onDisk);
        form->setModified(false);
        form.reset();
        ui.clearRecords();
    }
    {
        SCOPED_TRACE("No");
        auto& f = makeForm(path);
        type("edited ");
        // No goes on with the hand-over but skips saving: what is opened is the file without
        // "edited ", although the editor still shows it.
        ui.answer(Answer::No);
        f.ActionThrowEditor->trigger();
        ASSERT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(ui.boxes().at(0).request.buttons, BoxButtons::YesNoCancel);
        ASSERT_EQ(ui.opened().size(), 1u);
        EXPECT_EQ(ui.opened().at(0), QUrl::fromLocalFile(path));
        // The file keeps what was saved before; the editor keeps the edit.
        EXPECT_EQ(readBytes(path), onDisk);
        EXPECT_TRUE(f.modified());
        EXPECT_EQ(text(), "edited " + onDisk);
    }
}

// ---- Help ------------------------------------------------------------------

using Help = MainFormTest;

// The place outranks the file name. In the second case the program's folder has only
// hemlet-help.html while the other two have hemlet.chm, and the guide beside the program still
// wins. Inside one folder hemlet.chm comes before the guide, as the cases holding both show.
TEST_F(Help, TheFirstHelpFoundIsOpenedWhateverTheCurrentDirectory)
{
    // The program's folder, its installation's share/hemlet (found from bin/
    // wherever the installation was put) and the configured data folder.
    struct Case {
        const char* name;
        QStringList besideProgram;
        QStringList inInstallation;
        QStringList inDataFolder;
        QString want;  // "program/...", "installation/..." or "data/..."
    };
    const QStringList both = {u"hemlet.chm"_s, u"hemlet-help.html"_s};
    const QStringList chm = {u"hemlet.chm"_s}, guide = {u"hemlet-help.html"_s};
    // clang-format off
    const Case cases[] = {
        {"the program's help before all", both, chm, chm, u"program/hemlet.chm"_s},
        {"the guide beside the program before the installation", guide, chm, chm, u"program/hemlet-help.html"_s},
        {"the installation's help", {}, both, chm, u"installation/hemlet.chm"_s},
        {"the installation's guide before the configured folder", {}, guide, chm, u"installation/hemlet-help.html"_s},
        {"the configured folder's help", {}, {}, both, u"data/hemlet.chm"_s},
        {"the configured folder's guide", {}, {}, guide, u"data/hemlet-help.html"_s},
    };
    // clang-format on
    // A current directory holding both files must make no difference.
    QTemporaryDir elsewhere;
    writeBytes(elsewhere.filePath(u"hemlet.chm"_s), "x");
    writeBytes(elsewhere.filePath(u"hemlet-help.html"_s), "x");
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());

    // One form serves all cases, and the folders are set after it is made. The search must
    // therefore read them at each trigger and not keep an earlier result.
    auto& f = makeForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New folders in each round, removed at its end, so no help file from an earlier case can
        // be found in a later one.
        QTemporaryDir installation, data;
        // The program sits in bin so that the installation's help lies at ../share/hemlet from it,
        // inside a folder whose name differs on every run.
        const QString program = installation.filePath(u"bin"_s), share = installation.filePath(u"share/hemlet"_s);
        ASSERT_TRUE(QDir().mkpath(program) && QDir().mkpath(share));
        ui.setProgramFolder(program + u'/');
        f.HelpDataFolder = data.path() + u'/';
        for (const QString& name : c.besideProgram)
            writeBytes(program + u'/' + name, "help");
        for (const QString& name : c.inInstallation)
            writeBytes(share + u'/' + name, "help");
        for (const QString& name : c.inDataFolder)
            writeBytes(data.filePath(name), "help");
        // Splits at the first slash and puts the real folder in place of the word:
        // "installation/hemlet.chm" gives share + "/hemlet.chm", and a first part that is neither
        // program nor installation means the data folder.
        const qsizetype slash = c.want.indexOf(u'/');
        const QString where = c.want.left(slash), name = c.want.mid(slash + 1);
        const QString want = (where == u"program"_s        ? program
                              : where == u"installation"_s ? share
                                                           : data.path()) +
                             u'/' + name;
        // A script without steps stands guard: an about box shown here would be closed and
        // reported, where otherwise the trigger would wait for ever.
        ModalScript none;
        f.ActionOpenHelp->trigger();
        EXPECT_TRUE(ui.boxes().empty());
        EXPECT_EQ(none.shown(), 0);
        ASSERT_EQ(ui.opened().size(), 1u);
        // A plain path: no "bin/.." left in what the desktop is handed.
        EXPECT_EQ(ui.opened().at(0), QUrl::fromLocalFile(want));
        ui.clearRecords();
    }
    QDir::setCurrent(cwd);
}

// With no help in any of the searched places the command asks whether to show the about box
// instead. Yes shows it, No ends there, and neither opens anything.
TEST_F(Help, WithoutHelpTheQuestionOffersTheAboutBox)
{
    QTemporaryDir elsewhere;
    // The only real help file is in the current directory, so the question appearing at all shows
    // that this directory is not searched.
    writeBytes(elsewhere.filePath(u"hemlet.chm"_s), "x");
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    auto& f = makeForm();
    QTemporaryDir data;
    f.HelpDataFolder = data.path() + u'/';
    // A folder of that name is no help file.
    QDir(dir.path()).mkdir(u"hemlet.chm"_s);

    {
        SCOPED_TRACE("Yes");
        // Two kinds of dialog follow one trigger: the question goes to ui and takes the answer set
        // below, then the about box opens as a real window and is closed by the step.
        ModalScript script;
        QString title;
        script.then([&](TVersionForm& box) {
            // Copied out because the comparison comes after trigger(), when the box is already
            // closed.
            title = box.windowTitle();
            box.BtnClose->click();
        });
        ui.answer(Answer::Yes);
        f.ActionOpenHelp->trigger();
        ASSERT_EQ(ui.boxes().size(), 1u);
        const BoxRequest& box = ui.boxes().at(0).request;
        EXPECT_EQ(box.text, HelpQuestion);
        EXPECT_EQ(box.title, u"ファイル不足"_s);
        EXPECT_EQ(box.icon, BoxIcon::Warning);
        EXPECT_EQ(box.buttons, BoxButtons::YesNo);
        EXPECT_EQ(box.defaultButton, Answer::Yes);
        EXPECT_EQ(script.shown(), 1);
        EXPECT_EQ(title, u"バージョン情報"_s);
        EXPECT_TRUE(ui.opened().empty());
        ui.clearRecords();
    }
    {
        SCOPED_TRACE("No");
        ModalScript none;
        ui.answer(Answer::No);
        f.ActionOpenHelp->trigger();
        EXPECT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(none.shown(), 0);
        EXPECT_TRUE(ui.opened().empty());
    }
    QDir::setCurrent(cwd);
}

// ---- The desktop cannot open it --------------------------------------------

using DesktopRefuses = MainFormTest;

// All three ways of opening something must end in the same warning, which names the thing that
// failed: a file by its plain path, not as a file URL, and the mail address with its mailto:
// prefix.
TEST_F(DesktopRefuses, EveryHandOffSaysWhatCouldNotBeOpened)
{
    const QString path = tempPath(u"メモ.txt"_s);
    writeBytes(path, "line\r\n");
    QTemporaryDir program;
    writeBytes(program.filePath(u"hemlet-help.html"_s), "help");
    // The text is left unmodified, so no save question comes first and the warning is the only box
    // recorded.
    auto& f = makeForm(path, false);
    ui.setProgramFolder(program.path() + u'/');
    // A refused attempt is still recorded in opened(), so each case can check both that it was
    // tried once and that the failure was reported once.
    ui.refuseOpening();

    struct Case {
        const char* name;
        // A function and not an action, because the mail link can be clicked only while the about
        // box is open, which takes a script of its own.
        std::function<void()> trigger;
        QString shown;  // what the box names
    };
    // clang-format off
    const Case cases[] = {
        {"the edited file", [&] { f.ActionThrowEditor->trigger(); }, path},
        {"the help", [&] { f.ActionOpenHelp->trigger(); }, program.filePath(u"hemlet-help.html"_s)},
        {"the about box's mail link", [&] {
             ModalScript script;
             script.then([](TVersionForm& box) {
                 QTest::mouseClick(box.Label8, Qt::LeftButton);
                 box.BtnClose->click();
             });
             f.ActionVersionDialog->trigger();
         }, u"mailto:"_s + QStringLiteral(HEMLET_MAIL_ADDRESS)},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.trigger();
        ASSERT_EQ(ui.opened().size(), 1u);
        ASSERT_EQ(ui.boxes().size(), 1u);
        const BoxRequest& box = ui.boxes().at(0).request;
        EXPECT_EQ(box.text, u"次のファイルまたはアドレスを開けませんでした。\n\n"_s + c.shown +
                                u"\n\n開くソフトウェアがデスクトップに設定されていないか、起動できませんでした。"_s);
        EXPECT_EQ(box.title, u"起動失敗"_s);
        EXPECT_EQ(box.icon, BoxIcon::Warning);
        EXPECT_EQ(box.buttons, BoxButtons::Ok);
        ui.clearRecords();
    }

    // An opener that works says nothing.
    ui.refuseOpening(false);
    // The same form is used again, so this also shows that earlier failures are not remembered.
    f.ActionThrowEditor->trigger();
    EXPECT_EQ(ui.opened().size(), 1u);
    EXPECT_TRUE(ui.boxes().empty());
}

// ---- About box -------------------------------------------------------------

using AboutBox = MainFormTest;

TEST_F(AboutBox, ShowsTheProductTheRightsAndTheAddressesInAFixedCentredBox)
{
    auto& f = makeForm();
    ModalScript script;
    // The checks run inside the step because the box can be examined only while it is shown. An
    // ASSERT in here leaves the step and not the test; poll() then closes the box and the trigger
    // returns.
    script.then([&](TVersionForm& box) {
        EXPECT_EQ(box.windowTitle(), u"バージョン情報"_s);
        EXPECT_EQ(box.parent(), &f);
        EXPECT_EQ(box.size(), QSize(397, 223));
        // Equal minimum and maximum sizes are what keep the user from resizing the box.
        EXPECT_EQ(box.minimumSize(), box.maximumSize());
        const QPoint screenCentre = box.screen()->availableGeometry().center();
        // One pixel is allowed for halving odd sizes in whole numbers. The Manhattan length adds
        // both axes, so at most one of them may be off.
        EXPECT_LE((box.geometry().center() - screenCentre).manhattanLength(), 1);

        EXPECT_EQ(box.Label1->text(), u"Hemlet"_s);
        EXPECT_EQ(box.Label2->text(), u"Ver 1.00"_s);
        EXPECT_TRUE(box.Label3->text().contains(u"Hemlet developers"_s));
        EXPECT_TRUE(box.Label4->text().contains(u"Hemlet の開発者"_s));
        EXPECT_EQ(box.Label5->text(), QString());
        EXPECT_EQ(box.Label7->text(), u"作者ウェブサイト："_s);
        EXPECT_EQ(box.Label9->text(), u"作者メールアドレス："_s);
        // The addresses come from the build, so only their form is checked; the prefix accepts
        // both http and https.
        EXPECT_TRUE(QUrl(box.Label6->text()).scheme().startsWith(u"http"_s));
        EXPECT_TRUE(box.Label8->text().contains(u'@'));
        for (QLabel* link : {box.Label6, box.Label8}) {
            EXPECT_TRUE(link->font().underline());
            EXPECT_EQ(link->font().pixelSize(), 16);
            EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
            EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
        }
        EXPECT_EQ(box.BtnClose->text(), u"OK"_s);
        EXPECT_TRUE(box.BtnClose->isDefault());

        // The icon is set on showing.
        ASSERT_FALSE(box.Image1->pixmap().isNull());
        EXPECT_EQ(box.Image1->size(), QSize(32, 32));
        // In the top left corner.
        EXPECT_LE(box.Image1->x(), 12);
        EXPECT_LE(box.Image1->y(), 12);

        // Every control fits the fixed client area at its full height: nothing is
        // cut off, whatever addresses the build puts in.
        for (QWidget* w : box.findChildren<QWidget*>()) {
            SCOPED_TRACE(w->objectName().toStdString());
            // geometry() is relative to the parent widget, so this comparison relies on the
            // controls being direct children of the box.
            EXPECT_TRUE(box.rect().contains(w->geometry()));
            // A widget without a size hint of its own reports -1 and passes.
            EXPECT_GE(w->height(), w->minimumSizeHint().height());
            EXPECT_GE(w->width(), w->minimumSizeHint().width());
        }
        box.BtnClose->click();
    });
    f.ActionVersionDialog->trigger();
    // Without this count the test would pass if the box never opened, as none of the checks in the
    // step would have run.
    EXPECT_EQ(script.shown(), 1);
}

TEST_F(AboutBox, TheIconClickRetitlesTheBoxUntilItClosesAndEachShowingIsANewBox)
{
    auto& f = makeForm();
    ModalScript script;
    // These become null when the boxes are deleted, which is how the end of the test tells a
    // destroyed box from one merely hidden.
    QPointer<TVersionForm> first, second;
    script.then([&](TVersionForm& box) {
        first = &box;
        QTest::mouseClick(box.Image1, Qt::LeftButton);
        EXPECT_EQ(box.windowTitle(), u"ソラミーネ～（はぁと）"_s);
        QTest::mouseClick(box.BtnClose, Qt::LeftButton);
    });
    // The usual title is back here although the first box was retitled, so the change did not
    // outlive that box.
    script.then([&](TVersionForm& box) {
        second = &box;
        EXPECT_EQ(box.windowTitle(), u"バージョン情報"_s);
        // Enter presses the default button.
        QTest::keyClick(&box, Qt::Key_Return);
    });
    f.ActionVersionDialog->trigger();
    f.ActionVersionDialog->trigger();
    EXPECT_EQ(script.shown(), 2);
    EXPECT_EQ(script.stepsLeft(), 0);
    // Without this the deletions could still be pending and the pointers set, even though both
    // boxes are closed.
    deleteReleasedWindows();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    // The form is the parent of its about boxes, so any that were kept would pile up among its
    // children.
    EXPECT_TRUE(f.findChildren<TVersionForm*>().isEmpty());
}

TEST_F(AboutBox, EscapeLeavesItOpenTheFrameClosesIt)
{
    auto& f = makeForm();
    ModalScript script;
    script.then([&](TVersionForm& box) {
        // Escape would close an ordinary QDialog, so the box has to be kept open on purpose.
        QTest::keyClick(&box, Qt::Key_Escape);
        EXPECT_TRUE(box.isVisible());
        box.close();  // the frame's close button
    });
    f.ActionVersionDialog->trigger();
    EXPECT_EQ(script.shown(), 1);
}

TEST_F(AboutBox, TheLinksOpenTheAddressesShownWithTheBoxAsOwner)
{
    auto& f = makeForm();
    ModalScript script;
    QString web, mail;
    script.then([&](TVersionForm& box) {
        // Read from the labels because the build decides the addresses; what is opened must match
        // what the user sees.
        web = box.Label6->text();
        mail = box.Label8->text();
        QTest::mouseClick(box.Label6, Qt::LeftButton);
        QTest::mouseClick(box.Label8, Qt::LeftButton);
        // Labels that are no links open nothing.
        QTest::mouseClick(box.Label7, Qt::LeftButton);
        QTest::mouseClick(box.Label1, Qt::LeftButton);
        EXPECT_TRUE(box.isVisible());
        box.BtnClose->click();
    });
    f.ActionVersionDialog->trigger();
    // Four labels are clicked but only two addresses are opened, in the order of the clicks.
    ASSERT_EQ(ui.opened().size(), 2u);
    EXPECT_EQ(ui.opened().at(0), QUrl(web));
    EXPECT_EQ(ui.opened().at(1), QUrl(u"mailto:"_s + mail));
    EXPECT_EQ(ui.opened().at(1).scheme(), u"mailto"_s);
}

// The icon installed for the desktop is the program's own icon, drawn once more.
TEST(AboutBoxIcon, TheDesktopIconFileMatchesTheApplicationIcon)
{
    const QString svg = QStringLiteral(HEMLET_SOURCE_DIR "/data/hemlet.svg");
    for (int size : {32, 64}) {
        SCOPED_TRACE(size);
        QImageReader reader(svg);
        // Scaling is requested before reading so that the drawing is rendered at this size, not
        // enlarged or reduced afterwards.
        reader.setScaledSize(QSize(size, size));
        const QImage drawn = reader.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(drawn.isNull()) << "cannot read " << svg.toStdString() << ": "
                                     << reader.errorString().toStdString();
        const QImage own = applicationIcon().pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        // Must hold before the loop, which reads both images at the same coordinates.
        ASSERT_EQ(drawn.size(), own.size());
        long long difference = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QRgb a = drawn.pixel(x, y), b = own.pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                              std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
            }
        // Only antialiasing may differ: a missing stroke costs several times this.
        EXPECT_LT(double(difference) / (size * size * 4), 0.75);
    }
}
