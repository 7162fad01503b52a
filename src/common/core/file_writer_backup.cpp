#include "common/core/file_writer_backup.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "common/core/file_writer_copy.h"
#include "common/core/file_writer_names.h"
#include "common/core/file_writer_signals.h"
#include "common/core/file_writer_steps.h"

namespace hemlet::files {

int keepBackup(const std::string& from, const std::string& backupPath, const struct stat& old)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    std::string work;
    int fd, entry;
    {
        SignalsHeld held;
        fd = createHidden(folderOf(backupPath), 0600, work);
        if (fd < 0) {
            const int error = errno;
            ::close(in);
            return error;
        }
        entry = guardOnSignal(work, -1, -1, old);
    }
    std::vector<char> buffer(1 << 20);
    int error = reachStep(WriteStep::Created);
    if (error == 0)
        error = copyBytes(in, fd, buffer.data(), buffer.size());
    ::close(in);
    mode_t mode = old.st_mode & 07777;
    if (error == 0 && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        mode &= 0777;  // set-id bits are not for a file of another owner
    if (error == 0 && ::fchmod(fd, mode) != 0)
        error = errno;
    const struct timespec times[2] = {old.st_atim, old.st_mtim};
    if (error == 0 && ::futimens(fd, times) != 0)
        error = errno;
    if (error == 0)
        error = reachStep(WriteStep::Synced);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0)
        error = reachStep(WriteStep::Renamed);
    {
        SignalsHeld held;
        if (error == 0 && ::rename(work.c_str(), backupPath.c_str()) != 0)
            error = errno;
        if (error != 0)
            ::unlink(work.c_str());
        releaseGuard(entry);
    }
    if (error == 0)
        syncFolder(folderOf(backupPath));
    return error;
}

}  // namespace hemlet::files
