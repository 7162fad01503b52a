// The file commands with scripted boxes and dialogs over real files.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/Application.h"
#include "common/core/file_journal.h"
#include "common/core/file_writer.h"
#include "support/FileSizeLimit.h"
#include "support/InterruptedWrite.h"
#include "support/MainFormFixture.h"
#include "support/StateFolder.h"
#include "support/TestFiles.h"
#include "support/Unprivileged.h"

using namespace hemlet;
using namespace hemlet::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The boxes' texts, compared word for word below: a message reworded in the window has to be
// reworded here too.
const QString kSaveQuestion = u"編集内容が保存されていません。保存しますか？"_s;
const QString kReadOnlyQuestion = u"ファイルは読み取り専用に設定されています。\n\nそれでも強制的に保存しますか？"_s;
const QString kRevertQuestion =
    u"編集を行う前（読み込み直後）の状態に戻しますか？\n\n※現在編集中の内容は失われます。"_s;
const QString kSaveNowQuestion = u"いますぐ名前を付けて保存しますか？"_s;
const QString kNothingBackedUp = u"何もバックアップされていません。起動直後ではありませんか？"_s;
// %1 stands for the path; the test fills it in with arg() before it compares.
const QString kChangedQuestion =
    u"ファイル %1 は、読み込んだ後でほかのプログラムによって変更されています。\n\n"
    u"上書きすると、その変更は失われます。それでも上書き保存しますか？"_s;

// The mask drops the file-type bits, so a result compares directly with an octal mode such as
// 0444u. Should stat fail, the failure is recorded and the zeroed struct gives 0.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 07777;
}

// ASSERT_EQ needs a function returning void and leaves just this helper: after a failed chmod the
// calling test still goes on to its next line.
void setMode(const QString& path, mode_t mode) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); }

// Drops URLs on a widget as the window system delivers them, then lets the
// window take the drop up. File managers offer the paths as text too, which a
// field would take for itself.
void drop(QWidget* target, const QList<QUrl>& urls)
{
    // The events hold a pointer to the data, not a copy, so it has to live until processEvents()
    // below has let the window finish with the drop.
    QMimeData data;
    data.setUrls(urls);
    QStringList names;
    for (const QUrl& url : urls)
        names << url.toString(QUrl::PreferLocalFile);
    data.setText(names.join(u'\n'));
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    // A drop is preceded by a drag entering the widget, with the same data, actions and button;
    // sendEvent delivers both at once, in this order.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    QApplication::processEvents();
}

}  // namespace

// Adds an edited document and a folder listing to the window fixture. The scripted answers and
// file choices in `ui` are given before the command that will ask for them, and its records of
// boxes and dialogs are read afterwards.
class FileCommands : public MainFormTest {
protected:
    // A window holding `loaded` from a.txt, then edited: "typed" in front.
    TMainForm& editedForm(const std::string& loaded = "old\r\n")
    {
        // The file must exist before the window is made, which loads it by path. The caret then
        // stands at the start, so "old\r\n" becomes "typedold\r\n" in the editor while a.txt keeps
        // "old\r\n". The reference returned is good until the form is reset or made anew.
        writeBytes(tempPath(u"a.txt"_s), loaded);
        auto& f = makeForm(tempPath(u"a.txt"_s));
        type("typed");
        EXPECT_TRUE(f.modified());
        return f;
    }
    // Hidden files are listed too, since a journal's name starts with a dot: a test that compares
    // this list also notices such leftovers. Sorting by name lets it compare with a fixed list.
    QStringList filesInDir() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
};

// Five ways to leave an edited document, crossed with three answers, make 15 rounds. A caller's
// `run` starts the command, and `wentOn` tells from the window's state whether the command was
// carried out or stopped at the question.
TEST_F(FileCommands, EveryCallerHonoursTheThreeAnswersOfTheSaveQuestion)
{
    // Shared by the two lambdas of "session end" through their reference captures: `run` stores
    // the verdict, `wentOn` reads it. The other callers leave their trace in the window itself.
    bool sessionMayEnd = false;
    struct Caller {
        const char* name;
        std::function<void(TMainForm&)> run;
        std::function<bool(TMainForm&)> wentOn;
    };
    // clang-format off
    const Caller callers[] = {
        {"New", [](TMainForm& f) { f.ActionNew->trigger(); },
         [this](TMainForm& f) { return text().empty() && f.EditOpeningFileName->text().isEmpty(); }},
        {"Open",
         [this](TMainForm& f) {
             // The choice is scripted before the trigger, because the command asks the save
             // question and shows the file dialog within that one call.
             ui.chooseFile(tempPath(u"b.txt"_s));
             f.ActionOpen->trigger();
         },
         [this](TMainForm&) { return text() == "bee\r\n"; }},
        {"drop", [this](TMainForm& f) { drop(f.MainEdit->viewport(), {QUrl::fromLocalFile(tempPath(u"b.txt"_s))}); },
         [this](TMainForm&) { return text() == "bee\r\n"; }},
        {"close", [](TMainForm& f) { f.close(); }, [](TMainForm& f) { return !f.isVisible(); }},
        {"session end", [&](TMainForm& f) { sessionMayEnd = mayEndSession(f, ui); },
         [&](TMainForm&) { return sessionMayEnd; }},
    };
    // clang-format on
    writeBytes(tempPath(u"b.txt"_s), "bee\r\n");
    for (const Caller& caller : callers) {
        for (const Answer answer : {Answer::Yes, Answer::No, Answer::Cancel}) {
            SCOPED_TRACE(std::string(caller.name) + " answered " + std::to_string(int(answer)));
            // Writes a.txt afresh and makes a new window, so a Yes that saved "typedold\r\n" in
            // the round before does not reach this one.
            auto& f = editedForm();
            // Without this the count of one box below would include boxes from earlier rounds.
            ui.clearRecords();
            ui.answer(answer);
            caller.run(f);

            ASSERT_EQ(ui.boxes().size(), 1u);
            const BoxRequest& box = ui.boxes()[0].request;
            EXPECT_EQ(box.text, kSaveQuestion);
            EXPECT_EQ(box.title, u"保存・破棄確認"_s);
            EXPECT_EQ(box.icon, BoxIcon::Question);
            EXPECT_EQ(box.buttons, BoxButtons::YesNoCancel);
            EXPECT_EQ(box.defaultButton, Answer::Yes);
            // Yes saves under the current name; only Cancel stops the caller.
            EXPECT_EQ(readBytes(tempPath(u"a.txt"_s)), answer == Answer::Yes ? "typedold\r\n" : "old\r\n");
            // Yes and No both let the command go on, Yes after saving; Cancel has to leave text,
            // name and modified state as they were, which the next block checks.
            EXPECT_EQ(caller.wentOn(f), answer != Answer::Cancel);
            if (answer == Answer::Cancel) {
                EXPECT_EQ(text(), "typedold\r\n");
                EXPECT_TRUE(f.modified());
                EXPECT_EQ(f.EditOpeningFileName->text(), tempPath(u"a.txt"_s));
            }
            // After Cancel the document is still modified; clearing the flag first means the
            // window is taken down with no change pending.
            f.setModified(false);
            form.reset();
        }
    }
}

// The chain is New, save question, Yes, and then a save dialog because the document has no name.
// Cancelling that dialog means nothing was saved, so New must not clear the text even though the
// answer was Yes. The second half takes the same chain through closing the window.
TEST_F(FileCommands, ACancelledSaveDialogInsideTheQuestionStopsTheCaller)
{
    auto& f = makeForm();
    type("unnamed");
    ui.answer(Answer::Yes);
    // An empty optional scripts a dialog the person cancels.
    ui.chooseFile(std::nullopt);
    f.ActionNew->trigger();
    EXPECT_EQ(text(), "unnamed");
    EXPECT_TRUE(f.modified());
    EXPECT_EQ(f.EditOpeningFileName->text(), QString());
    EXPECT_FALSE(f.SaveSucceeded);
    ASSERT_EQ(ui.fileDialogs().size(), 1u);

    ui.answer(Answer::Yes);
    ui.chooseFile(std::nullopt);
    f.close();
    EXPECT_TRUE(f.isVisible());
}

TEST_F(FileCommands, TheDialogsOfferTheSixFilters)
{
    // In each entry the last parentheses hold the patterns, separated by blanks; what stands
    // before them is the label, which may list the same patterns in its own way with commas and
    // semicolons.
    const QStringList filters = {
        u"テキストとHTML系ファイル (*.txt *.log *.html *.shtml *.htm *.xml *.js)"_s,
        u"テキストファイル(*.txt,*.log) (*.txt *.log)"_s,
        u"HTMLファイル(*.html,*.htm,*.shtml) (*.html *.shtml *.htm)"_s,
        u"XMLファイル(*.xml) (*.xml)"_s,
        u"スクリプトファイル(*.bat,*.wsh;*.pl;*.js;*.sh) (*.bat *.wsh *.pl *.js *.sh)"_s,
        u"すべてのファイル (*)"_s,
    };
    auto& f = makeForm();
    ui.chooseFile(std::nullopt);
    f.ActionOpen->trigger();
    ui.chooseFile(std::nullopt);
    // Called as a method, since triggering a disabled action does nothing.
    f.ActionSaveAsExecute(f.ActionSaveAs);  // disabled while the text is empty
    ASSERT_EQ(ui.fileDialogs().size(), 2u);

    const FileDialogRequest& open = ui.fileDialogs()[0];
    EXPECT_FALSE(open.save);
    EXPECT_EQ(open.title, u"読み込むファイルを選択して下さい"_s);
    EXPECT_EQ(open.filters, filters);
    // An index into the list above: the text and HTML filter comes first in the dialog.
    EXPECT_EQ(open.selectedFilter, 0);
    EXPECT_EQ(open.directory, QString());

    const FileDialogRequest& save = ui.fileDialogs()[1];
    EXPECT_TRUE(save.save);
    EXPECT_EQ(save.title, u"保存するファイル名を入力して下さい"_s);
    EXPECT_EQ(save.filters, filters);
    EXPECT_EQ(save.defaultSuffix, u"txt"_s);
    EXPECT_TRUE(save.confirmOverwrite);
    EXPECT_TRUE(ui.boxes().empty());
}

// The first Save goes through the dialog and must adopt the chosen path as the document's name.
// The second Save shows that it did: the count of dialogs stays at one and the same file is
// written again.
TEST_F(FileCommands, SaveWithoutANameAsksForOneAndKeepsIt)
{
    auto& f = makeForm();
    type("line one\r\nline two");
    const QString chosen = tempPath(u"chosen.txt"_s);
    ui.chooseFile(chosen);
    f.ActionSave->trigger();

    ASSERT_EQ(ui.fileDialogs().size(), 1u);
    EXPECT_TRUE(ui.fileDialogs()[0].save);
    EXPECT_EQ(ui.fileDialogs()[0].fileName, QString());
    EXPECT_EQ(readBytes(chosen), "line one\r\nline two");
    EXPECT_EQ(f.EditOpeningFileName->text(), chosen);
    EXPECT_FALSE(f.modified());
    EXPECT_TRUE(f.SaveSucceeded);
    EXPECT_EQ(f.BakcupEdit.view(), "");  // a save takes no backup

    // Now it has a name: Save writes there without a dialog.
    type("more ");
    f.ActionSave->trigger();
    EXPECT_EQ(ui.fileDialogs().size(), 1u);
    // The caret stayed at the end of the text through the first save, so "more " follows "line
    // two" directly.
    EXPECT_EQ(readBytes(chosen), "line one\r\nline twomore ");
}

// The path in the file-name field is split at its last slash into the dialog's folder and name.
// For "/list.txt" the folder is the root "/" and not an empty string, and a bare "list.txt" gives
// no folder at all.
TEST_F(FileCommands, SaveAsProposesTheNameAndFolderOfTheCurrentFile)
{
    const struct {
        QString current;
        QString folder;
        QString name;
    } cases[] = {
        {u"/data/list.txt"_s, u"/data"_s, u"list.txt"_s},
        {u"/list.txt"_s, u"/"_s, u"list.txt"_s},
        {u"list.txt"_s, QString(), u"list.txt"_s},
        {u"sub/dir/名前 の.txt"_s, u"sub/dir"_s, u"名前 の.txt"_s},
    };
    // The handler itself: with no text the command is disabled, as the caret status keeps it.
    auto& f = makeForm();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current.toStdString());
        f.EditOpeningFileName->setText(c.current);
        // Set to true beforehand so that the false checked below can come just from the cancelled
        // dialog and not from the round before.
        f.SaveSucceeded = true;
        ui.chooseFile(std::nullopt);
        f.ActionSaveAsExecute(f.ActionSaveAs);
        ASSERT_FALSE(ui.fileDialogs().empty());
        // A reference into the record of dialogs; it is read before the next round opens another
        // one.
        const FileDialogRequest& request = ui.fileDialogs().back();
        EXPECT_EQ(request.directory, c.folder);
        EXPECT_EQ(request.fileName, c.name);
        // Cancelled: nothing changes, and the save did not succeed.
        EXPECT_FALSE(f.SaveSucceeded);
        EXPECT_EQ(f.EditOpeningFileName->text(), c.current);
    }
    // Without a name the dialog starts where it last started, with no name.
    f.EditOpeningFileName->setText(u"/data/list.txt"_s);
    // The loop ended with the folder "sub/dir", so this cancelled dialog is what makes "/data" the
    // last starting folder. New then takes the name away, and the next dialog must still start in
    // "/data": a cancelled dialog counts as well.
    ui.chooseFile(std::nullopt);
    f.ActionSaveAsExecute(f.ActionSaveAs);
    f.ActionNew->trigger();
    ui.chooseFile(std::nullopt);
    f.ActionSaveAsExecute(f.ActionSaveAs);
    EXPECT_EQ(ui.fileDialogs().back().directory, u"/data"_s);
    EXPECT_EQ(ui.fileDialogs().back().fileName, QString());
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(FileCommands, ReadOnlyFileAnsweredNoWritesNothing)
{
    auto& f = editedForm();
    const QString path = tempPath(u"a.txt"_s);
    // After editedForm(), which has to write the file and load it first; the bit is thus set on a
    // file that is already open in the window.
    setMode(path, 0444);
    ui.answer(Answer::Yes);  // save?
    ui.answer(Answer::No);   // even though read-only?
    f.ActionNew->trigger();

    // The save question comes first and the read-only question second. No to the second makes the
    // save fail, and a failed save stops New just as Cancel would.
    ASSERT_EQ(ui.boxes().size(), 2u);
    const BoxRequest& box = ui.boxes()[1].request;
    EXPECT_EQ(box.text, kReadOnlyQuestion);
    EXPECT_EQ(box.title, u"読み取り専用ファイル"_s);
    EXPECT_EQ(box.icon, BoxIcon::Question);
    EXPECT_EQ(box.buttons, BoxButtons::YesNo);
    EXPECT_EQ(box.defaultButton, Answer::No);
    // New did not clear; nothing was written or changed.
    EXPECT_EQ(text(), "typedold\r\n");
    EXPECT_TRUE(f.modified());
    EXPECT_EQ(f.EditOpeningFileName->text(), path);
    EXPECT_FALSE(f.SaveSucceeded);
    EXPECT_EQ(readBytes(path), "old\r\n");
    EXPECT_EQ(modeOf(path), 0444u);
}

TEST_F(FileCommands, ReadOnlyFileAnsweredYesIsWrittenAndStaysReadOnly)
{
    // Unprivileged, and in a folder that takes no new file: the write must
    // really get through the cleared bit.
    if (!runningUnprivileged())
        return expectUnprivilegedRerunPasses();
    // From here on the test runs without privileges. Root may write a file whatever its permission
    // bits say, so the same steps run as root would prove nothing.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"locked"_s));
    const QString path = tempPath(u"locked/a.txt"_s);
    writeBytes(path, "old\r\n");
    // The owner may read, the group may read and write, others may read. The owner's missing write
    // bit brings up the question, and the unusual mix shows that the save puts back the very mode
    // it found: a plain 0444 afterwards would fail the check below.
    setMode(path, 0464);
    // Locked after the file is in it, since a folder without its write bit takes no new entries. A
    // save that writes a new file and renames it over the old one cannot work here.
    setMode(tempPath(u"locked"_s), 0555);
    auto& f = makeForm(path);
    type("typed");
    ui.answer(Answer::Yes);
    f.ActionSave->trigger();
    // Unlocked before the checks, because an ASSERT that fails leaves the test at once and a
    // locked folder cannot be emptied.
    setMode(tempPath(u"locked"_s), 0755);

    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.text, kReadOnlyQuestion);
    EXPECT_EQ(readBytes(path), "typedold\r\n");
    EXPECT_EQ(modeOf(path), 0464u);  // the permissions read before, exactly
    EXPECT_FALSE(f.modified());
    EXPECT_TRUE(f.SaveSucceeded);
}

// Runs in two halves. The privileged one prepares a file it owns, hands the path over in the
// environment and starts the test again without privileges; that second run finds the variable and
// does the saving. chmod by anyone but the owner or root fails, which is the case wanted.
TEST_F(FileCommands, AReadOnlyBitThatCannotBeClearedStopsTheSave)
{
    // A read-only file of another user: only its owner may change its permissions.
    static const char* const kVariable = "HEMLET_TEST_FOREIGN_FILE";
    if (!runningUnprivileged()) {
        // A writable array, because mkdtemp puts the name it made in place of the six X's.
        char folder[] = "/tmp/hemlet-foreign-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        // mkdtemp makes the folder with mode 0700; the unprivileged user needs the search bit to
        // reach the file in it.
        ASSERT_EQ(::chmod(folder, 0755), 0);
        const QString path = QString::fromLocal8Bit(folder) + u"/theirs.txt"_s;
        writeBytes(path, "theirs\r\n");
        setMode(path, 0444);
        ::setenv(kVariable, QFile::encodeName(path).constData(), 1);
        expectUnprivilegedRerunPasses();
        ::unsetenv(kVariable);
        runCommand(std::string("rm -rf ") + folder);
        return;
    }
    // Started without privileges from the outset, the test has no foreign file to work on and is
    // skipped rather than failed.
    const char* foreign = std::getenv(kVariable);
    if (!foreign)
        GTEST_SKIP() << "needs a file prepared by root";
    const QString path = QFile::decodeName(foreign);
    auto& f = makeForm(path);
    type("mine");
    ui.answer(Answer::Yes);
    f.ActionSave->trigger();

    // The read-only question, answered Yes, and then the warning: the save ends when the
    // permissions cannot be changed, before a byte of the file is touched.
    ASSERT_EQ(ui.boxes().size(), 2u);
    const BoxRequest& box = ui.boxes()[1].request;
    EXPECT_EQ(box.text,
              u"読み取り属性を解除できませんでした。\n\n"
              u"保存先がCD-ROMなどの書き込み不可能メディアでないか確認して下さい。\n"
              u"FDの場合は、メディアが書き込み不可に設定されていないか確認して下さい。"_s);
    EXPECT_EQ(box.title, u"属性解除失敗"_s);
    EXPECT_EQ(box.icon, BoxIcon::Warning);
    EXPECT_EQ(box.buttons, BoxButtons::Ok);
    EXPECT_FALSE(f.SaveSucceeded);
    EXPECT_TRUE(f.modified());
    EXPECT_EQ(readBytes(path), "theirs\r\n");
}

TEST_F(FileCommands, AFailingWriteShowsTheErrorAndChangesNothing)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"gone"_s));
    const QString path = tempPath(u"gone/a.txt"_s);
    writeBytes(path, "old\r\n");
    auto& f = makeForm(path);
    type("typed");
    // The folder goes after the load, so the document has a valid path at first and the save later
    // finds no place to write.
    ASSERT_TRUE(QDir(tempPath(u"gone"_s)).removeRecursively());
    const QString error = u"ファイル %1 を作成できません."_s.arg(path);

    f.SaveSucceeded = true;  // the error path leaves it as it was
    f.ActionSave->trigger();
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.text, error);
    EXPECT_EQ(ui.boxes()[0].request.icon, BoxIcon::Error);
    EXPECT_TRUE(f.SaveSucceeded);
    // What tells that nothing was saved is the modified state, which the failed write leaves set;
    // the document keeps its name too, so the save can be tried again.
    EXPECT_TRUE(f.modified());
    EXPECT_EQ(f.EditOpeningFileName->text(), path);

    // Inside the save question the error stops the caller too: New keeps the
    // text, and the close button leaves the window open.
    ui.clearRecords();
    ui.answer(Answer::Yes);
    f.ActionNew->trigger();
    ui.answer(Answer::Yes);
    f.close();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(text(), "typedold\r\n");
    // Third round of the same pair of boxes, this time for the end of the session, which the
    // failed save must hold up as well.
    ui.answer(Answer::Yes);
    EXPECT_FALSE(mayEndSession(f, ui));
    // New, close and session end each showed the question and then the error: the questions are at
    // 0, 2 and 4, the errors at 1, 3 and 5.
    ASSERT_EQ(ui.boxes().size(), 6u);
    for (int i : {1, 3, 5})
        EXPECT_EQ(ui.boxes()[std::size_t(i)].request.text, error);
}

// Both rounds do the same save; with the read-only bit set, the save has cleared that bit by the
// time the write fails and must set it again on the failure path.
TEST_F(FileCommands, ASaveThatRunsOutOfRoomKeepsTheOldFileAndItsReadOnlyBit)
{
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        auto& f = editedForm("the old text\r\n");
        const QString path = tempPath(u"a.txt"_s);
        if (readOnly)
            setMode(path, 0444);
        const mode_t mode = modeOf(path);
        // 64 KB of text against a limit of 4096 bytes: the write is well under way when it fails.
        type(std::string(64 * 1024, 'x'));
        ui.clearRecords();
        if (readOnly)
            ui.answer(Answer::Yes);
        {
            // In a block of its own, so that the limit covers the save and not the reading and
            // writing the test does afterwards.
            FileSizeLimit limit(4096);
            f.ActionSave->trigger();
        }
        ASSERT_EQ(ui.boxes().size(), readOnly ? 2u : 1u);
        EXPECT_EQ(ui.boxes().back().request.text, u"ファイル %1 を作成できません."_s.arg(path));
        EXPECT_EQ(readBytes(path), "the old text\r\n");
        EXPECT_EQ(modeOf(path), mode);  // read-only again after the failure
        // The part already written must be gone as well, under whatever name it was kept.
        EXPECT_EQ(filesInDir(), QStringList{u"a.txt"_s});
        EXPECT_TRUE(f.modified());
        f.setModified(false);
        form.reset();
        setMode(path, 0644);
    }
}

// The old bytes of a file rewritten in place live in a journal until the new
// ones are whole; where they cannot be put back, the box says where they are,
// and the next opening of the file puts them back.
TEST_F(FileCommands, ASaveWhoseOldBytesCannotBePutBackNamesTheirJournal)
{
    auto& f = editedForm("the old text\r\n");
    const QString path = tempPath(u"a.txt"_s);
    // A second name makes the save rewrite the file in place.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(tempPath(u"b.txt"_s)).constData()), 0);
    // A step for which the hook returns an error number fails with that error; 0 lets it proceed.
    // Failing Piece breaks the writing of the new bytes, and failing Restored breaks the attempt
    // to put the old ones back, so the journal is all that still has them.
    files::setStepHookForTesting([](files::WriteStep step) {
        return step == files::WriteStep::Piece || step == files::WriteStep::Restored ? EIO : 0;
    });
    f.ActionSave->trigger();
    // The hook stays in force until it is taken away; it has to be gone before the load below,
    // which must succeed in putting the old bytes back.
    files::setStepHookForTesting(nullptr);

    // The Hidden filter is needed because the name starts with a dot.
    const QStringList journals = QDir(dir.path()).entryList({u".*.hemlet-journal"_s}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(journals.size(), 1);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.text,
              u"ファイル %1 を作成できません。元の内容は %2 に残っていて、次に開くときに戻ります."_s.arg(
                  path, tempPath(journals[0])));
    EXPECT_TRUE(f.modified());

    // The changes are given up here, so that the single box expected below is the one about the
    // interrupted write.
    f.setModified(false);
    ui.clearRecords();
    // Opened by its other name on purpose: both names belong to one file, so the journal left by
    // the save to a.txt has to be found from b.txt too. The message speaks of the name that was
    // opened.
    f.LoadDocument(tempPath(u"b.txt"_s));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.text,
              u"ファイル %1 への前回の書き込みが途中で中断されていたため、書き込む前の内容に戻しました。"_s.arg(
                  tempPath(u"b.txt"_s)));
    EXPECT_EQ(ui.boxes()[0].request.title, u"中断された書き込み"_s);
    EXPECT_EQ(ui.boxes()[0].request.icon, BoxIcon::Information);
    EXPECT_EQ(text(), "the old text\r\n");
    // The journal is removed once the old bytes are back; the two names of the file remain.
    EXPECT_EQ(filesInDir(), (QStringList{u"a.txt"_s, u"b.txt"_s}));
}

// Another program changed the file since it was loaded: a save asks before
// that change is lost, No (the default) writing nothing. A file merely
// touched, or replaced with the same bytes, or deleted, is saved at once.
TEST_F(FileCommands, ASaveAsksFirstWhenAnotherProgramChangedTheFile)
{
    const QString path = tempPath(u"a.txt"_s), other = tempPath(u"other.txt"_s);
    const std::string native = QFile::encodeName(path).toStdString();
    // `meanwhile` is what happens to the file between load and save. "OLD\r\n" has the same five
    // bytes in length as "old\r\n", so a comparison of sizes would miss it, while the touched file
    // has a new time and the old bytes, so a comparison of times alone would ask for nothing.
    const struct {
        const char* name;
        std::function<void()> meanwhile;
        std::optional<QString> saveAs;  // Save As onto this path instead of Save
        bool asks;
    } cases[] = {
        {"rewritten", [&] { writeBytes(path, "another program's text\r\n"); }, std::nullopt, true},
        {"rewritten in place, as long as before", [&] { writeBytes(path, "OLD\r\n"); }, std::nullopt, true},
        {"rewritten, then Save As onto the same file", [&] { writeBytes(path, "another program's text\r\n"); }, path,
         true},
        {"rewritten, then Save As onto another file", [&] { writeBytes(path, "another program's text\r\n"); }, other,
         false},
        {"touched only",
         [&] {
             // An hour ahead, so that the new time differs from the loaded one however coarse the
             // file system's clock is.
             std::filesystem::last_write_time(native,
                                              std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
         },
         std::nullopt, false},
        {"replaced with the same bytes",
         [&] {
             std::filesystem::remove(native);
             writeBytes(path, "old\r\n");
         },
         std::nullopt, false},
        {"deleted: saved anew", [&] { std::filesystem::remove(native); }, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clearRecords();
        // An earlier round may have saved there; the Save As case is to meet a path with no file.
        QFile::remove(other);
        auto& f = editedForm("old\r\n");
        c.meanwhile();
        // What the other program left, to be compared after the refused save. A deleted file has
        // nothing to read.
        const std::string before = QFile::exists(path) ? readBytes(path) : std::string();
        if (c.saveAs) {
            ui.chooseFile(*c.saveAs);
            f.ActionSaveAs->trigger();
        } else {
            f.ActionSave->trigger();
        }
        // The one path whose contents tell whether the save went through.
        const QString written = c.saveAs.value_or(path);
        if (!c.asks) {
            EXPECT_TRUE(ui.boxes().empty());
            EXPECT_EQ(readBytes(written), "typedold\r\n");
            EXPECT_TRUE(f.SaveSucceeded);
            continue;
        }
        // No answer was scripted for this box, and the outcome checked below is that of its
        // default, No: the other program's bytes stay and the document stays modified.
        ASSERT_EQ(ui.boxes().size(), 1u);
        const BoxRequest& box = ui.boxes()[0].request;
        EXPECT_EQ(box.text, kChangedQuestion.arg(path));
        EXPECT_EQ(box.title, u"変更されたファイル"_s);
        EXPECT_EQ(box.icon, BoxIcon::Warning);
        EXPECT_EQ(box.buttons, BoxButtons::YesNo);
        EXPECT_EQ(box.defaultButton, Answer::No);
        EXPECT_EQ(readBytes(path), before);
        EXPECT_FALSE(f.SaveSucceeded);
        EXPECT_TRUE(f.modified());
        // Yes overwrites; then the file is as saved, and the next save asks nothing.
        ui.clearRecords();
        ui.answer(Answer::Yes);
        // A plain Save also for the Save As case: that one chose the document's own path, so the
        // same question applies.
        f.ActionSave->trigger();
        EXPECT_EQ(readBytes(path), "typedold\r\n");
        EXPECT_TRUE(f.SaveSucceeded);
        type("more ");
        f.ActionSave->trigger();
        // Still the one box from the overwriting save. Had the save not taken note of what it
        // wrote, its own bytes would now look like another program's change.
        EXPECT_EQ(ui.boxes().size(), 1u);
        // The caret has stood behind "typed" all along, so "more " goes between it and "old".
        EXPECT_EQ(readBytes(path), "typedmore old\r\n");
    }
}

// Coming back to the window, the person learns of an outside change in the
// status bar's notices, without a box.
TEST_F(FileCommands, BackInTheWindowAnOutsideChangeShowsInTheStatusBar)
{
    const QString path = tempPath(u"a.txt"_s);
    writeBytes(path, "old\r\n");
    auto& f = makeForm(path);
    // Plays the return to the window by sending the activation event directly; it is handled
    // before sendEvent returns, so the notice can be read at once.
    const auto activate = [&] {
        QEvent event(QEvent::WindowActivate);
        QApplication::sendEvent(&f, &event);
        return f.StatusPanels[2]->text();
    };
    // An untouched file gives an empty notice, which makes the texts further down the result of
    // the changes made in between.
    EXPECT_EQ(activate(), QString());
    writeBytes(path, "another program's text\r\n");
    EXPECT_EQ(activate(), u"ほかのプログラムで変更されています"_s);
    EXPECT_EQ(f.StatusPanels[2]->toolTip(),
              u"ファイル %1 は、読み込んだ後でほかのプログラムによって変更されています。"
              u"上書き保存すると、その変更は失われます。"_s.arg(path));
    QFile::remove(path);
    EXPECT_EQ(activate(), u"ファイルが削除されています"_s);
    // Saved, the file is the window's again.
    type("x");
    // The save creates the file again without asking, since a deleted file holds no change that
    // could be lost.
    f.ActionSave->trigger();
    EXPECT_EQ(activate(), QString());
    EXPECT_TRUE(ui.boxes().empty());
}

// A rewrite cut short (by a kill, or a power cut) is rolled back from its
// journal whichever way the file comes in, and the person is told.
TEST_F(FileCommands, AnInterruptedWriteIsRolledBackAtTheCommandLineAndAtOpen)
{
    const StateFolder state;
    const QString path = tempPath(u"a.txt"_s);
    const std::string native = QFile::encodeName(path).toStdString();
    const QString rolledBack =
        u"ファイル %1 への前回の書き込みが途中で中断されていたため、書き込む前の内容に戻しました。"_s.arg(path);
    for (const bool commandLine : {true, false}) {
        SCOPED_TRACE(commandLine ? "command line" : "open");
        ui.clearRecords();
        // Both names are removed first: link() fails when the second name exists, and the rounds
        // share the folder.
        QFile::remove(path);
        QFile::remove(tempPath(u"b.txt"_s));
        writeBytes(path, "the old text\r\n");
        // With a second name the file is rewritten where it is, which is the way of writing that
        // needs a journal.
        ASSERT_EQ(::link(native.c_str(), QFile::encodeName(tempPath(u"b.txt"_s)).constData()), 0);
        ASSERT_TRUE(killMidRewrite(native, "NEW", " TEXT"));
        if (commandLine) {
            makeForm(path);
        } else {
            auto& f = makeForm();
            ui.chooseFile(path);
            f.ActionOpen->trigger();
        }
        ASSERT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(ui.boxes()[0].request.text, rolledBack);
        EXPECT_EQ(text(), "the old text\r\n");
        EXPECT_EQ(readBytes(path), "the old text\r\n");
        // The rollback takes the journal away, and both names are still there: the old bytes went
        // back into the same file.
        EXPECT_EQ(filesInDir(), (QStringList{u"a.txt"_s, u"b.txt"_s}));
    }
}

TEST_F(FileCommands, AFileAnotherProgramIsRewritingIsNotOpened)
{
    const QString path = tempPath(u"a.txt"_s);
    writeBytes(path, "half rewritten\r\n");
    struct stat st {};
    // The journal's name is worked out from the path and the file's stat data, so the file must
    // exist before the name can be asked for.
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The journal as a living writer holds it.
    const std::string journal = files::journalBeside(QFile::encodeName(path).toStdString(), st);
    const int living = ::open(journal.c_str(), O_RDWR | O_CREAT, 0600);
    // An flock belongs to the opened file and not to the process. The window opens the journal for
    // itself and therefore meets this lock, although both sides run in one process; the lock lasts
    // until `living` is closed after the command.
    ASSERT_EQ(::flock(living, LOCK_EX), 0);
    auto& f = makeForm();
    ui.chooseFile(path);
    f.ActionOpen->trigger();
    ::close(living);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.text,
              u"ファイル %1 は、ほかのプログラムが書き換えている最中のため開けません。\n\n"
              u"書き換えが終わってから、もう一度開いて下さい。"_s.arg(path));
    EXPECT_EQ(ui.boxes()[0].request.icon, BoxIcon::Warning);
    // The refused file leaves no trace: no text and no path, so a later save cannot land on it.
    EXPECT_EQ(text(), "");
    EXPECT_EQ(f.documentPath(), "");
}

// The desktop says a full disk is full, in the words hemlet-batch uses.
TEST_F(FileCommands, ASaveOntoAFullDiskSaysSo)
{
    auto& f = editedForm("the old text\r\n");
    const QString path = tempPath(u"a.txt"_s);
    // The write itself reports that no space is left, and the hook returns 0 for the other steps,
    // so the old contents can be kept. The cause then appears in parentheses in the usual message.
    files::setStepHookForTesting([](files::WriteStep step) { return step == files::WriteStep::Piece ? ENOSPC : 0; });
    f.ActionSave->trigger();
    files::setStepHookForTesting(nullptr);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.text, u"ファイル %1 を作成できません（空き領域が足りません）."_s.arg(path));
    EXPECT_EQ(readBytes(path), "the old text\r\n");
    EXPECT_EQ(filesInDir(), QStringList{u"a.txt"_s});
}

TEST_F(FileCommands, TextTheFileCannotHoldIsNotWritten)
{
    auto& f = editedForm();
    const QString path = tempPath(u"a.txt"_s);
    setMode(path, 0444);  // refused before the read-only question
    // Line 2, after "c" and a full-width "あ": the emoji is the third character.
    const char utf8[] = "\r\nc\xE3\x81\x82\xF0\x9F\x98\x80!";
    f.MainEdit->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    f.MainEdit->SendScintilla(QsciScintillaBase::SCI_REPLACESEL, utf8);
    // Taken before the save, to show that a refused conversion leaves the editor's text alone.
    const std::string before(f.MainEdit->utf8());

    f.ActionSave->trigger();
    // Had the read-only question come first there would be two boxes here.
    ASSERT_EQ(ui.boxes().size(), 1u);
    const BoxRequest& box = ui.boxes()[0].request;
    EXPECT_EQ(box.text,
              u"3行目の3文字目にある文字「😀」(U+1F600) は、シフトJISのファイルに書き込めません。\n\n"
              u"この文字を削除するか別の文字に置き換えてから、もう一度保存して下さい。"_s);
    EXPECT_EQ(box.title, u"保存できない文字"_s);
    EXPECT_EQ(box.icon, BoxIcon::Warning);
    EXPECT_EQ(box.buttons, BoxButtons::Ok);
    EXPECT_FALSE(f.SaveSucceeded);
    EXPECT_TRUE(f.modified());
    EXPECT_EQ(std::string(f.MainEdit->utf8()), before);
    EXPECT_EQ(readBytes(path), "old\r\n");
    EXPECT_EQ(modeOf(path), 0444u);

    // So the window does not close over it.
    ui.answer(Answer::Yes);
    // The save question is answered Yes, the save is refused for the same character, and so the
    // window stays open.
    f.close();
    EXPECT_TRUE(f.isVisible());
}

TEST_F(FileCommands, RevertAfterNewBringsBackTheLoadedTextWithoutAName)
{
    auto& f = editedForm("loaded\r\n");
    ui.answer(Answer::No);  // give up the edit
    // New clears the text and the name but leaves the loaded bytes in BakcupEdit, which the revert
    // draws on.
    f.ActionNew->trigger();
    ASSERT_EQ(text(), "");

    ui.clearRecords();
    ui.answer(Answer::Yes);
    ui.answer(Answer::Yes);
    ui.chooseFile(std::nullopt);
    // Asks twice, whether to revert and then whether to save the result under a name, and the
    // second Yes leads to the save dialog. That dialog is cancelled here, and the reverted text
    // must stand all the same.
    f.ActionKyusai->trigger();

    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.boxes()[0].request.text, kRevertQuestion);
    EXPECT_EQ(ui.boxes()[0].request.title, u"オリジナルファイルの復活"_s);
    EXPECT_EQ(ui.boxes()[0].request.buttons, BoxButtons::YesNo);
    EXPECT_EQ(ui.boxes()[0].request.defaultButton, Answer::Yes);
    EXPECT_EQ(ui.boxes()[1].request.text, kSaveNowQuestion);
    EXPECT_EQ(ui.boxes()[1].request.title, u"保存確認"_s);
    EXPECT_EQ(ui.boxes()[1].request.buttons, BoxButtons::YesNo);
    EXPECT_EQ(ui.boxes()[1].request.defaultButton, Answer::Yes);
    ASSERT_EQ(ui.fileDialogs().size(), 1u);
    EXPECT_EQ(ui.fileDialogs()[0].fileName, QString());
    EXPECT_EQ(text(), "loaded\r\n");
    EXPECT_EQ(f.EditOpeningFileName->text(), QString());
    // The text equals what was loaded, so it counts as unmodified even though the save was
    // cancelled.
    EXPECT_FALSE(f.modified());
    // The revert does not use the backup up; it can be done again.
    EXPECT_EQ(f.BakcupEdit.view(), "loaded\r\n");
    EXPECT_FALSE(f.MainEdit->isUndoAvailable());
}

TEST_F(FileCommands, RevertAfterSaveBringsBackTheTextAsLoadedNotAsSaved)
{
    auto& f = editedForm("loaded\r\n");
    f.ActionSave->trigger();
    ASSERT_EQ(readBytes(tempPath(u"a.txt"_s)), "typedloaded\r\n");

    bool eventRan = false;
    // Declared after eventRan, so it is destroyed first; a queued call to a destroyed object is
    // dropped and cannot write to a variable that is gone.
    QObject context;  // a pending event that never ran goes with it
    ui.answer(Answer::Yes);
    // From inside the first question this posts a queued call, which waits for the event loop. The
    // hook for the second question then notes whether the call has been delivered by that time.
    ui.onNextBox([&](const BoxRequest&) {
        QMetaObject::invokeMethod(
            &context, [&] { eventRan = true; }, Qt::QueuedConnection);
    });
    ui.answer(Answer::No);
    bool ranBeforeSecondQuestion = false;
    ui.onNextBox([&](const BoxRequest&) { ranBeforeSecondQuestion = eventRan; });
    f.ActionKyusai->trigger();

    EXPECT_TRUE(ranBeforeSecondQuestion);  // pending events ran between the questions
    EXPECT_EQ(text(), "loaded\r\n");
    EXPECT_FALSE(f.modified());
    // The revert changes the editor and not the disk: the file keeps what was saved until the
    // person saves again.
    EXPECT_EQ(readBytes(tempPath(u"a.txt"_s)), "typedloaded\r\n");
    EXPECT_EQ(f.EditOpeningFileName->text(), tempPath(u"a.txt"_s));

    // Saving it then under a new name writes the loaded bytes there.
    ui.answer(Answer::Yes);
    ui.answer(Answer::Yes);
    ui.chooseFile(tempPath(u"restored.txt"_s));
    f.ActionKyusai->trigger();
    // The document kept its name through the first revert, so the dialog proposes a.txt; after the
    // save the window goes on under the new name.
    EXPECT_EQ(ui.fileDialogs().back().fileName, u"a.txt"_s);
    EXPECT_EQ(readBytes(tempPath(u"restored.txt"_s)), "loaded\r\n");
    EXPECT_EQ(f.EditOpeningFileName->text(), tempPath(u"restored.txt"_s));
    EXPECT_FALSE(f.modified());
}

// A large file's loaded bytes are kept on the disk, not in memory: what
// another program then does to the file (rewrites it where it is, as cp does,
// or removes it) does not reach them, and the revert brings them back whole,
// a byte that forms no character among them.
TEST_F(FileCommands, RevertBringsBackTheLoadedBytesKeptOnTheDisk)
{
    const std::string loaded = "\x93\xfa\x96\x7b\x8c\xea\r\n\x81\r\nlast";
    auto& f = makeForm();
    // Set before the load, since the copy is made while loading. With these values even the 15
    // bytes here go to the disk, as the onDisk() check confirms.
    f.keptCopies = {QFile::encodeName(tempPath(u"cache"_s)).toStdString(), 1};
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "rewritten in place");
        // Written again at the start of the round, as the round before left other bytes in the
        // file.
        writeBytes(tempPath(u"a.txt"_s), loaded);
        f.LoadDocument(tempPath(u"a.txt"_s));
        ASSERT_TRUE(f.BakcupEdit.onDisk());
        if (removed)
            ASSERT_TRUE(QFile::remove(tempPath(u"a.txt"_s)));
        else
            writeBytes(tempPath(u"a.txt"_s), "other bytes\r\n");
        type("typed");

        ui.clearRecords();
        ui.answer(Answer::Yes);
        ui.answer(Answer::Yes);
        ui.chooseFile(tempPath(u"restored.txt"_s));
        f.ActionKyusai->trigger();
        // The text in the editor, the saved file and the kept copy must agree with the loaded
        // bytes, among them the lone 0x81 before a break, the first half of a two-byte character.
        EXPECT_EQ(text(), loaded);
        EXPECT_EQ(readBytes(tempPath(u"restored.txt"_s)), loaded);
        EXPECT_EQ(f.BakcupEdit.view(), loaded);
        // Nothing of it has a name in the folder.
        EXPECT_TRUE(QDir(tempPath(u"cache"_s)).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
}

TEST_F(FileCommands, RevertAnsweredNoChangesNothing)
{
    auto& f = editedForm("loaded\r\n");
    ui.answer(Answer::No);
    f.ActionKyusai->trigger();
    // Just the first question was shown: after No the one about saving does not come up.
    EXPECT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(text(), "typedloaded\r\n");
    EXPECT_TRUE(f.modified());
    // A revert that goes through empties the undo history; a refused one must leave it.
    EXPECT_TRUE(f.MainEdit->isUndoAvailable());
}

TEST_F(FileCommands, AnEmptyFileLoadedLeavesNothingToRevertTo)
{
    const QString empty = tempPath(u"empty.txt"_s);
    writeBytes(empty, "");
    writeBytes(tempPath(u"full.txt"_s), "full\r\n");
    // Open and drop start from full.txt, so a backup exists and the load of the empty file has to
    // replace it with nothing. A load that skipped the backup for an empty file would offer
    // "full\r\n" here.
    const struct {
        const char* way;
        std::function<void()> load;
    } ways[] = {
        {"command line", [&] { makeForm(empty); }},
        {"Open",
         [&] {
             makeForm(tempPath(u"full.txt"_s));
             ui.chooseFile(empty);
             form->ActionOpen->trigger();
         }},
        {"drop",
         [&] {
             makeForm(tempPath(u"full.txt"_s));
             drop(form.get(), {QUrl::fromLocalFile(empty)});
         }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        ui.clearRecords();
        w.load();
        EXPECT_EQ(text(), "");
        EXPECT_EQ(form->EditOpeningFileName->text(), empty);
        EXPECT_FALSE(form->modified());
        EXPECT_EQ(form->BakcupEdit.view(), "");
        type("typed");
        form->ActionKyusai->trigger();
        // With nothing to go back to, the message takes the place of the revert question, and the
        // typed text stays.
        ASSERT_EQ(ui.boxes().size(), 1u);
        const BoxRequest& box = ui.boxes()[0].request;
        EXPECT_EQ(box.text, kNothingBackedUp);
        EXPECT_EQ(box.title, u"バックアップデータなし"_s);
        EXPECT_EQ(box.icon, BoxIcon::Information);
        EXPECT_EQ(box.buttons, BoxButtons::Ok);
        EXPECT_EQ(text(), "typed");
        EXPECT_TRUE(form->modified());
        form->setModified(false);
        form.reset();
    }
}

TEST_F(FileCommands, ADropLoadsTheFirstLocalFileWhereverItLands)
{
    writeBytes(tempPath(u"1.txt"_s), "one\r\n");
    writeBytes(tempPath(u"2.txt"_s), "two\r\n");
    writeBytes(tempPath(u"3.txt"_s), "three\r\n");
    const QList<QUrl> three = {QUrl::fromLocalFile(tempPath(u"1.txt"_s)), QUrl::fromLocalFile(tempPath(u"2.txt"_s)),
                               QUrl::fromLocalFile(tempPath(u"3.txt"_s))};
    // The web address comes first and ends in the same file name, so that a drop that looked just
    // at the first URL would load nothing.
    const QList<QUrl> webFirst = {QUrl(u"https://example.org/2.txt"_s), QUrl::fromLocalFile(tempPath(u"2.txt"_s))};
    using Target = std::function<QWidget*(TMainForm&)>;
    const Target editor = [](TMainForm& f) { return f.MainEdit->viewport(); };
    const Target window = [](TMainForm& f) -> QWidget* { return &f; };
    // A line edit accepts dropped text by itself; the check on EditAddLeft below shows that the
    // window got the drop instead of the field getting the path.
    const Target field = [](TMainForm& f) -> QWidget* { return f.EditAddLeft; };
    const Target nameField = [](TMainForm& f) -> QWidget* { return f.EditOpeningFileName; };
    const struct {
        const char* name;
        Target target;
        QList<QUrl> urls;
        QString want;
    } cases[] = {
        {"three files on the editor", editor, three, u"1.txt"_s},
        {"three files on the window", window, three, u"1.txt"_s},
        {"three files on a setting field", field, three, u"1.txt"_s},
        {"three files on the file-name field", nameField, three, u"1.txt"_s},
        {"a web address first on the editor", editor, webFirst, u"2.txt"_s},
        {"a web address first on the window", window, webFirst, u"2.txt"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& f = makeForm();
        drop(c.target(f), c.urls);
        // Read from the disk through the expected name, for example "one\r\n" for 1.txt, and then
        // compared with both the editor and the backup.
        const std::string want = readBytes(tempPath(c.want));
        EXPECT_EQ(text(), want);
        EXPECT_EQ(f.EditOpeningFileName->text(), tempPath(c.want));
        EXPECT_EQ(f.BakcupEdit.view(), want);
        EXPECT_FALSE(f.modified());
        EXPECT_EQ(f.EditAddLeft->text(), QString());  // the field took no text
        EXPECT_TRUE(ui.boxes().empty());
        form.reset();
    }

    // Only web addresses: nothing happens.
    auto& f = makeForm(tempPath(u"3.txt"_s));
    // Sent to the editor and to the window, since either can be the one to receive a drop.
    drop(f.MainEdit->viewport(), {QUrl(u"https://example.org/a.txt"_s)});
    drop(&f, {QUrl(u"https://example.org/a.txt"_s)});
    EXPECT_EQ(text(), "three\r\n");
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(FileCommands, ADroppedFolderCannotBeOpenedAndTheDocumentStays)
{
    auto& f = editedForm("loaded\r\n");
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder"_s));
    const QString folder = tempPath(u"folder"_s);
    ui.answer(Answer::No);  // give up the edit
    // The folder is the first local URL and a.txt the second. The drop does not pass on to the
    // next file when the first cannot be opened.
    drop(f.MainEdit->viewport(), {QUrl::fromLocalFile(folder), QUrl::fromLocalFile(tempPath(u"a.txt"_s))});

    // The save question comes before the attempt to open. No gives the edit up, yet the edit must
    // survive when the opening then fails: text, name, modified state and backup are those from
    // before the drop.
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.boxes()[1].request.text, u"ファイル %1 は開けません."_s.arg(folder));
    EXPECT_EQ(ui.boxes()[1].request.icon, BoxIcon::Error);
    EXPECT_EQ(text(), "typedloaded\r\n");
    EXPECT_EQ(f.EditOpeningFileName->text(), tempPath(u"a.txt"_s));
    EXPECT_TRUE(f.modified());
    EXPECT_EQ(f.BakcupEdit.view(), "loaded\r\n");
}

TEST_F(FileCommands, LoadsAndNewLeaveNothingToUndo)
{
    writeBytes(tempPath(u"b.txt"_s), "bee\r\n");
    auto& f = editedForm();
    // Makes sure there is something to undo, as the checks after the load would otherwise hold
    // without it.
    ASSERT_TRUE(f.MainEdit->isUndoAvailable());
    ui.answer(Answer::No);
    ui.chooseFile(tempPath(u"b.txt"_s));
    f.ActionOpen->trigger();
    EXPECT_EQ(text(), "bee\r\n");
    EXPECT_FALSE(f.MainEdit->isUndoAvailable());

    type("x");
    ui.answer(Answer::No);
    f.ActionNew->trigger();
    EXPECT_EQ(text(), "");
    EXPECT_FALSE(f.MainEdit->isUndoAvailable());
    // An undo that still reached back would bring the text from before New into a document without
    // a name.
    f.MainEdit->undo();
    EXPECT_EQ(text(), "");
}

TEST_F(FileCommands, FilesComeBackByteForByte)
{
    std::string everyByte;
    // The bytes from 0 to 255 without CR and LF, broken into lines after 15, 31 and so on. In the
    // line from 0x80 to 0x8F the pairs start at 0x81, which leaves 0x8F as a first half with a
    // break right behind it.
    for (int b = 0; b < 256; ++b) {
        if (b == '\r' || b == '\n')
            continue;
        everyByte += char(b);
        if (b % 16 == 15)
            everyByte += "\r\n";
    }
    std::string longLine;
    // The literal below is in two pieces because a hex escape takes in as many hex digits as
    // follow: without the split, "abc" would become part of \xa0.
    while (longLine.size() < 100 * 1024)
        longLine +=
            "\x82\xa0"
            "abc\xb1\x81\x40\x00";
    // A file with LF alone keeps it; a lone CR, or LF mixed with other breaks, makes the save
    // write CR LF throughout. "one\rtwo\r\r\n" has three breaks, CR, CR and CR LF, and so comes
    // back with three CR LF. The strings with NUL bytes are given a length, since they would
    // otherwise end at the first NUL.
    const struct {
        const char* name;
        std::string file;
        std::string saved;
    } cases[] = {
        {"every byte value", everyByte + "\r\n", everyByte + "\r\n"},
        {"characters cut at line ends", "\x82\r\n\x81\r\nx\x9f\r\n\xe0", "\x82\r\n\x81\r\nx\x9f\r\n\xe0"},
        {"NUL bytes", std::string("a\0b\r\n\0\0\r\n\0", 9), std::string("a\0b\r\n\0\0\r\n\0", 9)},
        {"a line of 100 KB", longLine + "\r\n" + longLine, longLine + "\r\n" + longLine},
        {"no final break", "last", "last"},
        {"an LF file stays LF", "one\ntwo\n", "one\ntwo\n"},
        {"CR alone becomes CR LF", "one\rtwo\r\r\n", "one\r\ntwo\r\n\r\n"},
        {"LF beside CR LF becomes CR LF", "one\ntwo\r\n", "one\r\ntwo\r\n"},
        {"a lead byte before LF", "\x82\nx", "\x82\nx"},
        {"a lead byte before a mixed LF", "\x82\nx\r\n", "\x82\r\nx\r\n"},
        {"breaks at both ends", "\nmiddle\r", "\r\nmiddle\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tempPath(u"bytes.txt"_s);
        writeBytes(path, c.file);
        auto& f = makeForm(QString(), false);
        ui.chooseFile(path);
        f.ActionOpen->trigger();
        // The backup holds the file's own bytes, with the breaks as they were, also where the save
        // goes on to write CR LF.
        EXPECT_EQ(f.BakcupEdit.view(), c.file);
        // Nothing has been typed, and the save writes all the same; the bytes compared come from
        // loading and saving alone.
        f.ActionSave->trigger();
        EXPECT_TRUE(f.SaveSucceeded);
        // Compared inside EXPECT_TRUE so that a failure prints a size and not the contents, which
        // are over 200 KB for the long lines.
        EXPECT_TRUE(readBytes(path) == c.saved) << "saved " << readBytes(path).size() << " bytes";
        form.reset();
    }
    // Checked once after the loop: the records were not cleared in between, so this covers all the
    // cases.
    EXPECT_TRUE(ui.boxes().empty());
}
