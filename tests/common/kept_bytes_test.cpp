// The loaded bytes the window keeps for putting them back: a large file's on
// the disk where nothing else reaches them, a small one's (or any, when the
// disk takes no copy) in memory; either way exactly the bytes read, whatever
// happens to the file afterwards.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/core/kept_bytes.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/RefusedReads.h"

using namespace hemlet;
using namespace hemlet::test;
namespace fs = std::filesystem;

namespace {

class KeptBytesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/hemlet-kept-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
        policy.folder = (dir / "cache" / "hemlet").string();
        policy.diskFrom = 1000;
        for (std::size_t i = 0; i < 300 * 1024; ++i)
            large += char(i * 7 + i / 251);
        writeFile(dir / "large.txt", large);
        writeFile(dir / "small.txt", "small\r\n");
    }
    void TearDown() override { fs::remove_all(dir); }

    std::optional<files::KeptBytes> keep(const char* name) { return files::readToKeep(dir / name, policy); }

    fs::path dir;
    files::KeepPolicy policy;
    std::string large;
};

// Another program rewrites the file where it is (as cp or a shell's > do), cuts
// it, or removes it: the kept bytes stay those read, and the disk's copy has no
// name in the folder.
TEST_F(KeptBytesTest, ALargeFileIsKeptOnTheDiskAndOutlivesWhatHappensToTheFile)
{
    const struct {
        const char* name;
        void (*change)(const fs::path&);
    } changes[] = {
        {"rewritten in place", [](const fs::path& p) { writeFile(p, std::string(400 * 1024, 'x')); }},
        {"cut short", [](const fs::path& p) { fs::resize_file(p, 10); }},
        {"removed", [](const fs::path& p) { fs::remove(p); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        writeFile(dir / "large.txt", large);
        struct stat status {};
        std::optional<files::KeptBytes> kept = files::readToKeep(dir / "large.txt", policy, nullptr, &status);
        ASSERT_TRUE(kept);
        EXPECT_TRUE(kept->onDisk());
        EXPECT_EQ(status.st_size, off_t(large.size()));
        c.change(dir / "large.txt");
        EXPECT_TRUE(kept->view() == large);
        // Let go of, then read again from the disk.
        kept->release();
        kept->release(kept->view().substr(5000, 100));
        EXPECT_TRUE(kept->view() == large);
        EXPECT_TRUE(fs::is_empty(policy.folder));
    }
    struct stat folder {};
    ASSERT_EQ(::stat(policy.folder.c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    // A move keeps the mapping with its new owner.
    std::optional<files::KeptBytes> kept = keep("small.txt");
    writeFile(dir / "large.txt", large);
    files::KeptBytes moved = std::move(*keep("large.txt"));
    *kept = std::move(moved);
    EXPECT_TRUE(kept->view() == large);
}

// Small files, and large ones where no copy can be made on the disk, are read
// into memory: the same bytes, nothing lost, nothing left behind.
TEST_F(KeptBytesTest, WithoutACopyOnTheDiskTheBytesAreKeptInMemory)
{
    std::optional<files::KeptBytes> small = keep("small.txt");
    ASSERT_TRUE(small);
    EXPECT_FALSE(small->onDisk());
    EXPECT_EQ(small->view(), "small\r\n");
    small->release();
    EXPECT_EQ(small->view(), "small\r\n");

    writeFile(dir / "a file", "");
    const struct {
        const char* name;
        std::string folder;
        rlim_t fileSizeLimit;
    } cases[] = {
        {"a folder that cannot be made (a file is in the way)", (dir / "a file" / "hemlet").string(), RLIM_INFINITY},
        {"a disk that takes no more (a file size limit stands for it)", policy.folder, 64 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        policy.folder = c.folder;
        std::optional<files::KeptBytes> kept;
        {
            const FileSizeLimit limit(c.fileSizeLimit);
            kept = keep("large.txt");
        }
        ASSERT_TRUE(kept);
        EXPECT_FALSE(kept->onDisk());
        EXPECT_TRUE(kept->view() == large);
    }
    EXPECT_TRUE(fs::is_empty(dir / "cache" / "hemlet"));
}

TEST_F(KeptBytesTest, WhatCannotBeReadIsRefusedAsAWholeReadRefusesIt)
{
    expectRefusedReads(
        dir, [this](const fs::path& path, int* error) { return files::readToKeep(path, policy, error).has_value(); });
    writeFile(dir / "empty.txt", "");
    std::optional<files::KeptBytes> empty = keep("empty.txt");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(KeptBytesFolder, IsTheUsersCacheFolder)
{
    const char* saved = std::getenv("XDG_CACHE_HOME");
    const std::string before = saved ? saved : "";
    ::setenv("XDG_CACHE_HOME", "/cache/mine", 1);
    EXPECT_EQ(files::cacheFolder(), "/cache/mine/hemlet");
    ::setenv("XDG_CACHE_HOME", "relative", 1);
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    if (!home.empty() && home[0] == '/') {
        EXPECT_EQ(files::cacheFolder(), home + "/.cache/hemlet");
    }
    if (saved)
        ::setenv("XDG_CACHE_HOME", before.c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
