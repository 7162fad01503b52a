// File names that are not UTF-8 (Shift_JIS names from Windows archives): kept
// as the system's bytes from every way in, shown readably, saved back to the
// same name.
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

#include "common/gui/NativePaths.h"
#include "support/FileBytes.h"
#include "support/MainFormFixture.h"

using namespace hemlet;
using namespace hemlet::test;
using namespace Qt::Literals::StringLiterals;
namespace fs = std::filesystem;

namespace {

// These bytes are not valid UTF-8, so a plain trip through QString would lose them. The tests
// compare this form with paths on disk and kSjisShown with what the user reads.
const std::string kSjisName = "sjis\x93\xfa\x96\x7b.txt";  // sjis日本.txt in Shift_JIS
const QString kSjisShown = u"sjis日本.txt"_s;

// Drops a text/uri-list as a file manager offers it: the name's bytes percent-encoded.
void dropUriList(QWidget* target, const QByteArray& uriList)
{
    // The events keep only a pointer to this object. It can live on the stack because sendEvent
    // delivers both of them before it returns.
    QMimeData data;
    data.setData(u"text/uri-list"_s, uriList);
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    QApplication::processEvents();
}

QByteArray uriOf(const std::string& path)
{
    // The slashes are left as they are and other bytes outside the unreserved ASCII characters are
    // encoded one by one: 0x93 becomes %93 and 0x7B becomes %7B. CR LF ends a line of a uri-list.
    return "file://" + QByteArray::fromStdString(path).toPercentEncoding("/") + "\r\n";
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().native());
    // directory_iterator gives the entries in no particular order, so they are sorted to compare
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// chosen is the readable path that comes out of a dialog; folder and proposed are the bytes the
// dialog was started with, and want is the path in bytes to use on disk.
struct ChoiceCase {
    const char* name;
    QString chosen;
    std::string folder;
    std::string proposed;
    std::string want;
};

// A chosen path inside the readable folder takes that folder's bytes. The rest takes the
// proposal's bytes only when it is exactly the proposal's readable form, and is otherwise UTF-8 as
// typed. So /d/日/new.txt gets the folder's two bytes back, while /dx/a.txt is not inside /d and
// stays as it is.
TEST(NativeChoice, Table)
{
    // clang-format off
    const ChoiceCase cases[] = {
        {"the proposal unchanged gets its bytes", u"/d/sjis日本.txt"_s, "/d", kSjisName, "/d/" + kSjisName},
        {"a name typed in a Shift_JIS folder", u"/d/日/new.txt"_s, "/d/\x93\xfa", kSjisName, "/d/\x93\xfa/new.txt"},
        {"the proposal in a Shift_JIS folder", u"/日/sjis日本.txt"_s, "/\x93\xfa/", kSjisName,
         "/\x93\xfa/" + kSjisName},
        {"a typed Japanese name is UTF-8", u"/d/日本.txt"_s, "/d", kSjisName, "/d/日本.txt"},
        {"another folder is taken as typed", u"/e/sjis日本.txt"_s, "/d", kSjisName, "/e/sjis日本.txt"},
        {"a folder that only begins the same", u"/dx/a.txt"_s, "/d", kSjisName, "/dx/a.txt"},
        {"in a subfolder the proposal does not apply", u"/d/s/sjis日本.txt"_s, "/d", kSjisName,
         "/d/s/sjis日本.txt"},
        {"no proposal", u"/d/a.txt"_s, "", "", "/d/a.txt"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nativeChoice(c.chosen, c.folder, c.proposed), c.want);
    }
}

TEST(FileUrls, CarryTheBytesBothWays)
{
    // The second path holds #, % and ?, which would start a fragment, an escape and a query if
    // they went into the URL unencoded.
    for (const std::string& path : {"/tmp/" + kSjisName, std::string("/tmp/日本 語#%?.txt"), std::string("/a b")}) {
        SCOPED_TRACE(path);
        const QUrl url = fileUrlOf(path);
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_EQ(nativePathOfUrl(url), path);
        // As a file manager writes it, read back by Qt.
        EXPECT_EQ(nativePathOfUrl(QUrl::fromEncoded(uriOf(path).trimmed())), path);
    }
    EXPECT_EQ(fileUrlOf("/tmp/" + kSjisName).toEncoded(), "file:///tmp/sjis%93%FA%96%7B.txt");
    // A URL that is not a local file has no path here and gives an empty string.
    EXPECT_EQ(nativePathOfUrl(QUrl(u"https://example.org/a.txt"_s)), "");
}

class NativeNames : public MainFormTest {
protected:
    // QTemporaryDir lists names through QString and cannot remove these.
    void TearDown() override
    {
        // The base class goes first, and the files are removed afterwards, while dir still exists.
        // Its destructor then finds an empty folder, which it can remove.
        MainFormTest::TearDown();
        for (const auto& entry : fs::directory_iterator(folder()))
            fs::remove_all(entry.path());
    }

    // Ends with a slash, so names are appended directly.
    std::string folder() const { return dir.path().toStdString() + "/"; }
    std::string sjisPath() const { return folder() + kSjisName; }
};

TEST_F(NativeNames, AShiftJisNameComesInByEveryWayAndIsSavedUnderItsOwnBytes)
{
    const struct {
        const char* name;
        std::function<void()> open;
    } ways[] = {
        {"command line", [this] { makeForm(sjisPath()); }},
        {"dropped on the editor", [this] { dropUriList(makeForm().MainEdit->viewport(), uriOf(sjisPath())); }},
        {"dropped on the window", [this] { dropUriList(&makeForm(), uriOf(sjisPath())); }},
        {"chosen in a desktop dialog that gives bytes",
         [this] {
             auto& f = makeForm();
             // The choice has to be waiting before the trigger, which opens the dialog and uses it
             // at once.
             ui.chooseNativeFile(sjisPath());
             f.ActionOpen->trigger();
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // Written anew for each way, because the pass before saved its extra x into the same file.
        writeFile(sjisPath(), "one\r\n\x82\xa0\r\n");
        way.open();
        ASSERT_TRUE(form);
        EXPECT_TRUE(ui.boxes().empty());
        EXPECT_EQ(text(), "one\r\n\x82\xa0\r\n");
        EXPECT_EQ(form->EditOpeningFileName->text(), dir.path() + u'/' + kSjisShown);
        EXPECT_EQ(form->documentPath(), sjisPath());

        // The caret is at the start after a load, so the saved text begins with "xone".
        type("x");
        form->ActionSave->trigger();
        EXPECT_TRUE(form->SaveSucceeded);
        EXPECT_EQ(readFile(sjisPath()), "xone\r\n\x82\xa0\r\n");
        // Nothing was written under the readable name.
        EXPECT_EQ(namesIn(folder()), std::vector<std::string>{kSjisName});
        EXPECT_EQ(form->EditOpeningFileName->text(), dir.path() + u'/' + kSjisShown);
        // The next way makes its own form, and the records are cleared so that its check for no
        // boxes covers that way alone.
        form.reset();
        ui.clearRecords();
    }
}

TEST_F(NativeNames, SaveAsProposesTheReadableNameAndWritesTheChosenBytes)
{
    // Code that took a backslash for a separator would cut this folder's name in two.
    const std::string sjisFolder = folder() + "\x95\x5c";  // 表, whose second byte is a backslash
    fs::create_directory(sjisFolder);
    const std::string path = sjisFolder + "/" + kSjisName;
    writeFile(path, "text\r\n");
    auto& f = makeForm(path);

    const std::string copy = sjisFolder + "/\x95\xca.txt";  // 別.txt
    ui.chooseNativeFile(copy);
    f.ActionSaveAs->trigger();
    ASSERT_EQ(ui.fileDialogs().size(), 1u);
    // The request carries each name twice: readable for display, and in bytes so that the
    // unchanged proposal can be mapped back.
    const FileDialogRequest& request = ui.fileDialogs()[0];
    EXPECT_EQ(request.fileName, kSjisShown);
    EXPECT_EQ(request.directory, dir.path() + u"/表"_s);
    EXPECT_EQ(request.nativeFileName, kSjisName);
    EXPECT_EQ(request.nativeDirectory, sjisFolder);
    EXPECT_TRUE(f.SaveSucceeded);
    EXPECT_EQ(readFile(copy), "text\r\n");
    EXPECT_EQ(f.EditOpeningFileName->text(), dir.path() + u"/表/別.txt"_s);
    EXPECT_EQ(f.documentPath(), copy);
    EXPECT_EQ(namesIn(sjisFolder), (std::vector<std::string>{kSjisName, "\x95\xca.txt"}));

    // The next Save As starts from the new name, in the same folder.
    ui.chooseFile(std::nullopt);
    // The dialog is cancelled; only what it was asked to propose matters here.
    f.ActionSaveAs->trigger();
    EXPECT_EQ(ui.fileDialogs().back().nativeFileName, "\x95\xca.txt");
    EXPECT_EQ(ui.fileDialogs().back().nativeDirectory, sjisFolder);
}

TEST_F(NativeNames, ABareNameIsProposedInTheWorkingFolder)
{
    writeFile(sjisPath(), "t");
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    auto& f = makeForm(kSjisName);
    EXPECT_EQ(f.EditOpeningFileName->text(), kSjisShown);
    ui.chooseFile(std::nullopt);
    f.ActionSaveAs->trigger();
    // Put back only after Save As, which works out the folder of a bare name from the current
    // working folder.
    QDir::setCurrent(cwd);
    ASSERT_EQ(ui.fileDialogs().size(), 1u);
    // The bare name has no folder part to show, so only the byte form names the working folder.
    EXPECT_EQ(ui.fileDialogs()[0].directory, QString());
    EXPECT_EQ(ui.fileDialogs()[0].nativeDirectory, folder());
    EXPECT_EQ(ui.fileDialogs()[0].nativeFileName, kSjisName);
}

TEST_F(NativeNames, MessagesAndTheHandOffUseTheName)
{
    // A folder cannot be opened: the message names it readably.
    const std::string sjisFolder = folder() + "\x93\xfa";
    fs::create_directory(sjisFolder);
    auto& f = makeForm();
    // The first of three boxes. The records are not cleared in this test, so the counts below run
    // on.
    dropUriList(f.MainEdit->viewport(), uriOf(sjisFolder));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].request.text, u"ファイル %1/日 は開けません."_s.arg(dir.path()));

    writeFile(sjisPath(), "t");
    ui.chooseNativeFile(sjisPath());
    f.ActionOpen->trigger();
    QApplication::processEvents();  // the editor's change events enable Save As
    // A save that cannot create the file names it readably too.
    ui.chooseNativeFile(sjisFolder + "/missing/" + kSjisName);
    f.ActionSaveAs->trigger();
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.boxes()[1].request.text, u"ファイル %1/日/missing/sjis日本.txt を作成できません."_s.arg(dir.path()));
    // A failed Save As must leave the document at its old path; the hand-off below relies on that.
    EXPECT_EQ(f.documentPath(), sjisPath());

    // The hand-off gives the desktop the name's own bytes.
    f.ActionThrowEditor->trigger();
    ASSERT_EQ(ui.opened().size(), 1u);
    EXPECT_EQ(nativePathOfUrl(ui.opened()[0]), sjisPath());
    EXPECT_TRUE(ui.opened()[0].toEncoded().endsWith("/sjis%93%FA%96%7B.txt"));
    // When the desktop cannot open it, the box names it readably.
    ui.refuseOpening();
    f.ActionThrowEditor->trigger();
    ASSERT_EQ(ui.boxes().size(), 3u);
    EXPECT_TRUE(ui.boxes()[2].request.text.contains(dir.path() + u'/' + kSjisShown))
        << ui.boxes()[2].request.text.toStdString();
}

}  // namespace
