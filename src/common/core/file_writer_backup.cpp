/*
 * Copies the old bytes into a work file in the backup's own folder, gives it the old file's
 * attributes, flushes it and only then gives it the backup's name. The steps up to the naming run
 * only while error is 0, so the first failure is the one returned.
 */
#include "common/core/file_writer_backup.h"

#include <cerrno>
#include <unistd.h>

#include "common/core/file_writer_copy.h"
#include "common/core/file_writer_names.h"
#include "common/core/file_writer_signals.h"
#include "common/core/file_writer_steps.h"
#include "common/core/file_writer_work.h"

namespace hemlet::files {

int keepBackup(int from, const std::string& backupPath, const struct stat& old)
{
    const off_t start = ::lseek(from, 0, SEEK_CUR);
    if (start < 0)
        return errno;
    WorkFile work;  // outlives the guard, whose undo refers to it
    WriteGuard guard([&work] { discardWork(work); });
    // Declared after guard, so it is released before the guard's destructor takes the registry
    // lock, which the clean-up holds while it waits for this mutex.
    const std::lock_guard hold(guard.mutex());
    int error = createWork(folderOf(backupPath), 0600, work);
    if (error == 0)
        error = reachStep(WriteStep::Created);
    if (error == 0)
        error = copyFrom(from, start, work.fd, 0);
    mode_t mode = old.st_mode & 07777;
    // The owner goes before the mode, as changing it may clear set-id bits; if it fails, 04755
    // becomes 0755.
    if (error == 0 && ::fchown(work.fd, old.st_uid, old.st_gid) != 0)
        mode &= 0777;  // set-id bits are not for a file of another owner
    if (error == 0 && ::fchmod(work.fd, mode) != 0)
        error = errno;
    // Set after the copy, whose writes would change the modification time.
    const struct timespec times[2] = {old.st_atim, old.st_mtim};
    if (error == 0 && ::futimens(work.fd, times) != 0)
        error = errno;
    if (error == 0)
        error = reachStep(WriteStep::Synced);
    if (error == 0 && ::fsync(work.fd) != 0)
        error = errno;
    if (error == 0)
        error = reachStep(WriteStep::Renamed);
    if (error == 0)
        error = nameWork(work, backupPath);
    discardWork(work);
    if (error == 0)
        syncFolder(folderOf(backupPath));
    return error;
}

}  // namespace hemlet::files
