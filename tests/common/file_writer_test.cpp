// The file layer both programs share: whole reads, and writes that never
// leave half a file where the old one was, whatever stops them.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "common/core/file_access.h"
#include "common/core/file_writer.h"
#include "common/core/file_writer_signals.h"
#include "support/CleanedSignals.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/Unprivileged.h"

using namespace hemlet;
using namespace hemlet::test;
namespace fs = std::filesystem;

namespace {

struct stat statOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

class FileWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/hemlet-file-writer-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
        ::chmod(name, 0755);  // an unprivileged re-run must reach it
    }
    void TearDown() override
    {
        files::setStepHookForTesting(nullptr);
        fs::remove_all(dir);
    }

    // Every name in a folder, hidden ones included: a stray work file shows here.
    static std::vector<std::string> entries(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> entries() const { return entries(dir); }

    fs::path dir;
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(FileWriterTest, ReadsRegularFilesWholeAndRefusesTheRest)
{
    std::string big(300 * 1024, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 251);
    writeFile(dir / "big.bin", big);
    EXPECT_EQ(files::readWhole(dir / "big.bin"), big);
    writeFile(dir / "empty.txt", "");
    EXPECT_EQ(files::readWhole(dir / "empty.txt"), std::string());

    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    const struct {
        const char* name;
        fs::path path;
        int error;
    } refused[] = {
        {"a folder", dir, EISDIR},
        {"a missing file", dir / "missing.txt", ENOENT},
        {"a pipe, without waiting for a writer", dir / "pipe", EINVAL},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        int error = 0;
        EXPECT_EQ(files::readWhole(r.path, &error), std::nullopt);
        EXPECT_EQ(error, r.error);
    }
}

TEST_F(FileWriterTest, ReplacingKeepsPermissionsAndOwnerAndLeavesNoTemporary)
{
    const fs::path target = dir / "kept.txt";
    writeFile(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    }
    const ino_t oldInode = statOf(target).st_ino;

    const auto result = files::writeWhole(target, "new bytes");
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(result.method, files::WriteMethod::Replaced);
    EXPECT_EQ(readFile(target), "new bytes");
    const struct stat st = statOf(target);
    EXPECT_NE(st.st_ino, oldInode);  // a new file took the name
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_EQ(entries(), Names{"kept.txt"});
}

TEST_F(FileWriterTest, ANewFileTakesTheUsualPermissions)
{
    const mode_t old = ::umask(022);
    const auto result = files::writeWhole(dir / "new.txt", "x");
    ::umask(old);
    ASSERT_TRUE(result);
    EXPECT_EQ(statOf(dir / "new.txt").st_mode & 07777, 0644u);
    EXPECT_EQ(entries(), Names{"new.txt"});
}

TEST_F(FileWriterTest, ALinkStaysALinkAndItsFileTakesTheBytes)
{
    fs::create_directory(dir / "real");
    writeFile(dir / "real/target.txt", "old");
    // A relative link to a link to the file, and a link to a file not there yet.
    ASSERT_EQ(::symlink("real/target.txt", (dir / "first").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "first").c_str(), (dir / "second").c_str()), 0);
    ASSERT_EQ(::symlink("real/later.txt", (dir / "dangling").c_str()), 0);

    ASSERT_TRUE(files::writeWhole(dir / "second", "through two links"));
    ASSERT_TRUE(files::writeWhole(dir / "dangling", "created"));

    EXPECT_TRUE(S_ISLNK(statOf(dir / "first").st_mode));
    EXPECT_TRUE(S_ISLNK(statOf(dir / "second").st_mode));
    EXPECT_TRUE(S_ISLNK(statOf(dir / "dangling").st_mode));
    EXPECT_EQ(readFile(dir / "real/target.txt"), "through two links");
    EXPECT_EQ(readFile(dir / "real/later.txt"), "created");
    EXPECT_EQ(entries(dir / "real"), (Names{"later.txt", "target.txt"}));
}

TEST_F(FileWriterTest, AFileWithOtherHardLinksIsRewrittenInPlace)
{
    for (const std::string& text : {std::string("longer than the old bytes"), std::string("s")}) {
        SCOPED_TRACE(text);
        writeFile(dir / "one.txt", "the old bytes");
        ASSERT_EQ(::link((dir / "one.txt").c_str(), (dir / "two.txt").c_str()), 0);
        const ino_t inode = statOf(dir / "one.txt").st_ino;
        const auto result = files::writeWhole(dir / "one.txt", text);
        ASSERT_TRUE(result) << result.error;
        EXPECT_EQ(result.method, files::WriteMethod::InPlace);
        EXPECT_EQ(readFile(dir / "two.txt"), text);
        EXPECT_EQ(statOf(dir / "one.txt").st_ino, inode);
        EXPECT_EQ(entries(), (Names{"one.txt", "two.txt"}));  // the copy of the old bytes is gone
        fs::remove(dir / "one.txt");
        fs::remove(dir / "two.txt");
    }
}

TEST_F(FileWriterTest, NoFileCanStandWhereAFolderOrAMissingFolderIs)
{
    EXPECT_EQ(files::writeWhole(dir, "x").error, EISDIR);
    EXPECT_EQ(files::writeWhole(dir / "no/such/file.txt", "x").error, ENOENT);
    EXPECT_TRUE(entries().empty());
    // A device is simply written to.
    const auto device = files::writeWhole("/dev/null", "x");
    EXPECT_TRUE(device);
    EXPECT_EQ(device.method, files::WriteMethod::InPlace);
}

TEST_F(FileWriterTest, TheLongestFileNameIsStillRewritten)
{
    // 85 kanji: 255 bytes, the most a name may have; the work file's name does not grow with it.
    std::string name;
    for (int i = 0; i < 85; ++i)
        name += "\xe8\xa1\xa8";
    writeFile(dir / name, "old");
    const auto result = files::writeWhole(dir / name, "new");
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(result.method, files::WriteMethod::Replaced);
    EXPECT_EQ(readFile(dir / name), "new");
    EXPECT_EQ(entries(), Names{name});
}

TEST_F(FileWriterTest, AWriteThatRunsOutOfRoomLeavesTheOldFileWhole)
{
    const std::string old = "the old text, long enough that a first piece overwrites some of it\r\n";
    const struct {
        const char* name;
        bool hardLinked;
        std::vector<std::string> pieces;
    } cases[] = {
        {"replaced, at once", false, {std::string(64 * 1024, 'n')}},
        {"in place, at once: the room is reserved first", true, {std::string(64 * 1024, 'n')}},
        {"in place, streamed: old bytes overwritten, then no room", true, {"new\r\n", std::string(64 * 1024, 'n')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = dir / "precious.txt";
        writeFile(target, old);
        if (c.hardLinked) {
            ASSERT_EQ(::link(target.c_str(), (dir / "other.txt").c_str()), 0);
        }
        int error = 0;
        files::FileWriter writer;
        {
            FileSizeLimit limit(4096);
            error = writer.open(target);
            if (c.pieces.size() == 1 && error == 0)
                error = writer.reserve(c.pieces[0].size());
            for (const auto& piece : c.pieces)
                if (error == 0)
                    error = writer.write(piece);
            if (error == 0)
                error = writer.commit();
        }
        EXPECT_EQ(error, EFBIG);
        EXPECT_EQ(writer.method(), c.hardLinked ? files::WriteMethod::InPlace : files::WriteMethod::Replaced);
        EXPECT_EQ(writer.keptCopy(), "");
        EXPECT_EQ(readFile(target), old);
        EXPECT_EQ(entries(), c.hardLinked ? (Names{"other.txt", "precious.txt"}) : Names{"precious.txt"});
        fs::remove(dir / "other.txt");
    }
}

TEST_F(FileWriterTest, WritesGoWhereThisUserMayWriteAndNoFurther)
{
    if (!runningUnprivileged())
        return expectUnprivilegedRerunPasses();
    fs::create_directory(dir / "locked");
    const fs::path writable = dir / "locked/writable.txt";
    const fs::path readOnly = dir / "locked/read-only.txt";
    writeFile(writable, "old");
    writeFile(readOnly, "old");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0555), 0);

    // The folder takes no new file: in place, with the old bytes kept in the temporary folder meanwhile.
    const auto written = files::writeWhole(writable, "new");
    const auto refused = files::writeWhole(readOnly, "new");
    const auto created = files::writeWhole(dir / "locked/new.txt", "new");
    ::chmod((dir / "locked").c_str(), 0755);
    // Where new files may go, a file this user may not write is not replaced either.
    const auto replaced = files::writeWhole(readOnly, "new");

    ASSERT_TRUE(written) << written.error;
    EXPECT_EQ(written.method, files::WriteMethod::InPlace);
    EXPECT_EQ(readFile(writable), "new");
    EXPECT_EQ(refused.error, EACCES);
    EXPECT_EQ(readFile(readOnly), "old");
    EXPECT_EQ(created.error, EACCES);
    EXPECT_EQ(replaced.error, EACCES);
    EXPECT_EQ(entries(dir / "locked"), (Names{"read-only.txt", "writable.txt"}));
}

TEST_F(FileWriterTest, ReadOnlyIsTheOwnersWriteBit)
{
    const fs::path target = dir / "ro.txt";
    writeFile(target, "x");
    ASSERT_EQ(::chmod(target.c_str(), 0464), 0);  // others' and group's bits do not count
    const auto mode = files::permissions(target);
    ASSERT_TRUE(mode);
    EXPECT_EQ(*mode, 0464u);
    EXPECT_TRUE(files::isReadOnly(*mode));
    ASSERT_TRUE(files::setPermissions(target, *mode | files::kOwnerWrite));
    EXPECT_EQ(statOf(target).st_mode & 07777, 0664u);
    EXPECT_FALSE(files::isReadOnly(0664));
    EXPECT_EQ(files::permissions(dir), std::nullopt);
    EXPECT_EQ(files::permissions(dir / "missing"), std::nullopt);
}

// ---- Interruptions, through the writer's step seam ------------------------------------

namespace {

// The old and new texts differ at every length, so a fragment equals neither.
const std::string kOld = "old line one\r\nold line two\r\nold line three\r\n";

struct Scenario {
    const char* name;
    bool hardLinked;                  // in place when true
    std::vector<std::string> pieces;  // the new text, streamed
};

// clang-format off
const Scenario kScenarios[] = {
    {"replaced", false, {"NEW 1\r\n", "NEW 2\r\n"}},
    {"in place, growing", true, {"NEW LINE ONE, LONGER\r\n", "NEW LINE TWO, LONGER\r\n", "NEW THREE\r\n"}},
    {"in place, shrinking", true, {"NEW 1\r\n", "NEW 2\r\n"}},
};
// clang-format on

std::string joined(const std::vector<std::string>& pieces)
{
    std::string all;
    for (const auto& p : pieces)
        all += p;
    return all;
}

int writePieces(const fs::path& target, const std::vector<std::string>& pieces, files::FileWriter& writer)
{
    int error = writer.open(target);
    for (const auto& piece : pieces)
        if (error == 0)
            error = writer.write(piece);
    return error != 0 ? error : writer.commit();
}

int hookCalls = 0;
int hookAt = 0;

int stopAtTheChosenStep(files::WriteStep)
{
    if (++hookCalls == hookAt)
        ::raise(SIGKILL);
    return 0;
}

int failAtTheChosenStep(files::WriteStep) { return ++hookCalls == hookAt ? EIO : 0; }

}  // namespace

TEST_F(FileWriterTest, AStopAtAnyStepLeavesTheOldFileOrItsCopy)
{
    for (const auto& s : kScenarios) {
        SCOPED_TRACE(s.name);
        const fs::path target = dir / "f.txt";
        const std::string want = joined(s.pieces);
        int fragments = 0;
        for (int k = 1;; ++k) {
            SCOPED_TRACE("stopped at step " + std::to_string(k));
            fs::remove_all(dir);
            fs::create_directory(dir);
            writeFile(target, kOld);
            if (s.hardLinked) {
                ASSERT_EQ(::link(target.c_str(), (dir / "g.txt").c_str()), 0);
            }
            const pid_t child = ::fork();
            if (child == 0) {
                hookCalls = 0;
                hookAt = k;
                files::setStepHookForTesting(stopAtTheChosenStep);
                files::FileWriter writer;
                ::_exit(writePieces(target, s.pieces, writer) == 0 ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            if (WIFEXITED(status)) {  // fewer steps than k: the write went through
                EXPECT_EQ(WEXITSTATUS(status), 0);
                EXPECT_EQ(readFile(target), want);
                EXPECT_GT(k, 4);
                break;
            }
            ASSERT_TRUE(WIFSIGNALED(status));
            const std::string now = readFile(target);
            bool copyHoldsOld = false;
            for (const auto& name : entries())
                copyHoldsOld = copyHoldsOld || (name.rfind(".hm", 0) == 0 && readFile(dir / name) == kOld);
            if (now != kOld && now != want) {
                ++fragments;
                EXPECT_TRUE(copyHoldsOld) << "only a fragment: " << now;
            }
        }
        // In place, some stops do fall between the first overwrite and the end.
        if (s.hardLinked) {
            EXPECT_GT(fragments, 0);
        }
    }
}

TEST_F(FileWriterTest, AFailureAtAnyStepPutsTheOldBytesBack)
{
    for (const auto& s : kScenarios) {
        SCOPED_TRACE(s.name);
        const fs::path target = dir / "f.txt";
        const std::string want = joined(s.pieces);
        for (int k = 1;; ++k) {
            SCOPED_TRACE("failed at step " + std::to_string(k));
            fs::remove_all(dir);
            fs::create_directory(dir);
            writeFile(target, kOld);
            const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, target.c_str(), times, 0), 0);
            if (s.hardLinked) {
                ASSERT_EQ(::link(target.c_str(), (dir / "g.txt").c_str()), 0);
            }
            const Names names = entries();
            hookCalls = 0;
            hookAt = k;
            files::setStepHookForTesting(failAtTheChosenStep);
            files::FileWriter writer;
            const int error = writePieces(target, s.pieces, writer);
            files::setStepHookForTesting(nullptr);
            EXPECT_EQ(entries(), names);
            EXPECT_EQ(writer.keptCopy(), "");
            if (hookCalls < k) {  // fewer steps than k: the write went through
                EXPECT_EQ(error, 0);
                EXPECT_EQ(readFile(target), want);
                break;
            }
            if (error == 0) {  // a step after the new bytes are whole, where a failure costs nothing
                EXPECT_EQ(readFile(target), want);
                continue;
            }
            EXPECT_EQ(error, EIO);
            EXPECT_EQ(readFile(target), kOld);
            EXPECT_EQ(statOf(target).st_mtim.tv_sec, 1000000000);
        }
    }
}

TEST_F(FileWriterTest, OldBytesThatCannotBePutBackStayInTheNamedCopy)
{
    const fs::path target = dir / "f.txt";
    writeFile(target, kOld);
    ASSERT_EQ(::link(target.c_str(), (dir / "g.txt").c_str()), 0);
    // The second piece fails, and so does putting the old bytes back.
    files::setStepHookForTesting([](files::WriteStep step) {
        if (step == files::WriteStep::Restored)
            return EIO;
        return step == files::WriteStep::Piece && ++hookCalls == 2 ? ENOSPC : 0;
    });
    hookCalls = 0;
    files::FileWriter writer;
    EXPECT_EQ(writePieces(target, {"NEW 1\r\n", "NEW 2\r\n"}, writer), ENOSPC);
    files::setStepHookForTesting(nullptr);
    const std::string copy = writer.keptCopy();
    ASSERT_EQ(fs::path(copy).parent_path(), dir);
    EXPECT_EQ(fs::path(copy).filename().string().size(), 9u);  // ".hm" and six letters
    EXPECT_EQ(readFile(copy), kOld);
}

TEST_F(FileWriterTest, TheCleanedSignalsLeaveTheOldFileAndNoWorkFile)
{
    const auto& signals = hemlet::test::kCleanedSignals;
    for (const auto& s : kScenarios) {
        for (const auto& sig : signals) {
            SCOPED_TRACE(std::string(s.name) + ", " + sig.name);
            fs::remove_all(dir);
            fs::create_directory(dir);
            const fs::path target = dir / "f.txt";
            writeFile(target, kOld);
            if (s.hardLinked) {
                ASSERT_EQ(::link(target.c_str(), (dir / "g.txt").c_str()), 0);
            }
            const Names names = entries();
            const pid_t child = ::fork();
            if (child == 0) {
                files::cleanUpOnSignals();
                files::FileWriter writer;
                if (writer.open(target) != 0 || writer.write(s.pieces[0]) != 0)
                    ::_exit(1);
                ::raise(sig.signal);
                ::_exit(2);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
            EXPECT_EQ(WTERMSIG(status), sig.signal);
            EXPECT_EQ(readFile(target), kOld);
            EXPECT_EQ(entries(), names);
        }
    }
}

TEST_F(FileWriterTest, ASignalIgnoredFromTheStartStaysIgnored)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGHUP, SIG_IGN);  // as nohup starts a program
        files::cleanUpOnSignals();
        ::raise(SIGHUP);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
