// The rewrite in place, where a new file cannot stand in for the old one: the
// old bytes go into a journal first, and back from it on any failure.
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "common/core/file_writer.h"
#include "common/core/file_writer_signals.h"

namespace hemlet::files {

int FileWriter::openInPlace(bool regular)
{
    method_ = WriteMethod::InPlace;
    if (!regular) {
        guard_ = std::make_unique<WriteGuard>();
        device_ = true;
        // Non-blocking only for the opening, so that a pipe without a reader fails at once.
        fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0)
            return errno;
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        canReserve_ = false;
        return 0;
    }
    guard_ = std::make_unique<WriteGuard>([this] { undoOnSignal(); });
    int error = 0;
    {
        const std::lock_guard hold(guard_->mutex());
        fd_ = ::open(target_.c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0)
            error = errno;
        // One writer of ours at a time, through whichever of the file's names.
        else if (::flock(fd_, LOCK_EX | LOCK_NB) != 0)
            error = errno == EWOULDBLOCK ? EBUSY : 0;
        if (error == 0 && ::fstat(fd_, &old_) != 0)
            error = errno;
        size_ = std::uint64_t(old_.st_size);
        if (error == 0)
            error = makeJournal();
    }
    if (error != 0)
        release();
    return error;
}

// Called with the guard held.
int FileWriter::makeJournal()
{
    if (const int error = journal_.create(target_, fd_, old_)) {
        if (!journal_.farFolder().empty())
            failedFolder_ = journal_.farFolder();
        return error;
    }
    if (const int error = reachStep(WriteStep::Created))
        return error;
    return reachStep(WriteStep::JournalWritten);
}

// From the first change on, the target no longer holds exactly the old bytes:
// a failure or a signal puts them back before the journal goes. Called with
// the guard held.
void FileWriter::touch()
{
    if (journal_.isOpen())
        touched_ = true;
}

int FileWriter::finishInPlace()
{
    {
        const std::lock_guard hold(guard_->mutex());
        // The new bytes are whole on the disk: the journal has done its work.
        touched_ = false;
        (void)reachStep(WriteStep::JournalRemoved);  // a journal that stays is no failure of the write
        journal_.finish();
    }
    release();
    return 0;
}

// Called with the guard held.
void FileWriter::restore()
{
    touched_ = false;
    int error = reachStep(WriteStep::Restored);
    if (error == 0)
        error = journal_.putBack(fd_);
    if (error == 0)
        return;
    // The old bytes live on only in the journal: it stays for the next opening, and the caller names it.
    keptCopy_ = journal_.path();
    journal_.close();
}

}  // namespace hemlet::files
