#include "common/core/file_writer.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "common/core/file_access.h"
#include "common/core/file_writer_names.h"
#include "common/core/file_writer_signals.h"

namespace hemlet::files {

FileWriter::~FileWriter() { abandon(); }

int FileWriter::open(const std::string& path)
{
    abandon();
    keptCopy_.clear();
    error_ = 0;
    written_ = size_ = 0;
    canReserve_ = true;
    method_ = WriteMethod::Replaced;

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
    if (existed) {
        struct stat resolved {};
        // A link only the system can follow (an open file of a process) is written through its own name.
        const bool followed =
            ::stat(target_.c_str(), &resolved) == 0 && resolved.st_dev == st.st_dev && resolved.st_ino == st.st_ino;
        if (!followed)
            target_ = path;
        if (!S_ISREG(st.st_mode))
            return openInPlace(false);
        // A replacement would lose the other names of the file.
        if (!followed || st.st_nlink > 1)
            return openInPlace(true);
    }
    return openReplacement(existed);
}

int FileWriter::reserve(std::uint64_t size)
{
    if (error_ != 0)
        return error_;
    if (fd_ < 0)
        return error_ = EBADF;
    if (const int error = ensureRoom(size))
        return fail(error);
    return 0;
}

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
        // No reservation on this file system: in place, the copy still answers for the old bytes.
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
    if (inPlaceCopy_) {
        if (const int error = ensureRoom(written_ + bytes.size()))
            return fail(error);
        touch();
    }
    if (const int error = reachStep(WriteStep::Piece))
        return fail(error);
    if (const int error = writeAll(fd_, bytes))
        return fail(error);
    written_ += bytes.size();
    if (written_ > size_)
        size_ = written_;
    return 0;
}

int FileWriter::commit()
{
    if (error_ != 0)
        return error_;
    if (fd_ < 0)
        return error_ = EBADF;
    if (method_ == WriteMethod::InPlace && !inPlaceCopy_) {  // a device or a pipe
        const int error = ::close(fd_) == 0 ? 0 : errno;
        fd_ = -1;
        return error_ = error;
    }
    if (size_ != written_) {
        touch();
        if (const int error = reachStep(WriteStep::Truncated))
            return fail(error);
        if (::ftruncate(fd_, off_t(written_)) != 0)
            return fail(errno);
        size_ = written_;
    }
    if (const int error = reachStep(WriteStep::Synced))
        return fail(error);
    if (::fsync(fd_) != 0)
        return fail(errno);
    return method_ == WriteMethod::InPlace ? finishInPlace() : finishReplacement();
}

int FileWriter::fail(int error)
{
    error_ = error;
    abandon();
    return error;
}

void FileWriter::abandon()
{
    if (touched_)
        restore();
    release();
}

void FileWriter::release()
{
    SignalsHeld held;
    if (fd_ >= 0)
        ::close(fd_);
    if (copyFd_ >= 0)
        ::close(copyFd_);
    if (!work_.empty())
        ::unlink(work_.c_str());
    releaseGuard(entry_);
    fd_ = copyFd_ = entry_ = -1;
    work_.clear();
    inPlaceCopy_ = touched_ = false;
}

WriteResult writeWhole(const std::string& path, std::string_view bytes)
{
    FileWriter writer;
    int error = writer.open(path);
    if (error == 0)
        error = writer.reserve(bytes.size());
    if (error == 0)
        error = writer.write(bytes);
    if (error == 0)
        error = writer.commit();
    return {error, writer.method(), writer.keptCopy()};
}

}  // namespace hemlet::files
