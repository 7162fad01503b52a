// What the desktop remembers of its document's file, and how it tells a
// change another program made since from a file merely touched or replaced
// with the same bytes; and the words both programs use for a failed write.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <functional>

#include "common/core/file_access.h"
#include "common/core/file_errors.h"
#include "common/core/file_identity.h"
#include "support/FileBytes.h"

using namespace hemlet;
using namespace hemlet::test;
namespace fs = std::filesystem;

namespace {

void setModified(const fs::path& path, const timespec& when)
{
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace

TEST(FileIdentity, AChangeIsOtherBytesNotAnotherTimeOrInode)
{
    char name[] = "/tmp/hemlet-identity-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const fs::path dir = name, file = dir / "doc.txt";
    const timespec longAgo{1000000000, 5};
    timespec justNow{};
    ::clock_gettime(CLOCK_REALTIME, &justNow);
    // clang-format off
    const struct {
        const char* name;
        std::function<void()> meanwhile;
        files::FileChange want;
        bool readJustAfterAChange = false;  // else the file's time is long before it was read
    } cases[] = {
        {"untouched",                            [] {},                                             files::FileChange::Same},
        {"touched, the same bytes",              [&] { setModified(file, {2000000000, 0}); },       files::FileChange::Same},
        {"replaced by a new file, same bytes",   [&] { fs::remove(file); writeFile(file, "line\r\n"); },
                                                                                                    files::FileChange::Same},
        {"longer",                               [&] { writeFile(file, "line\r\nmore\r\n"); },     files::FileChange::Changed},
        {"the same length, other bytes",         [&] { writeFile(file, "LINE\r\n"); },              files::FileChange::Changed},
        // A change just after the file was read may keep its time (a coarse clock,
        // a file system of whole seconds): only the bytes can tell.
        {"other bytes, the time as read",        [&] { writeFile(file, "LINE\r\n"); setModified(file, justNow); },
                                                                                                    files::FileChange::Changed, true},
        {"deleted",                              [&] { fs::remove(file); },                         files::FileChange::Gone},
        {"a folder in its place",                [&] { fs::remove(file); fs::create_directory(file); },
                                                                                                    files::FileChange::Changed},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(file);
        writeFile(file, "line\r\n");
        setModified(file, c.readJustAfterAChange ? justNow : longAgo);
        struct stat st {};
        const auto bytes = files::readWhole(file, nullptr, &st);
        ASSERT_TRUE(bytes);
        files::FileIdentity known = files::identityOf(st, *bytes);
        c.meanwhile();
        EXPECT_EQ(files::changeSince(file, known), c.want);
        // Asked again, the same answer: a file found unchanged is known anew.
        EXPECT_EQ(files::changeSince(file, known), c.want);
    }
    fs::remove_all(dir);
}

TEST(FileErrors, AFullDiskIsSaidOnceForBothProgramsAndNamesAFarFolder)
{
    const struct {
        int err;
        const char* folder;
        const char* want;
    } cases[] = {
        {ENOSPC, "", "空き領域が足りません"},
        {ENOSPC, "/home/u/.local/state/hemlet", "/home/u/.local/state/hemlet の空き領域が足りません"},
        {EDQUOT, "/st", "/st のディスクの使用量の上限を超えます"},
        {EACCES, "/st", "アクセスが許可されていません"},  // no room problem: no folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        EXPECT_EQ(files::writeFailureReason(c.err, c.folder), c.want);
    }
    EXPECT_TRUE(files::isOutOfRoom(ENOSPC));
    EXPECT_FALSE(files::isOutOfRoom(EFBIG));
}
