// histories.log: where it lives, reading it, and the save that keeps what
// another program added meanwhile.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "history/core/history_file.h"
#include "support/FileBytes.h"
#include "support/Unprivileged.h"

using namespace hemlet;
using namespace hemlet::test;
namespace fs = std::filesystem;

namespace {

class HistoryFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/hemlet-history-file-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
        ::chmod(name, 0755);  // an unprivileged re-run must reach it
        fs::create_directory(dir / "bin");
    }
    void TearDown() override
    {
        // Folders made read-only by a test are made writable again, so that they can go.
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (entry.is_directory())
                ::chmod(entry.path().c_str(), 0755);
        fs::remove_all(dir);
    }

    // The program's folder with its trailing separator, as a caller hands it over.
    std::string program() const { return (dir / "bin").string() + "/"; }
    std::string besideProgram() const { return program() + "histories.log"; }
    std::string userData() const { return (dir / "data").string(); }
    std::string userFile() const { return userData() + "/hemlet/histories.log"; }
    HistoryFile file() const { return HistoryFile(program(), userData()); }

    fs::path dir;
};

}  // namespace

TEST_F(HistoryFileTest, LivesBesideTheProgramUnlessItCannotWriteThere)
{
    // As root every folder and file could be written: run as a plain user.
    if (!runningUnprivileged())
        return expectUnprivilegedRerunPasses();
    const struct {
        const char* name;
        bool folderThere;
        unsigned folderMode;
        std::optional<unsigned> fileMode;  // none: no history file
        bool inUserData;
    } cases[] = {
        {"a writable folder without a file", true, 0755, std::nullopt, false},
        {"a writable folder and file", true, 0755, 0644, false},
        {"a program folder that is not there", false, 0755, std::nullopt, false},
        {"a read-only folder (an installed program)", true, 0555, std::nullopt, true},
        {"a read-only folder with a writable file", true, 0555, 0644, true},
        {"a read-only file in a writable folder", true, 0755, 0444, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "bin");
        if (c.folderThere) {
            fs::create_directory(dir / "bin");
            if (c.fileMode) {
                writeFile(besideProgram(), "old\r\n");
                ::chmod(besideProgram().c_str(), *c.fileMode);
            }
            ::chmod((dir / "bin").c_str(), c.folderMode);
        }
        EXPECT_EQ(file().path(), c.inUserData ? userFile() : besideProgram());
        ::chmod((dir / "bin").c_str(), 0755);
    }
}

TEST_F(HistoryFileTest, ALinkAReadOnlyFileOrAnInstallationSendItToTheUsersDataFolderWhoeverRuns)
{
    // As root too, who could write through the link or over the read-only file.
    const fs::path elsewhere = dir / "elsewhere.txt";
    writeFile(elsewhere, "not a history\n");
    const struct {
        const char* name;
        std::function<void()> prepare;
        bool inUserData;
        std::string besideAfter;  // through a link: what it leads to
    } cases[] = {
        {"a plain file", [&] { writeFile(besideProgram(), "old\r\n"); }, false, "new\r\n"},
        {"a link in the file's place", [&] { fs::create_symlink(elsewhere, besideProgram()); }, true,
         "not a history\n"},
        {"a read-only file",
         [&] {
             writeFile(besideProgram(), "old\r\n");
             ::chmod(besideProgram().c_str(), 0444);
         },
         true, "old\r\n"},
        {"an installed program: its data beside bin/", [&] { fs::create_directories(dir / "share/hemlet"); }, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(besideProgram());
        fs::remove_all(dir / "share");
        fs::remove_all(userData());
        c.prepare();
        HistoryFile history(program(), userData(), (dir / "share/hemlet").string());
        EXPECT_EQ(history.path(), c.inUserData ? userFile() : besideProgram());
        history.read();
        history.save({"new"}, {});
        EXPECT_EQ(readFile(besideProgram()), c.besideAfter);
        if (c.inUserData) {
            EXPECT_EQ(readFile(userFile()), "new\r\n");
        }
        EXPECT_EQ(readFile(elsewhere), "not a history\n");
        ::chmod(besideProgram().c_str(), 0644);
    }
}

TEST_F(HistoryFileTest, TheUsersDataFolderTakesOverTheHistoryBesideTheProgramAndLeavesIt)
{
    if (!runningUnprivileged())
        return expectUnprivilegedRerunPasses();
    const struct {
        const char* name;
        unsigned folderMode;
        unsigned fileMode;
    } cases[] = {
        {"an installed program: its folder cannot be written", 0555, 0644},
        {"a history file left read-only", 0755, 0444},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "data");
        writeFile(besideProgram(), "old\r\n");
        ::chmod(besideProgram().c_str(), c.fileMode);
        ::chmod((dir / "bin").c_str(), c.folderMode);

        // No history of the user's yet: the one beside the program is read, as it was.
        HistoryFile first = file();
        EXPECT_EQ(first.read(), (HistoryList{"old"}));
        // The file read is not the one written: the save has nothing to compare with.
        EXPECT_FALSE(first.readFingerprint().has_value());
        first.save({"old", "new"}, {});
        EXPECT_EQ(readFile(userFile()), "old\r\nnew\r\n");
        EXPECT_EQ(readFile(besideProgram()), "old\r\n");

        // From then on the user's file is the one read.
        HistoryFile next = file();
        EXPECT_EQ(next.read(), (HistoryList{"old", "new"}));
        EXPECT_EQ(next.readFingerprint(), fingerprintOf("old\r\nnew\r\n"));
        ::chmod((dir / "bin").c_str(), 0755);
        ::chmod(besideProgram().c_str(), 0644);
    }
}

TEST_F(HistoryFileTest, ReadGivesTheEntriesAndTheFingerprintAndTheSaveWritesThemInCrLf)
{
    HistoryFile none = file();
    EXPECT_EQ(none.read(), std::nullopt);
    EXPECT_FALSE(none.readFingerprint().has_value());
    EXPECT_FALSE(fs::exists(besideProgram()));

    const struct {
        const char* name;
        std::string file;
        HistoryList entries;
        std::string written;
    } cases[] = {
        {"an empty file is an empty list", "", {}, ""},
        {"lone LF, no final line end", "a\nb", {"a", "b"}, "a\r\nb\r\n"},
        {"empty line kept", "a\r\n\r\nb\r\n", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
        {"duplicates and double-byte text kept",
         "\x95\x5c\r\n\x95\x5c\r\n",
         {"\x95\x5c", "\x95\x5c"},
         "\x95\x5c\r\n\x95\x5c\r\n"},
        {"NUL drops the rest", std::string("x\r\n\0y\r\n", 7), {"x"}, "x\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(besideProgram(), c.file);
        HistoryFile history = file();
        const std::optional<HistoryList> entries = history.read();
        ASSERT_TRUE(entries.has_value());
        EXPECT_EQ(*entries, c.entries);
        EXPECT_EQ(history.readFingerprint(), fingerprintOf(c.file));
        history.save(*entries, {});
        EXPECT_EQ(readFile(besideProgram()), c.written);
    }
}

TEST_F(HistoryFileTest, TheSaveKeepsWhatAnotherProgramAddedMeanwhile)
{
    // This program reads `file` (none: there is none), and at its end saves
    // `mine`, having deleted `deleted` of the entries read; meanwhile another
    // program left the file as read, removed it, or wrote `other` to it.
    enum Other { AsRead, Gone, Wrote };
    // clang-format off
    const struct {
        const char* name;
        std::optional<std::string> file;
        HistoryList mine;
        HistoryList deleted;
        Other meanwhile;
        std::string other;
        std::string written;
    } cases[] = {
        {"no file and nobody else: the designed list in nine bytes",
         std::nullopt, {"|", "<br>"}, {}, Gone, "", "|\r\n<br>\r\n"},
        {"the file as read: this program's list as it is, without a merge",
         "a\r\nb\r\n", {"a"}, {}, AsRead, "", "a\r\n"},
        {"both added: this program's list, then the other's new entry",
         "a\r\n", {"a", "mine"}, {}, Wrote, "a\r\nother\r\n", "a\r\nmine\r\nother\r\n"},
        {"a program that did nothing keeps the other's additions",
         "a\r\n", {"a"}, {}, Wrote, "a\r\nother\r\n", "a\r\nother\r\n"},
        {"an entry both added is written once",
         "a\r\n", {"a", "same"}, {}, Wrote, "a\r\nsame\r\n", "a\r\nsame\r\n"},
        {"this program's deletion stays deleted",
         "a\r\nb\r\n", {"b"}, {"a"}, Wrote, "a\r\nb\r\nother\r\n", "b\r\nother\r\n"},
        {"a rewrite of the same size is seen too",
         "a\r\n", {"a"}, {}, Wrote, "b\r\n", "a\r\nb\r\n"},
        {"the file gone meanwhile: this program's list",
         "a\r\n", {"a", "mine"}, {}, Gone, "", "a\r\nmine\r\n"},
        {"no file at the start, one written meanwhile: its entries follow",
         std::nullopt, {"|", "<br>"}, {}, Wrote, "x\r\n", "|\r\n<br>\r\nx\r\n"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(besideProgram());
        if (c.file)
            writeFile(besideProgram(), *c.file);
        HistoryFile history = file();
        history.read();
        if (c.meanwhile == Gone)
            fs::remove(besideProgram());
        else if (c.meanwhile == Wrote)
            writeFile(besideProgram(), c.other);
        history.save(c.mine, c.deleted);
        EXPECT_EQ(readFile(besideProgram()), c.written);
    }
}

TEST_F(HistoryFileTest, AFileThatCannotBeReadOrWrittenRaisesTheErrorBoxText)
{
    // As root every file could be read: run as a plain user.
    if (!runningUnprivileged())
        return expectUnprivilegedRerunPasses();
    const auto expectError = [](const auto& operation, HistoryFileError::Kind kind, const std::string& path,
                                const std::string& text) {
        try {
            operation();
            ADD_FAILURE() << "no error";
        } catch (const HistoryFileError& e) {
            EXPECT_EQ(e.kind(), kind);
            EXPECT_EQ(e.path(), path);
            EXPECT_EQ(std::string(e.what()), text);
        }
    };

    // A file this user may not read, and a folder in the file's place.
    writeFile(besideProgram(), "kept\r\n");
    ::chmod(besideProgram().c_str(), 0);
    HistoryFile unreadable = file();
    expectError([&] { unreadable.read(); }, HistoryFileError::Kind::Unreadable, besideProgram(),
                "履歴ファイル " + besideProgram() + " は開けません");
    ::chmod(besideProgram().c_str(), 0644);
    EXPECT_EQ(readFile(besideProgram()), "kept\r\n");
    fs::remove(besideProgram());
    fs::create_directory(besideProgram());
    HistoryFile folder = file();
    expectError([&] { folder.read(); }, HistoryFileError::Kind::Unreadable, besideProgram(),
                "履歴ファイル " + besideProgram() + " は開けません");
    fs::remove(besideProgram());

    // The program's folder gone by the end. A name that is not UTF-8 is shown
    // decoded as code page 932: "日" is 93 FA.
    const fs::path sjis = dir / "sjis\x93\xfa";
    fs::create_directory(sjis);
    HistoryFile gone(sjis.string() + "/", userData());
    fs::remove(sjis);
    expectError([&] { gone.save({"a"}, {}); }, HistoryFileError::Kind::Unwritable, gone.path(),
                "履歴ファイル " + dir.string() + "/sjis日/histories.log を保存できません");
}
