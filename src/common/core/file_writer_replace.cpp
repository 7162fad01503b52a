// The usual write: a new file beside the target, given its name once whole.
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
    guard_ = std::make_unique<WriteGuard>([this] { undoOnSignal(); });
    int error;
    {
        const std::lock_guard hold(guard_->mutex());
        // Private until it has the old file's permissions.
        error = createWork(folderOf(target_), existed ? 0600 : 0666, work_);
        fd_ = work_.fd;
        if (error == 0)
            error = reachStep(WriteStep::Created);
        if (error == 0 && existed)
            error = adopt(fd_, old_);
    }
    if (error == 0)
        return 0;
    release();
    // The folder takes no new file, or the owner could not be kept: never silently a new owner.
    if (existed && (error == EACCES || error == EPERM))
        return openInPlace(true);
    return error;
}

int FileWriter::finishReplacement()
{
    int error = reachStep(WriteStep::Renamed);
    if (error == 0) {
        const std::lock_guard hold(guard_->mutex());
        error = nameWork(work_, target_);
    }
    if (error != 0)
        return fail(error);
    syncFolder(folderOf(target_));
    release();
    return 0;
}

}  // namespace hemlet::files
