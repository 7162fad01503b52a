#include "common/core/file_writer_work.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/core/file_writer_names.h"

namespace hemlet::files {

namespace {

// A leftover is older than this program: what is newer may be another's work.
const struct timespec programStart = [] {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}();

bool before(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Naming an unnamed file goes through its entry in /proc, which a system
// without /proc (a bare container) lacks: there every work file is named.
bool canNameUnnamedFiles()
{
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

int linkUnnamed(int fd, const std::string& name)
{
    const std::string entry = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, entry.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

void removeFrom(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const int at = ::dirfd(dir);
    const uid_t me = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat st {};
        if (!isWorkFileName(name) || ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != me || !before(st.st_mtim, programStart))
            continue;
        const int fd = ::openat(at, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat open {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &open) == 0 && open.st_ino == st.st_ino &&
            open.st_dev == st.st_dev)
            ::unlinkat(at, name.c_str(), 0);
        ::close(fd);
    }
    ::closedir(dir);
}

}  // namespace

int createWork(const std::string& folder, mode_t mode, WorkFile& work)
{
    removeLeftovers(folder);
    work = WorkFile{-1, folder, {}};
    if (canNameUnnamedFiles()) {
        work.fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        // Kernels and file systems without unnamed files say so in several ways.
        if (work.fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return errno;
    }
    if (work.fd < 0)
        work.fd = createHidden(folder, mode, work.name);
    if (work.fd < 0) {
        work.name.clear();
        return errno;
    }
    // Held until the descriptor closes: the mark of a living writer.
    ::flock(work.fd, LOCK_EX);
    return 0;
}

int nameWork(WorkFile& work, const std::string& target)
{
    if (work.name.empty()) {
        // A new file takes its name at once; an old one is replaced by a rename.
        if (const int error = linkUnnamed(work.fd, target); error != EEXIST)
            return error;
        for (int attempt = 0; attempt < 100 && work.name.empty(); ++attempt) {
            const std::string hidden = hiddenName(work.folder);
            if (const int error = linkUnnamed(work.fd, hidden); error == 0)
                work.name = hidden;
            else if (error != EEXIST)
                return error;
        }
        if (work.name.empty())
            return EEXIST;
    }
    if (::rename(work.name.c_str(), target.c_str()) != 0)
        return errno;
    work.name.clear();
    return 0;
}

void discardWork(WorkFile& work)
{
    if (!work.name.empty())
        ::unlink(work.name.c_str());
    if (work.fd >= 0)
        ::close(work.fd);
    work = WorkFile{};
}

void removeLeftovers(const std::string& folder)
{
    static std::mutex mutex;
    static std::set<std::string> done;
    {
        const std::lock_guard lock(mutex);
        if (!done.insert(folder).second)
            return;
    }
    removeFrom(folder);
}

}  // namespace hemlet::files
