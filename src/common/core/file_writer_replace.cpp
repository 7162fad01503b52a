// The usual write: a new file beside the target, renamed over it once whole.
#include <cerrno>
#include <unistd.h>

#include "common/core/file_writer.h"
#include "common/core/file_writer_names.h"
#include "common/core/file_writer_signals.h"

namespace hemlet::files {

namespace {

// Gives the new file the old one's owner and permissions. Returns EPERM when
// the owner cannot be kept (the caller then writes in place), errno otherwise.
int adopt(int fd, const struct stat& old)
{
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return errno;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return EPERM;
    // After the owner: changing it may clear the set-id bits.
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        return errno;
    return 0;
}

}  // namespace

int FileWriter::openReplacement(bool existed)
{
    {
        SignalsHeld held;
        // Private until it has the old file's permissions.
        fd_ = createHidden(folderOf(target_), existed ? 0600 : 0666, work_);
        if (fd_ < 0) {
            const int error = errno;
            work_.clear();
            if (existed && (error == EACCES || error == EPERM))
                return openInPlace(true);  // the folder takes no new file
            return error;
        }
        entry_ = guardOnSignal(work_, -1, -1, old_);
    }
    int error = reachStep(WriteStep::Created);
    if (error == 0 && existed)
        error = adopt(fd_, old_);
    if (error != 0)
        release();
    if (error == EPERM && existed)
        return openInPlace(true);  // never silently a new owner
    return error;
}

int FileWriter::finishReplacement()
{
    const int closed = ::close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    if (closed != 0)
        return fail(closed);
    if (const int error = reachStep(WriteStep::Renamed))
        return fail(error);
    {
        SignalsHeld held;
        if (::rename(work_.c_str(), target_.c_str()) != 0)
            return fail(errno);
        releaseGuard(entry_);
        entry_ = -1;
        work_.clear();
    }
    syncFolder(folderOf(target_));
    return 0;
}

}  // namespace hemlet::files
