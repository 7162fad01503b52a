// The file layer both programs share: whole reads, and writes that never
// leave half a file where the old one was, whatever stops them.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "common/core/file_access.h"
#include "common/core/file_journal.h"
#include "common/core/file_writer.h"
#include "common/core/file_writer_names.h"
#include "common/core/file_writer_work.h"
#include "common/core/file_writer_signals.h"
#include "support/CleanedSignals.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/RefusedReads.h"
#include "support/StateFolder.h"
#include "support/Unprivileged.h"

using namespace hemlet;
using namespace hemlet::test;
namespace fs = std::filesystem;

namespace {

// lstat looks at a link itself and not at its target, which the S_ISLNK checks below depend on. If
// it fails, the caller gets a zeroed struct and a failed expectation.
struct stat statOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Declared ahead because the fixture's killAtEveryStep takes one by reference; the definition
// stands with the interruption tests.
struct Scenario;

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
        // The step hook outlives a test that stops at a failed ASSERT, and would then act on the
        // writes of the next one.
        files::setStepHookForTesting(nullptr);
        fs::remove_all(dir);
    }

    // Every name in a folder, hidden ones included: a stray work file shows here.
    static std::vector<std::string> entries(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // A directory_iterator gives names in no set order. The expected lists must therefore be
        // in byte order: a leading dot first, capitals before small letters.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> entries() const { return entries(dir); }
    int killAtEveryStep(const fs::path& folder, const Scenario& s, const StateFolder& state);

    fs::path dir;
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(FileWriterTest, ReadsRegularFilesWholeAndRefusesTheRest)
{
    std::string big(300 * 1024, '\0');
    // i * 7 alone repeats every 256 bytes; i / 251 shifts the pattern along, so a block read twice
    // or put in the wrong place would not compare equal.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 251);
    writeFile(dir / "big.bin", big);
    EXPECT_EQ(files::readWhole(dir / "big.bin"), big);
    writeFile(dir / "empty.txt", "");
    // An empty file is a successful read of no bytes, which differs from the empty optional of a
    // refused read.
    EXPECT_EQ(files::readWhole(dir / "empty.txt"), std::string());

    expectRefusedReads(dir, [](const fs::path& path, int* error) { return files::readWhole(path, error).has_value(); });
}

TEST_F(FileWriterTest, ReplacingKeepsPermissionsAndOwnerAndLeavesNoTemporary)
{
    const fs::path target = dir / "kept.txt";
    writeFile(target, "old");
    // 0640 is not what a new file gets under the usual umask of 022, so a replacement with default
    // permissions would be noticed.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    // Giving a file to another user takes root; without it the owner checks are left out and the
    // rest still runs.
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
    // The umask belongs to the whole process, so it is put back before the first ASSERT can leave
    // the test. With 022, the usual 0666 becomes 0644.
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
    // A relative target is resolved from the folder the link stands in, so this write must create
    // real/later.txt, wherever the test was started.
    ASSERT_EQ(::symlink("real/later.txt", (dir / "dangling").c_str()), 0);

    ASSERT_TRUE(files::writeWhole(dir / "second", "through two links"));
    ASSERT_TRUE(files::writeWhole(dir / "dangling", "created"));

    EXPECT_TRUE(S_ISLNK(statOf(dir / "first").st_mode));
    EXPECT_TRUE(S_ISLNK(statOf(dir / "second").st_mode));
    EXPECT_TRUE(S_ISLNK(statOf(dir / "dangling").st_mode));
    EXPECT_EQ(readFile(dir / "real/target.txt"), "through two links");
    EXPECT_EQ(readFile(dir / "real/later.txt"), "created");
    // The folder of the real file is the one listed, since a work file left by either write could
    // stand there.
    EXPECT_EQ(entries(dir / "real"), (Names{"later.txt", "target.txt"}));
}

TEST_F(FileWriterTest, AFileWithOtherHardLinksIsRewrittenInPlace)
{
    // The old text has 13 bytes. The first new text, of 25, makes the file grow; the second, of 1,
    // needs the file cut, or "she old bytes" would be left.
    for (const std::string& text : {std::string("longer than the old bytes"), std::string("s")}) {
        SCOPED_TRACE(text);
        writeFile(dir / "one.txt", "the old bytes");
        ASSERT_EQ(::link((dir / "one.txt").c_str(), (dir / "two.txt").c_str()), 0);
        const ino_t inode = statOf(dir / "one.txt").st_ino;
        const auto result = files::writeWhole(dir / "one.txt", text);
        ASSERT_TRUE(result) << result.error;
        EXPECT_EQ(result.method, files::WriteMethod::InPlace);
        // Read through the name that was not written: a replacement would have left two.txt with
        // the old bytes.
        EXPECT_EQ(readFile(dir / "two.txt"), text);
        EXPECT_EQ(statOf(dir / "one.txt").st_ino, inode);
        EXPECT_EQ(entries(), (Names{"one.txt", "two.txt"}));  // the copy of the old bytes is gone
        // Both names go before the next round, where link would otherwise fail with EEXIST.
        fs::remove(dir / "one.txt");
        fs::remove(dir / "two.txt");
    }
}

TEST_F(FileWriterTest, NoFileCanStandWhereAFolderOrAMissingFolderIs)
{
    // A folder at the path and a missing folder on the way give different errors, and neither
    // attempt may leave anything in dir.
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
    // A work file named by adding even one byte to this name could not be created: the system
    // would answer ENAMETOOLONG.
    const auto result = files::writeWhole(dir / name, "new");
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(result.method, files::WriteMethod::Replaced);
    EXPECT_EQ(readFile(dir / name), "new");
    EXPECT_EQ(entries(), Names{name});
}

TEST_F(FileWriterTest, AWriteThatRunsOutOfRoomLeavesTheOldFileWhole)
{
    // Far shorter than the limit of 4096 bytes set below, while each 64 KiB piece is far longer:
    // putting the old text back fits, the new text does not.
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
        // Lives outside the block of the limit so it can be questioned afterwards. It is still
        // alive when the file and folder are checked, so the failing call itself must have undone
        // the write, not the destructor.
        files::FileWriter writer;
        {
            FileSizeLimit limit(4096);
            error = writer.open(target);
            // Only a text given in one piece has its size announced. The streamed case must fail
            // late, after "new\r\n" has already taken the place of the first 5 old bytes.
            if (c.pieces.size() == 1 && error == 0)
                error = writer.reserve(c.pieces[0].size());
            for (const auto& piece : c.pieces)
                if (error == 0)
                    error = writer.write(piece);
            if (error == 0)
                error = writer.commit();
        }
        // The error of the first call that failed; the calls after it are skipped, so nothing can
        // cover it up.
        EXPECT_EQ(error, EFBIG);
        EXPECT_EQ(writer.method(), c.hardLinked ? files::WriteMethod::InPlace : files::WriteMethod::Replaced);
        EXPECT_EQ(writer.keptCopy(), "");
        EXPECT_EQ(readFile(target), old);
        EXPECT_EQ(entries(), c.hardLinked ? (Names{"other.txt", "precious.txt"}) : Names{"precious.txt"});
        // fs::remove just returns false when there is no such file, as in the case without a hard
        // link.
        fs::remove(dir / "other.txt");
    }
}

TEST_F(FileWriterTest, WritesGoWhereThisUserMayWriteAndNoFurther)
{
    // Root passes over permission bits, which would make every refusal below succeed, so the body
    // runs in an unprivileged process.
    if (!runningUnprivileged())
        return expectUnprivilegedRerunPasses();
    fs::create_directory(dir / "locked");
    const fs::path writable = dir / "locked/writable.txt";
    const fs::path readOnly = dir / "locked/read-only.txt";
    writeFile(writable, "old");
    writeFile(readOnly, "old");
    // Two separate rights are set up: read-only.txt refuses its own bytes to be written, and mode
    // 0555 on the folder refuses new names while writable.txt can still be opened for writing.
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0555), 0);

    // The folder takes no new file: in place, with the old bytes kept in the state folder meanwhile.
    const StateFolder state;
    // The results are collected first and judged after the folder is open again; an ASSERT failing
    // in between would leave a folder that TearDown cannot empty.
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
    // Neither the refused new.txt nor a work file of the later attempt may show up here.
    EXPECT_EQ(entries(dir / "locked"), (Names{"read-only.txt", "writable.txt"}));
    // Made private, since it holds the old bytes of the user's files; empty once they are written.
    EXPECT_EQ(statOf(state.folder()).st_mode & 0777, 0700u);
    EXPECT_EQ(entries(state.folder()), Names{});
}

TEST_F(FileWriterTest, ReadOnlyIsTheOwnersWriteBit)
{
    const fs::path target = dir / "ro.txt";
    writeFile(target, "x");
    // 0464 lets the group write but not the owner, so it counts as read-only. Adding the owner's
    // write bit, 0200, gives 0664, which does not.
    ASSERT_EQ(::chmod(target.c_str(), 0464), 0);  // others' and group's bits do not count
    const auto mode = files::permissions(target);
    ASSERT_TRUE(mode);
    EXPECT_EQ(*mode, 0464u);
    EXPECT_TRUE(files::isReadOnly(*mode));
    ASSERT_TRUE(files::setPermissions(target, *mode | files::kOwnerWrite));
    EXPECT_EQ(statOf(target).st_mode & 07777, 0664u);
    EXPECT_FALSE(files::isReadOnly(0664));
    // A folder gives no permissions, just as a missing path does.
    EXPECT_EQ(files::permissions(dir), std::nullopt);
    EXPECT_EQ(files::permissions(dir / "missing"), std::nullopt);
}

// ---- Interruptions, through the writer's step seam ------------------------------------

namespace {

// The old and new texts differ at every length, so a fragment equals neither.
const std::string kOld = "old line one\r\nold line two\r\nold line three\r\n";

// One kind of rewrite to interrupt. Against the 44 bytes of kOld, the growing text has 55: its
// first two pieces cover the old bytes exactly and the third extends the file. The shrinking one
// has 14, so 30 old bytes must be cut off.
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

// Stops at the first error and then never commits. The writer is the caller's, so that it can
// still be asked for its kept copy after a failure.
int writePieces(const fs::path& target, const std::vector<std::string>& pieces, files::FileWriter& writer)
{
    int error = writer.open(target);
    for (const auto& piece : pieces)
        if (error == 0)
            error = writer.write(piece);
    return error != 0 ? error : writer.commit();
}

// The hook is told only the step, so the count and the chosen call live here. Both must be set
// before each run, or the count goes on from the last one.
int hookCalls = 0;
int hookAt = 0;

// SIGKILL cannot be caught, so no handler or destructor tidies up: what is on disk at that moment
// is what the next opening finds. This must run in a forked child.
int stopAtTheChosenStep(files::WriteStep)
{
    if (++hookCalls == hookAt)
        ::raise(SIGKILL);
    return 0;
}

// Fails exactly one call. The count has moved past hookAt by the time the writer undoes its work,
// so steps reported then succeed.
int failAtTheChosenStep(files::WriteStep) { return ++hookCalls == hookAt ? EIO : 0; }

}  // namespace

// A kill at each step in turn; then the file is opened as either program
// opens it. Returns how many kills left a journal to roll back.
int FileWriterTest::killAtEveryStep(const fs::path& folder, const Scenario& s, const StateFolder& state)
{
    const fs::path target = folder / "f.txt";
    const std::string want = joined(s.pieces);
    int rolledBack = 0;
    // A write with n steps takes n + 1 rounds: kills at steps 1 to n, then a round whose chosen
    // step never comes, which ends the loop.
    for (int k = 1;; ++k) {
        SCOPED_TRACE("stopped at step " + std::to_string(k));
        ::chmod(folder.c_str(), 0755);
        // The mode was set back just above because a round on a locked folder leaves it at 0555,
        // from which nothing could be removed.
        fs::remove_all(folder);
        fs::create_directory(folder);
        writeFile(target, kOld);
        if (s.hardLinked) {
            EXPECT_EQ(::link(target.c_str(), (folder / "g.txt").c_str()), 0);
        }
        const Names names = entries(folder);
        if (folder != dir)
            ::chmod(folder.c_str(), 0555);  // the folder takes no new file
        // The hook and its counters are set in the child's copy of memory, so the recovery below
        // runs in the parent without them.
        const pid_t child = ::fork();
        if (child == 0) {
            hookCalls = 0;
            hookAt = k;
            files::setStepHookForTesting(stopAtTheChosenStep);
            // The child leaves through _exit, which runs no destructors and none of the test
            // program's exit code; the folders remain the parent's to check and remove.
            files::FileWriter writer;
            ::_exit(writePieces(target, s.pieces, writer) == 0 ? 0 : 1);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        if (WIFEXITED(status)) {  // fewer steps than k: the write went through
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(readFile(target), want);
            // If the hook were never called, the first round would already end here with k at 1
            // and nothing tested; this bound catches that.
            EXPECT_GT(k, 4);
            return rolledBack;
        }
        EXPECT_TRUE(WIFSIGNALED(status));
        const files::Recovery recovery = files::recoverInterruptedWrite(target);
        // Busy would be wrong here: the writer is dead, and its locks went with it.
        EXPECT_TRUE(recovery.outcome == files::Recovery::Outcome::Nothing ||
                    recovery.outcome == files::Recovery::Outcome::RolledBack);
        rolledBack += recovery.outcome == files::Recovery::Outcome::RolledBack;
        const std::string now = readFile(target);
        // Which of the two it is depends on the step. A mixture fails, and the texts are chosen so
        // that no mixture looks like either.
        EXPECT_TRUE(now == kOld || now == want) << "neither old nor new: " << now;
        EXPECT_EQ(entries(folder), names);
        // The state folder need not have been made; listing a missing folder would throw, so its
        // existence is asked first.
        EXPECT_TRUE(!fs::exists(state.folder()) || entries(state.folder()).empty());
    }
}

TEST_F(FileWriterTest, AKillAtAnyStepLeavesOldOrNewBytesOnceTheFileIsOpenedAgain)
{
    const StateFolder state;
    for (const auto& s : kScenarios) {
        SCOPED_TRACE(s.name);
        // Without hard links the old file stays untouched until the new one takes its name, so no
        // kill may leave anything to roll back.
        const int rolledBack = killAtEveryStep(dir, s, state);
        // In place, some kills do fall between the first overwrite and the end.
        EXPECT_EQ(rolledBack > 0, s.hardLinked);
    }
}

TEST_F(FileWriterTest, AKillInAFolderThatTakesNoNewFileIsRolledBackFromTheStateFolder)
{
    if (!runningUnprivileged())
        return expectUnprivilegedRerunPasses();
    const StateFolder state;
    // The folder takes no journal: rewritten in place, hard links or not, with the journal kept in the state folder.
    for (const auto& s : kScenarios) {
        SCOPED_TRACE(s.name);
        // Here even the scenario without hard links must need a roll-back at some step, because a
        // replacement cannot be made in this folder.
        EXPECT_GT(killAtEveryStep(dir / "locked", s, state), 0);
    }
    ::chmod((dir / "locked").c_str(), 0755);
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
            // A known old time, so that a roll-back which leaves the time of the failed write on
            // the file is noticed.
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
            // Compared with the calls counted, not with the error: a result of 0 alone may also
            // mean that a step failed without harm, as in the next case.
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

TEST_F(FileWriterTest, OldBytesThatCannotBePutBackStayInTheJournalForTheNextOpening)
{
    const fs::path target = dir / "f.txt";
    writeFile(target, kOld);
    ASSERT_EQ(::link(target.c_str(), (dir / "g.txt").c_str()), 0);
    // The second piece fails, and so does putting the old bytes back.
    files::setStepHookForTesting([](files::WriteStep step) {
        // Makes every attempt to put the old bytes back fail, which leaves the journal as their
        // one whole copy.
        if (step == files::WriteStep::Restored)
            return EIO;
        // The && counts only Piece steps, whatever other steps come between: the first piece
        // passes and the second gets ENOSPC.
        return step == files::WriteStep::Piece && ++hookCalls == 2 ? ENOSPC : 0;
    });
    hookCalls = 0;
    files::FileWriter writer;
    // The caller hears why the write failed, ENOSPC, and not the EIO of the undoing that failed
    // after it.
    EXPECT_EQ(writePieces(target, {"NEW 1\r\n", "NEW 2\r\n"}, writer), ENOSPC);
    files::setStepHookForTesting(nullptr);
    // The journal stands beside the file under a hidden name made from the file's stat, and the
    // writer reports its path instead of deleting it.
    EXPECT_EQ(writer.keptCopy(), (dir / ("." + files::journalName(statOf(target)))).string());
    EXPECT_NE(readFile(target), kOld);

    // Opened by its other name and with the hook off, the file gets its old bytes back from that
    // same journal.
    const files::Recovery recovery = files::recoverInterruptedWrite(dir / "g.txt");
    EXPECT_EQ(recovery.outcome, files::Recovery::Outcome::RolledBack);
    EXPECT_EQ(recovery.journal, writer.keptCopy());
    EXPECT_EQ(readFile(target), kOld);
    EXPECT_EQ(entries(), (Names{"f.txt", "g.txt"}));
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
                // One piece is written and nothing committed, so the signal finds a work file, or
                // a half rewritten file and its journal. Exit status 1 would mean that the setup
                // itself failed.
                if (writer.open(target) != 0 || writer.write(s.pieces[0]) != 0)
                    ::_exit(1);
                ::kill(::getpid(), sig.signal);  // as a signal from outside comes, to the process
                // Returning would let the child run on into the parent's checks, so it waits here
                // until the signal ends it.
                for (;;)
                    ::pause();
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
            // The process must still die of the signal it was sent, so that whoever started it
            // sees the true cause and not an ordinary exit.
            EXPECT_EQ(WTERMSIG(status), sig.signal);
            EXPECT_EQ(readFile(target), kOld);
            EXPECT_EQ(entries(), names);
        }
    }
}

TEST_F(FileWriterTest, ASignalWhileThreadsWriteStopsEachAtASafePointAndUndoesIt)
{
    // Six threads write at once, piece by piece, four of them files with
    // other hard links (in place, through their journals), until a signal
    // comes at a random moment: every file is then old or new, as a whole.
    const StateFolder state;
    const std::string old(48 * 1024, 'o');
    std::string fresh;
    // Lines of 12 bytes pass 64 KiB at 5462 lines, 65544 bytes. Cut by 4096 that is 17 pieces, the
    // last of 8 bytes, and longer than the old 48 KiB.
    while (fresh.size() < 64 * 1024)
        fresh += "a new line\r\n";
    // A fixed seed gives the same delays in each run; how the threads interleave still varies.
    std::mt19937 random(24);
    int interrupted = 0;
    for (int round = 0; round < 24; ++round) {
        const auto& sig = hemlet::test::kCleanedSignals[round % 3];
        SCOPED_TRACE("round " + std::to_string(round) + ", " + sig.name);
        fs::remove_all(dir);
        fs::create_directory(dir);
        for (int i = 0; i < 6; ++i) {
            writeFile(dir / ("f" + std::to_string(i)), old);
            if (i < 4) {
                ASSERT_EQ(::link((dir / ("f" + std::to_string(i))).c_str(), (dir / ("g" + std::to_string(i))).c_str()),
                          0);
            }
        }
        const Names names = entries();
        const pid_t child = ::fork();
        if (child == 0) {
            files::cleanUpOnSignals();
            std::vector<std::thread> threads;
            for (int i = 0; i < 6; ++i)
                threads.emplace_back([&, i] {
                    files::FileWriter writer;
                    int error = writer.open(dir / ("f" + std::to_string(i)));
                    for (std::size_t at = 0; error == 0 && at < fresh.size(); at += 4096) {
                        error = writer.write(std::string_view(fresh).substr(at, 4096));
                        // 17 pauses of at least 200 microseconds stretch each write past 3.4 ms,
                        // so a signal sent within 6 ms may land before, during or after it.
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                    }
                    if (error == 0)
                        error = writer.commit();
                    // A signal must stop a writer, not make its calls fail: an error here ends the
                    // child with status 3, which the parent's check for 0 reports.
                    if (error != 0)
                        ::_exit(3);
                });
            for (auto& thread : threads)
                thread.join();
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 6000));
        ::kill(child, sig.signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Both endings are allowed. A child that finished before the signal is not yet reaped, so
        // the kill does nothing to it and it reports status 0.
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), sig.signal);
            ++interrupted;
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        for (int i = 0; i < 6; ++i) {
            const std::string now = readFile(dir / ("f" + std::to_string(i)));
            // Each file is judged alone: within one round some may be new and others old, but none
            // may be a mixture.
            EXPECT_TRUE(now == old || now == fresh) << "f" << i << " is neither old nor new";
        }
        EXPECT_EQ(entries(), names);
        EXPECT_TRUE(!fs::exists(state.folder()) || entries(state.folder()).empty());
    }
    // If all 24 children had finished before their signal, the rounds would have shown nothing
    // about interruption.
    EXPECT_GT(interrupted, 0);
}

TEST_F(FileWriterTest, ASignalIgnoredFromTheStartStaysIgnored)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGHUP, SIG_IGN);  // as nohup starts a program
        // Must see that SIGHUP is already ignored and leave it so; with a handler in place the
        // kill below would end the child, and WIFEXITED would be false.
        files::cleanUpOnSignals();
        ::kill(::getpid(), SIGHUP);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// ---- Work files and links ------------------------------------------------------------

TEST_F(FileWriterTest, ALeftoverWorkFileGoesWithTheNextWriteInItsFolderAndNothingElseDoes)
{
    // Makes a file with a chosen modification time, since age is part of what decides whether a
    // leftover goes.
    const auto make = [&](const std::string& name, std::time_t modified) {
        writeFile(dir / name, "left over");
        const timespec times[2] = {{modified, 0}, {modified, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, (dir / name).c_str(), times, 0), 0);
    };
    const std::time_t past = std::time(nullptr) - 3600;
    make(".hmAbC123", past);                       // a dead writer's: goes
    make(".hmLocked", past);                       // a living writer's, locked: stays
    make(".hmFuture", std::time(nullptr) + 3600);  // newer than this program: stays
    // A work file's name here is ".hm" and six more characters, as in ".hmAbC123"; this one has
    // eight.
    make(".hmTooLong1", past);                     // not a work file's name: stays
    make("hmNoDot", past);
    // A lock on a separate open file description keeps others out even within this process, so the
    // sweep meets it as it would a living writer's.
    const int living = ::open((dir / ".hmLocked").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(living, LOCK_EX), 0);
    if (::geteuid() == 0) {
        make(".hmOthers", past);  // another user's: stays
        ASSERT_EQ(::chown((dir / ".hmOthers").c_str(), 65534, 65534), 0);
    }

    // An ordinary write of an unrelated file is what sets off the sweep of its folder.
    ASSERT_TRUE(files::writeWhole(dir / "new.txt", "x"));
    ::close(living);
    Names want{".hmFuture", ".hmLocked", ".hmTooLong1", "hmNoDot", "new.txt"};
    // Index 2 keeps the list in the sorted order of entries(): ".hmOthers" comes after ".hmLocked"
    // and before ".hmTooLong1".
    if (::geteuid() == 0)
        want.insert(want.begin() + 2, ".hmOthers");
    EXPECT_EQ(entries(), want);
}

TEST_F(FileWriterTest, ALinkAnotherUserPlantedInASharedStickyFolderIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant another user's links";
    // /tmp as it stands on every system: sticky, open to all, the folder root's.
    const fs::path shared = dir / "shared";
    fs::create_directory(shared);
    // Set by chmod because create_directory gives no sticky bit and its mode is cut down by the
    // umask.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    fs::create_directory(dir / "own");
    writeFile(dir / "own/secret.txt", "root's own\r\n");
    const auto plant = [&](const fs::path& link, const fs::path& to, uid_t owner) {
        ASSERT_EQ(::symlink(to.c_str(), link.c_str()), 0);
        // lchown changes the owner of the link itself; chown would follow it and give away the
        // secret file instead.
        ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
    };
    plant(shared / "planted", dir / "own/secret.txt", 65534);
    plant(shared / "folder", dir / "own", 65534);
    plant(shared / "mine", dir / "own/secret.txt", 0);
    fs::create_directory(dir / "open");
    ASSERT_EQ(::chmod((dir / "open").c_str(), 0777), 0);  // open to all, yet not sticky
    // Same owner and same target as the planted link, so only the missing sticky bit explains why
    // this one is followed.
    plant(dir / "open/unsticky", dir / "own/secret.txt", 65534);
    const struct {
        const char* name;
        fs::path path;
        bool refused;
    } cases[] = {
        {"another user's link, at the end", shared / "planted", true},
        {"another user's link to a folder, on the way", shared / "folder/secret.txt", true},
        {"a link through a safe link to a planted one", dir / "via", true},
        {"this user's own link", shared / "mine", false},
        {"another user's link in a folder that is not sticky", dir / "open/unsticky", false},
        {"no link at all", dir / "own/secret.txt", false},
    };
    // The link belongs to this user and stands outside the shared folder, so the refusal must come
    // from the second link of the chain.
    ASSERT_EQ(::symlink((shared / "planted").c_str(), (dir / "via").c_str()), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files::refusedLink(c.path).has_value(), c.refused);
        // Only the refused paths are written to. The others do lead to secret.txt, and a write
        // through them would change the bytes that the check compares.
        if (c.refused) {
            EXPECT_EQ(files::writeWhole(c.path, "written").error, EACCES);
            EXPECT_EQ(readFile(dir / "own/secret.txt"), "root's own\r\n");
        }
    }
}
