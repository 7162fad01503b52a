// The file layer under the file commands: whole reads, and writes that never
// leave half a file where the old one was.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/DocumentFile.h"
#include "support/TestFiles.h"
#include "support/Unprivileged.h"

using namespace hemlet;
using namespace hemlet::test;
using namespace Qt::Literals::StringLiterals;
namespace df = hemlet::documentfile;

namespace {

// Tries whole-file reads, writes and permission changes on real files in a temporary folder made
// anew for each test. A test prepares its files with plain system calls, makes the call, then
// looks at the disk itself: bytes, mode, inode, link type and the names left in the folder. A
// write's result carries an error number and a method: Replaced when a new file took the name,
// InPlace when the existing one was rewritten. Limits, masks and modes changed for a test are put
// back before its assertions can return early.
class FileCommandsDocumentFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& name) const { return dir.filePath(name); }
    static std::string native(const QString& p) { return QFile::encodeName(p).toStdString(); }
    static struct stat statOf(const QString& p)
    {
        struct stat st {};
        // lstat does not follow a symbolic link, so a link reports itself; the S_ISLNK checks rest
        // on this.
        EXPECT_EQ(::lstat(QFile::encodeName(p).constData(), &st), 0) << p.toStdString();
        return st;
    }
    // Every name in the folder, hidden ones included: a stray temporary shows here.
    QStringList entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::Name);
    }

    QTemporaryDir dir;
};

// From root: runs the current test again as an unprivileged user and takes its result.
}  // namespace

TEST_F(FileCommandsDocumentFile, ReadsRegularFilesWholeAndRefusesTheRest)
{
    std::string big(300 * 1024, '\0');
    // i * 7 alone repeats every 256 bytes. The i / 251 term breaks that: byte 0 is 0, but byte 256
    // is (1792 + 1) mod 256 = 1, so a block lost or read twice shows.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 251);
    writeBytes(path(u"big.bin"_s), big);
    EXPECT_EQ(df::readWhole(native(path(u"big.bin"_s))), big);
    writeBytes(path(u"empty.txt"_s), "");
    // An empty file is a success with no bytes; nullopt is kept for failure.
    EXPECT_EQ(df::readWhole(native(path(u"empty.txt"_s))), std::string());

    // A plain open of a pipe for reading blocks until a writer comes, so a reader that did not
    // guard against it would hang here.
    ASSERT_EQ(::mkfifo(native(path(u"pipe"_s)).c_str(), 0644), 0);
    const struct { const char* name; QString path; int error; } refused[] = {
        {"a folder", dir.path(), EISDIR},
        {"a missing file", path(u"missing.txt"_s), ENOENT},
        {"a pipe, without waiting for a writer", path(u"pipe"_s), EINVAL},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        int error = 0;
        EXPECT_EQ(df::readWhole(native(r.path), &error), std::nullopt);
        EXPECT_EQ(error, r.error);
    }
}

TEST_F(FileCommandsDocumentFile, ReplacingKeepsPermissionsAndOwnerAndLeavesNoTemporary)
{
    const QString target = path(u"kept.txt"_s);
    writeBytes(target, "old");
    ASSERT_EQ(::chmod(native(target).c_str(), 0640), 0);
    // Only root can give a file to another owner. A replacement made by root would belong to root,
    // so finding 65534 afterwards shows that the owner was carried over.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(native(target).c_str(), 65534, 65534), 0);
    }
    const ino_t oldInode = statOf(target).st_ino;

    const auto result = df::writeWhole(native(target), "new bytes");
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(result.method, df::WriteMethod::Replaced);
    EXPECT_EQ(readBytes(target), "new bytes");
    const struct stat st = statOf(target);
    EXPECT_NE(st.st_ino, oldInode);  // a new file took the name
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_EQ(entries(), QStringList{u"kept.txt"_s});
}

TEST_F(FileCommandsDocumentFile, ANewFileTakesTheUsualPermissions)
{
    // The mask is fixed so that the result does not hang on the environment: 0666 without 022 is
    // 0644. It belongs to the whole process, so it is put back straight after the write.
    const mode_t old = ::umask(022);
    const auto result = df::writeWhole(native(path(u"new.txt"_s)), "x");
    ::umask(old);
    ASSERT_TRUE(result);
    EXPECT_EQ(statOf(path(u"new.txt"_s)).st_mode & 07777, 0644u);
    EXPECT_EQ(entries(), QStringList{u"new.txt"_s});
}

TEST_F(FileCommandsDocumentFile, ALinkStaysALinkAndItsFileTakesTheBytes)
{
    QDir(dir.path()).mkdir(u"real"_s);
    writeBytes(path(u"real/target.txt"_s), "old");
    // A relative link to a link to the file, and a link to a file not there yet.
    ASSERT_EQ(::symlink("real/target.txt", native(path(u"first"_s)).c_str()), 0);
    // This link is absolute, while the one it names is relative. A relative target counts from the
    // folder of the link, not from the working directory.
    ASSERT_EQ(::symlink(native(path(u"first"_s)).c_str(), native(path(u"second"_s)).c_str()), 0);
    ASSERT_EQ(::symlink("real/later.txt", native(path(u"dangling"_s)).c_str()), 0);

    ASSERT_TRUE(df::writeWhole(native(path(u"second"_s)), "through two links"));
    ASSERT_TRUE(df::writeWhole(native(path(u"dangling"_s)), "created"));

    EXPECT_TRUE(S_ISLNK(statOf(path(u"first"_s)).st_mode));
    EXPECT_TRUE(S_ISLNK(statOf(path(u"second"_s)).st_mode));
    EXPECT_TRUE(S_ISLNK(statOf(path(u"dangling"_s)).st_mode));
    EXPECT_EQ(readBytes(path(u"real/target.txt"_s)), "through two links");
    EXPECT_EQ(readBytes(path(u"real/later.txt"_s)), "created");
    // A temporary left beside the real file would show as a third name.
    EXPECT_EQ(QDir(path(u"real"_s)).entryList(QDir::Files | QDir::Hidden),
              (QStringList{u"later.txt"_s, u"target.txt"_s}));
}

TEST_F(FileCommandsDocumentFile, AFileWithOtherHardLinksIsRewrittenInPlace)
{
    writeBytes(path(u"one.txt"_s), "old");
    ASSERT_EQ(::link(native(path(u"one.txt"_s)).c_str(), native(path(u"two.txt"_s)).c_str()), 0);
    const auto result = df::writeWhole(native(path(u"one.txt"_s)), "shared");
    ASSERT_TRUE(result);
    // Replacing would put a new inode under one.txt and leave two.txt with the old bytes, so both
    // names keep the same content only if the file is rewritten.
    EXPECT_EQ(result.method, df::WriteMethod::InPlace);
    EXPECT_EQ(readBytes(path(u"two.txt"_s)), "shared");
}

TEST_F(FileCommandsDocumentFile, NoFileCanStandWhereAFolderOrAMissingFolderIs)
{
    EXPECT_EQ(df::writeWhole(native(dir.path()), "x").error, EISDIR);
    EXPECT_EQ(df::writeWhole(native(path(u"no/such/file.txt"_s)), "x").error, ENOENT);
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(FileCommandsDocumentFile, AWriteThatRunsOutOfRoomLeavesTheOldFileWhole)
{
    const QString target = path(u"precious.txt"_s);
    writeBytes(target, "the old text\r\n");
    const std::string text(64 * 1024, 'n');

    // A file size limit stands for a full disk: writes past it fail with EFBIG.
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit drops; with the hard limit as it was, the old value can be set again
    // without privileges.
    small.rlim_cur = 4096;
    // Passing the limit also raises SIGXFSZ, which ends the process by default. Once it is
    // ignored, the write returns the error instead.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // 65536 bytes against a limit of 4096, so the write fails partway and not at its start.
    const auto result = df::writeWhole(native(target), text);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);

    EXPECT_EQ(result.error, EFBIG);
    EXPECT_EQ(readBytes(target), "the old text\r\n");
    EXPECT_EQ(entries(), QStringList{u"precious.txt"_s});
}

TEST_F(FileCommandsDocumentFile, WritesGoWhereThisUserMayWriteAndNoFurther)
{
    // Root is not held back by mode bits, so the refusals below would not come about for it.
    if (!runningUnprivileged())
        return expectUnprivilegedRerunPasses();
    QDir(dir.path()).mkdir(u"locked"_s);
    const QString writable = path(u"locked/writable.txt"_s);
    const QString readOnly = path(u"locked/read-only.txt"_s);
    writeBytes(writable, "old");
    writeBytes(readOnly, "old");
    ASSERT_EQ(::chmod(native(readOnly).c_str(), 0444), 0);
    // 0555 takes no new names, so no temporary can be made here and a writable file can only be
    // rewritten in place.
    ASSERT_EQ(::chmod(native(path(u"locked"_s)).c_str(), 0555), 0);

    const auto written = df::writeWhole(native(writable), "new");
    const auto refused = df::writeWhole(native(readOnly), "new");
    const auto created = df::writeWhole(native(path(u"locked/new.txt"_s)), "new");
    ::chmod(native(path(u"locked"_s)).c_str(), 0755);
    // Where new files may go, a file this user may not write is not replaced either.
    const auto replaced = df::writeWhole(native(readOnly), "new");

    // Checked only now that the folder is 0755 again: an ASSERT returns at once, and a locked
    // folder could not be cleared away.
    ASSERT_TRUE(written) << written.error;
    EXPECT_EQ(written.method, df::WriteMethod::InPlace);
    EXPECT_EQ(readBytes(writable), "new");
    EXPECT_EQ(refused.error, EACCES);
    EXPECT_EQ(readBytes(readOnly), "old");
    EXPECT_EQ(created.error, EACCES);
    // Renaming over a file needs rights on the folder only, which 0755 grants, so this refusal has
    // to come from the file's own mode.
    EXPECT_EQ(replaced.error, EACCES);
    EXPECT_EQ(QDir(path(u"locked"_s)).entryList(QDir::Files | QDir::Hidden),
              (QStringList{u"read-only.txt"_s, u"writable.txt"_s}));
}

TEST_F(FileCommandsDocumentFile, ReadOnlyIsTheOwnersWriteBit)
{
    const QString target = path(u"ro.txt"_s);
    writeBytes(target, "x");
    ASSERT_EQ(::chmod(native(target).c_str(), 0464), 0);  // others' and group's bits do not count
    const auto mode = df::permissions(native(target));
    ASSERT_TRUE(mode);
    EXPECT_EQ(*mode, 0464u);
    EXPECT_TRUE(df::isReadOnly(*mode));
    // Only the owner's bit is added: 0464 | 0200 is 0664.
    ASSERT_TRUE(df::setPermissions(native(target), *mode | df::kOwnerWrite));
    EXPECT_EQ(statOf(target).st_mode & 07777, 0664u);
    EXPECT_FALSE(df::isReadOnly(0664));
    // A folder has a mode too, but it gets nullopt just like a missing name.
    EXPECT_EQ(df::permissions(native(dir.path())), std::nullopt);
    EXPECT_EQ(df::permissions(native(path(u"missing"_s))), std::nullopt);
}
