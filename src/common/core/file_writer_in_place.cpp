// The rewrite in place, where a new file cannot stand in for the old one: the
// old bytes are copied first, and put back from the copy on any failure.
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "common/core/file_writer.h"
#include "common/core/file_writer_copy.h"
#include "common/core/file_writer_names.h"
#include "common/core/file_writer_signals.h"

namespace hemlet::files {

int FileWriter::openInPlace(bool regular)
{
    method_ = WriteMethod::InPlace;
    if (!regular) {
        // Non-blocking only for the opening, so that a pipe without a reader fails at once.
        fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0)
            return errno;
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        canReserve_ = false;
        return 0;
    }
    fd_ = ::open(target_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0)
        return errno;
    int error = ::fstat(fd_, &old_) == 0 ? 0 : errno;
    size_ = std::uint64_t(old_.st_size);
    if (error == 0)
        error = makeCopy();
    if (error != 0)
        release();
    return error;
}

int FileWriter::makeCopy()
{
    {
        SignalsHeld held;
        copyFd_ = createHidden(folderOf(target_), 0600, work_);
        if (copyFd_ < 0 && (errno == EACCES || errno == EPERM))
            copyFd_ = createHidden(temporaryFolder(), 0600, work_);
        if (copyFd_ < 0) {
            work_.clear();
            return errno;
        }
        entry_ = guardOnSignal(work_, fd_, copyFd_, old_);
    }
    inPlaceCopy_ = true;
    int error = reachStep(WriteStep::Created);
    std::vector<char> buffer(1 << 20);
    if (error == 0)
        error = copyBytes(fd_, copyFd_, buffer.data(), buffer.size());
    if (error == 0 && ::fsync(copyFd_) != 0)
        error = errno;
    if (error == 0) {
        syncFolder(folderOf(work_));
        error = reachStep(WriteStep::CopyWritten);
    }
    if (error == 0 && ::lseek(fd_, 0, SEEK_SET) < 0)
        error = errno;
    return error;
}

// From the first change on, the target no longer holds exactly the old bytes:
// a signal puts them back before the copy goes.
void FileWriter::touch()
{
    if (!inPlaceCopy_ || touched_)
        return;
    SignalsHeld held;
    setOnSignal(entry_, OnSignal::RestoreThenRemove);
    touched_ = true;
}

int FileWriter::finishInPlace()
{
    // The new bytes are whole on the disk: the copy has done its work.
    setOnSignal(entry_, OnSignal::RemoveWork);
    touched_ = false;
    (void)reachStep(WriteStep::CopyRemoved);  // a copy that stays is no failure of the write
    release();
    return 0;
}

void FileWriter::restore()
{
    touched_ = false;
    const struct timespec times[2] = {old_.st_atim, old_.st_mtim};
    std::vector<char> buffer(1 << 20);
    int error = reachStep(WriteStep::Restored);
    if (error == 0)
        error = putBack(copyFd_, fd_, old_.st_size, times, buffer.data(), buffer.size());
    if (error == 0)
        return;
    // The old bytes live on only in the copy: it stays, and the caller names it.
    SignalsHeld held;
    keptCopy_ = work_;
    work_.clear();
    releaseGuard(entry_);
    entry_ = -1;
}

}  // namespace hemlet::files
