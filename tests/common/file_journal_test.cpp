// The journal of a rewrite in place, as the next opening of the file finds it:
// a whole one puts the old bytes back, and no other kind is ever used.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "common/core/checksum.h"
#include "common/core/file_journal.h"
#include "support/FileBytes.h"
#include "support/InterruptedWrite.h"
#include "support/StateFolder.h"

using namespace hemlet;
using namespace hemlet::test;
namespace fs = std::filesystem;
using Outcome = files::Recovery::Outcome;

namespace {

const std::string kOld = "the old text, line one\r\nline two\r\n";

class FileJournalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array;
        // dir is set only once the folder exists.
        char name[] = "/tmp/hemlet-journal-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }

    // f.txt, with a second name g.txt, killed halfway through a rewrite: its journal is returned.
    fs::path interrupted()
    {
        // A case may leave a journal or a swapped file behind, so each call starts again from an
        // empty folder.
        fs::remove_all(dir);
        fs::create_directory(dir);
        writeFile(target(), kOld);
        // The old time is set before the kill, so a roll-back that brought back the bytes alone
        // would show at the st_mtim check.
        const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, target().c_str(), times, 0), 0);
        fs::create_hard_link(target(), dir / "g.txt");
        EXPECT_TRUE(killMidRewrite(target(), "NEW", " BYTES"));
        struct stat st {};
        EXPECT_EQ(::stat(target().c_str(), &st), 0);
        // The journal is found from what stat says of the file. A rewrite in place keeps the same
        // file, so a stat taken after the kill still leads to it.
        const fs::path journal = files::journalBeside(target(), st);
        EXPECT_TRUE(fs::exists(journal));
        return journal;
    }
    fs::path target() const { return dir / "f.txt"; }

    fs::path dir;
    StateFolder state;
};

// Overwrites a single byte: with no O_TRUNC in the open, the other bytes and the length stay as
// they were.
void flipByte(const fs::path& file, off_t at, char to)
{
    const int fd = ::open(file.c_str(), O_WRONLY);
    ASSERT_EQ(::pwrite(fd, &to, 1, at), 1);
    ::close(fd);
}

}  // namespace

TEST_F(FileJournalTest, OnlyAWholeJournalOfThisFileSaysWhatItHeld)
{
    // kOld with its first three bytes, "the", overwritten by "NEW": the first piece landed, "
    // BYTES" did not, and the length is still 34.
    const std::string fragment = "NEW old text, line one\r\nline two\r\n";
    const struct {
        const char* name;
        std::function<void(const fs::path& journal)> meanwhile;
        Outcome outcome;
        std::string after;  // what the file holds afterwards
        bool journalStays;
    } cases[] = {
        {"whole: the old bytes come back", [](const fs::path&) {}, Outcome::RolledBack, kOld, false},
        {"cut short: its write never touched the file, it goes",
         [](const fs::path& j) { fs::resize_file(j, fs::file_size(j) - 1); }, Outcome::Nothing, fragment, false},
        {"a data byte changed: the checksum tells, it goes",
         [](const fs::path& j) { flipByte(j, files::Journal::kDataOffset + 3, 'X'); }, Outcome::Nothing, fragment,
         false},
        {"marked done: the new bytes were whole, it goes", [](const fs::path& j) { flipByte(j, 8, 'D'); },
         Outcome::Nothing, fragment, false},
        {"another file now has the name: left to the file it is for",
         [this](const fs::path&) {
             // Both names have to go: with g.txt left, the rewritten file would live on under it.
             // What then takes the name f.txt is another file, which must not get the old bytes.
             fs::remove(target());
             fs::remove(dir / "g.txt");
             writeFile(target(), "a new file\r\n");
         },
         Outcome::Nothing, "a new file\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path journal = interrupted();
        // Proves that the kill left a fragment; had the file still held kOld, the first case would
        // pass with no roll-back at all.
        EXPECT_EQ(readFile(target()), fragment);
        c.meanwhile(journal);
        const files::Recovery recovery = files::recoverInterruptedWrite(target());
        EXPECT_EQ(recovery.outcome, c.outcome);
        EXPECT_EQ(readFile(target()), c.after);
        EXPECT_EQ(fs::exists(journal), c.journalStays);
        if (c.outcome == Outcome::RolledBack) {
            EXPECT_EQ(recovery.journal, journal.string());
            struct stat st {};
            ::stat(target().c_str(), &st);
            EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);  // the old time too
        }
    }
}

TEST_F(FileJournalTest, TheOtherNameOfAHardLinkedFileFindsItsJournal)
{
    const fs::path journal = interrupted();
    // Asked through g.txt although the rewrite went through f.txt: both names lead to one inode,
    // and so to one journal.
    EXPECT_EQ(files::recoverInterruptedWrite(dir / "g.txt").outcome, Outcome::RolledBack);
    EXPECT_EQ(readFile(dir / "g.txt"), kOld);
    EXPECT_FALSE(fs::exists(journal));
}

TEST_F(FileJournalTest, AJournalItsWriterStillHoldsIsLeftToIt)
{
    const fs::path journal = interrupted();
    // A flock belongs to the open file description, so this separate open stands in for a living
    // writer even within one process. Closing it drops the lock, and the same journal is then
    // rolled back by the last call.
    const int living = ::open(journal.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(living, LOCK_EX), 0);
    const files::Recovery recovery = files::recoverInterruptedWrite(target());
    ::close(living);
    EXPECT_EQ(recovery.outcome, Outcome::Busy);
    EXPECT_TRUE(fs::exists(journal));
    EXPECT_EQ(files::recoverInterruptedWrite(target()).outcome, Outcome::RolledBack);
}

TEST_F(FileJournalTest, AJournalOfAnotherUserIsNotTrusted)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make another user's journal";
    // Planted in a folder open to all, it would roll root's file back to whatever it says.
    const fs::path journal = interrupted();
    // The journal is now user 65534's while the file is still root's: it is neither used nor
    // deleted.
    ASSERT_EQ(::chown(journal.c_str(), 65534, 65534), 0);
    EXPECT_EQ(files::recoverInterruptedWrite(target()).outcome, Outcome::Nothing);
    EXPECT_TRUE(fs::exists(journal));
    ASSERT_EQ(::chown(target().c_str(), 65534, 65534), 0);  // the file's owner made it: trusted
    EXPECT_EQ(files::recoverInterruptedWrite(target()).outcome, Outcome::RolledBack);
    EXPECT_EQ(readFile(target()), kOld);
}

TEST(Checksum, IsXxh64InAnyCutOfTheBytes)
{
    // The published values of XXH64 with seed 0.
    const struct {
        // The first three inputs are shorter than the 32-byte stripe XXH64 works in; the last, of
        // 39 bytes, fills one stripe and leaves a tail of 7.
        std::string bytes;
        std::uint64_t want;
    } cases[] = {
        {"", 0xEF46DB3751D8E999ull},
        {"a", 0xD24EC4F1A98C6E5Bull},
        {"abc", 0x44BC2CF5AD770999ull},
        {"Nobody inspects the spammish repetition", 0xFBCEA83C8A378BF1ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(files::checksumOf(c.bytes), c.want);
    }
    std::string long_(1000, '\0');
    // i * 31 alone would repeat every 256 bytes; adding i / 7 breaks the repeat, so stripes taken
    // in the wrong order change the sum.
    for (std::size_t i = 0; i < long_.size(); ++i)
        long_[i] = char(i * 31 + i / 7);
    // Sizes below, at and just above one 32-byte stripe, and one that leaves a single byte over.
    // substr shortens the last piece: in sevens, 1000 bytes end with a piece of 6.
    for (const std::size_t piece : {1u, 7u, 32u, 33u, 999u}) {
        SCOPED_TRACE(piece);
        files::Checksum sum;
        for (std::size_t at = 0; at < long_.size(); at += piece)
            sum.add(std::string_view(long_).substr(at, piece));
        EXPECT_EQ(sum.value(), files::checksumOf(long_));
    }
}
