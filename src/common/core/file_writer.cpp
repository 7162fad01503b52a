#include "common/core/file_writer.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "common/core/file_access.h"
#include "common/core/file_writer_names.h"
#include "common/core/file_writer_signals.h"

namespace hemlet::files {

FileWriter::FileWriter() = default;

FileWriter::~FileWriter() { abandon(); }

int FileWriter::open(const std::string& path)
{
    abandon();
    keptCopy_.clear();
    failedFolder_.clear();
    error_ = 0;
    written_ = size_ = 0;
    canReserve_ = true;
    flushed_ = device_ = false;
    method_ = WriteMethod::Replaced;

    if (refusedLink(path))
        return EACCES;
    struct stat st {};
    const bool existed = ::stat(path.c_str(), &st) == 0;
    if (!existed && errno != ENOENT)
        return errno;
    if (existed && S_ISDIR(st.st_mode))
        return EISDIR;
    // The effective ids decide, as for any write: a file of another user in a
    // folder open to all is not this user's to replace.
    if (existed && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    old_ = st;
    target_ = resolveLinks(path);
    if (!existed)
        return openReplacement(false);
    struct stat resolved {};
    // A link only the system can follow (an open file of a process) is written through its own name.
    const bool followed =
        ::stat(target_.c_str(), &resolved) == 0 && resolved.st_dev == st.st_dev && resolved.st_ino == st.st_ino;
    if (!followed)
        target_ = path;
    if (!S_ISREG(st.st_mode))
        return openInPlace(false);
    // An interrupted rewrite of this file is rolled back before it is written again.
    const Recovery recovery = recoverInterruptedWrite(target_);
    if (recovery.outcome == Recovery::Outcome::Busy)
        return EBUSY;
    if (recovery.outcome == Recovery::Outcome::Failed)
        return recovery.error;
    if (recovery.outcome == Recovery::Outcome::RolledBack && ::stat(target_.c_str(), &old_) != 0)
        return errno;
    // A replacement would lose the other names of the file.
    if (!followed || st.st_nlink > 1)
        return openInPlace(true);
    return openReplacement(true);
}

int FileWriter::reserve(std::uint64_t size)
{
    if (error_ != 0)
        return error_;
    if (fd_ < 0)
        return error_ = EBADF;
    int error;
    {
        const std::lock_guard hold(guard_->mutex());
        error = ensureRoom(size);
    }
    return error != 0 ? fail(error) : 0;
}

// Called with the guard held.
int FileWriter::ensureRoom(std::uint64_t size)
{
    if (!canReserve_ || size <= size_)
        return 0;
    touch();  // the length changes with the room
    if (const int error = reachStep(WriteStep::Reserved))
        return error;
    if (::fallocate(fd_, 0, off_t(size_), off_t(size - size_)) != 0) {
        if (errno != EOPNOTSUPP && errno != ENOSYS)
            return errno;
        // No reservation on this file system: in place, the journal still answers for the old bytes.
        canReserve_ = false;
        return 0;
    }
    size_ = size;
    return 0;
}

int FileWriter::write(std::string_view bytes)
{
    if (error_ != 0)
        return error_;
    if (fd_ < 0)
        return error_ = EBADF;
    if (bytes.empty())
        return 0;
    const auto piece = [&] {
        if (journal_.isOpen()) {
            if (const int error = ensureRoom(written_ + bytes.size()))
                return error;
            touch();
        }
        if (const int error = reachStep(WriteStep::Piece))
            return error;
        if (const int error = writeAll(fd_, bytes))
            return error;
        written_ += bytes.size();
        if (written_ > size_)
            size_ = written_;
        flushed_ = false;
        return 0;
    };
    int error;
    if (device_) {
        // A device or a pipe, whose reader may keep a write waiting: nothing to undo, so no guard.
        error = piece();
    } else {
        const std::lock_guard hold(guard_->mutex());
        error = piece();
    }
    return error != 0 ? fail(error) : 0;
}

int FileWriter::flush()
{
    if (error_ != 0)
        return error_;
    if (fd_ < 0)
        return error_ = EBADF;
    if (flushed_ || device_)
        return 0;
    if (size_ != written_) {
        int error;
        {
            const std::lock_guard hold(guard_->mutex());
            touch();
            error = reachStep(WriteStep::Truncated);
            if (error == 0 && ::ftruncate(fd_, off_t(written_)) != 0)
                error = errno;
        }
        if (error != 0)
            return fail(error);
        size_ = written_;
    }
    if (const int error = reachStep(WriteStep::Synced))
        return fail(error);
    if (::fsync(fd_) != 0)
        return fail(errno);
    flushed_ = true;
    return 0;
}

int FileWriter::commit()
{
    if (const int error = flush())
        return error;
    if (device_) {
        const int error = ::close(fd_) == 0 ? 0 : errno;
        fd_ = -1;
        release();
        return error_ = error;
    }
    return method_ == WriteMethod::InPlace ? finishInPlace() : finishReplacement();
}

int FileWriter::openOldBytes() const
{
    if (journal_.isOpen()) {
        const int fd = ::fcntl(journal_.fd(), F_DUPFD_CLOEXEC, 0);
        // The journal is written and read at given places only: this position is the reader's own.
        if (fd >= 0 && ::lseek(fd, Journal::kDataOffset, SEEK_SET) < 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        return fd;
    }
    return ::open(target_.c_str(), O_RDONLY | O_CLOEXEC);
}

// Called without the guard: the old bytes go back under it.
int FileWriter::fail(int error)
{
    error_ = error;
    abandon();
    return error;
}

void FileWriter::abandon() { release(); }

void FileWriter::release()
{
    if (guard_) {
        const std::lock_guard hold(guard_->mutex());
        if (touched_)
            restore();
        if (fd_ >= 0 && fd_ != work_.fd)
            ::close(fd_);
        fd_ = -1;
        discardWork(work_);
        journal_.remove();  // the old bytes are in the file, or restore() kept the journal
    }
    guard_.reset();  // neither the mutex nor the registry may be held here
}

// Run by the signal clean-up, the guard held, this write stopped between two changes.
void FileWriter::undoOnSignal()
{
    if (journal_.isOpen()) {
        // Where the old bytes cannot go back, the journal stays for the next opening.
        if (!touched_ || journal_.putBack(fd_) == 0)
            journal_.remove();
        else
            journal_.close();
    }
    discardWork(work_);
}

WriteResult writeWhole(const std::string& path, std::string_view bytes)
{
    return writeWhole(path, bytes.size(), [bytes](const PieceSink& write) { return write(bytes); });
}

WriteResult writeWhole(const std::string& path, std::uint64_t size, const std::function<int(const PieceSink&)>& produce)
{
    FileWriter writer;
    int error = writer.open(path);
    if (error == 0)
        error = writer.reserve(size);
    if (error == 0)
        error = produce([&writer](std::string_view piece) { return writer.write(piece); });
    if (error == 0)
        error = writer.commit();
    return {error, writer.method(), writer.keptCopy(), writer.failedFolder()};
}

}  // namespace hemlet::files
