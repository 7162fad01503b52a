#include "common/core/file_writer.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <vector>

#include "common/core/file_access.h"

namespace hemlet::files {

namespace {

StepHook stepHook = nullptr;

int reach(WriteStep step) { return stepHook ? stepHook(step) : 0; }

// ---- What a signal handler needs to clean up, in static memory -------------------

enum SlotState : int {
    Free,
    Filling,
    RemoveWork,         // unlink the new file or the copy
    RestoreThenRemove,  // in place, the target touched: put the old bytes back first
};

struct Slot {
    std::atomic<int> state{Free};
    char work[PATH_MAX];
    int target = -1;
    int copy = -1;
    off_t oldSize = 0;
    struct timespec times[2]{};
};
static_assert(std::atomic<int>::is_always_lock_free);

// Writes under way at once: one for each of hemlet-batch's jobs (-j) at most;
// a write finding none free goes unguarded.
constexpr int kSlots = 64;
Slot slots[kSlots];
char signalBuffer[1 << 16];

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Keeps the cleanup's signals away while a file and its slot change together.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        for (const int signal : kCleanedSignals)
            sigaddset(&set, signal);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

int claimSlot(const std::string& work, int target, int copy, const struct stat& old)
{
    if (work.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        int free = Free;
        if (!slots[i].state.compare_exchange_strong(free, Filling))
            continue;
        Slot& slot = slots[i];
        work.copy(slot.work, work.size());
        slot.work[work.size()] = '\0';
        slot.target = target;
        slot.copy = copy;
        slot.oldSize = old.st_size;
        slot.times[0] = old.st_atim;
        slot.times[1] = old.st_mtim;
        slot.state.store(RemoveWork, std::memory_order_release);
        return i;
    }
    return -1;
}

void setSlot(int slot, SlotState state)
{
    if (slot >= 0)
        slots[slot].state.store(state, std::memory_order_release);
}

// Copies all that follows the start of one file to the start of another.
// Async-signal-safe: system calls only, on the buffer given.
int copyBytes(int from, int to, char* buffer, std::size_t size)
{
    if (::lseek(from, 0, SEEK_SET) < 0 || ::lseek(to, 0, SEEK_SET) < 0)
        return errno;
    for (;;) {
        const ssize_t n = ::read(from, buffer, size);
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t m = ::write(to, buffer + done, std::size_t(n - done));
            if (m < 0 && errno != EINTR)
                return errno;
            done += m > 0 ? m : 0;
        }
    }
}

// Puts the old bytes, length and times back from the copy. Async-signal-safe.
int putBack(int copy, int target, off_t oldSize, const struct timespec* times, char* buffer, std::size_t size)
{
    int error = copyBytes(copy, target, buffer, size);
    if (error == 0 && ::ftruncate(target, oldSize) != 0)
        error = errno;
    if (error == 0)
        ::futimens(target, times);  // the bytes are back; a time that stays new is no loss
    if (error == 0 && ::fsync(target) != 0)
        error = errno;
    return error;
}

void onSignal(int signal)
{
    const int savedErrno = errno;
    for (Slot& slot : slots) {
        const int state = slot.state.load(std::memory_order_acquire);
        // A copy that could not be put back is the only whole old text: it stays.
        if (state == RestoreThenRemove &&
            putBack(slot.copy, slot.target, slot.oldSize, slot.times, signalBuffer, sizeof signalBuffer) != 0)
            continue;
        if (state == RemoveWork || state == RestoreThenRemove)
            ::unlink(slot.work);
    }
    // The signal is held until the handler returns; then it acts as if never caught.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
    errno = savedErrno;
}

// ---- Names and folders ------------------------------------------------------------

// Follows a chain of symbolic links to the name that is no link (or does not
// exist yet: a dangling link is saved by creating what it names).
std::string resolveLinks(std::string path)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string target(st.st_size > 0 ? std::size_t(st.st_size) + 1 : 256, '\0');
        ssize_t n;
        while ((n = ::readlink(path.c_str(), target.data(), target.size())) >= ssize_t(target.size()))
            target.resize(target.size() * 2);
        if (n <= 0)
            return path;
        target.resize(std::size_t(n));
        if (target.front() != '/') {
            const auto slash = path.rfind('/');
            if (slash != std::string::npos)
                target.insert(0, path, 0, slash + 1);
        }
        path = std::move(target);
    }
    return path;  // a loop of links: opening it fails with ELOOP
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string temporaryFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// The folder entry itself must reach the disk too, or a crash may lose the rename.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A new hidden file in folder, named ".hm" and six random letters: short, so
// that a file name near the system's limit still leaves room for it. -1 with
// errno set when the folder refuses.
int createHidden(const std::string& folder, mode_t mode, std::string& name)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + (folder.back() == '/' ? ".hm" : "/.hm");
        for (int i = 0; i < 6; ++i)
            name += kLetters[random() % (sizeof kLetters - 1)];
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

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

// ---- The writer ------------------------------------------------------------------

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
        slot_ = claimSlot(work_, -1, -1, st);
    }
    int error = reach(WriteStep::Created);
    if (error == 0 && existed)
        error = adopt(fd_, st);
    if (error != 0)
        release();
    if (error == EPERM && existed)
        return openInPlace(true);  // never silently a new owner
    return error;
}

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
        slot_ = claimSlot(work_, fd_, copyFd_, old_);
    }
    inPlaceCopy_ = true;
    int error = reach(WriteStep::Created);
    std::vector<char> buffer(1 << 20);
    if (error == 0)
        error = copyBytes(fd_, copyFd_, buffer.data(), buffer.size());
    if (error == 0 && ::fsync(copyFd_) != 0)
        error = errno;
    if (error == 0) {
        syncFolder(folderOf(work_));
        error = reach(WriteStep::CopyWritten);
    }
    if (error == 0 && ::lseek(fd_, 0, SEEK_SET) < 0)
        error = errno;
    return error;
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
    if (inPlaceCopy_ && !touched_) {
        SignalsHeld held;
        setSlot(slot_, RestoreThenRemove);  // the length changes with the room
        touched_ = true;
    }
    if (const int error = reach(WriteStep::Reserved))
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
        if (!touched_) {
            SignalsHeld held;
            setSlot(slot_, RestoreThenRemove);
            touched_ = true;
        }
    }
    if (const int error = reach(WriteStep::Piece))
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
        if (inPlaceCopy_ && !touched_) {
            SignalsHeld held;
            setSlot(slot_, RestoreThenRemove);
            touched_ = true;
        }
        if (const int error = reach(WriteStep::Truncated))
            return fail(error);
        if (::ftruncate(fd_, off_t(written_)) != 0)
            return fail(errno);
        size_ = written_;
    }
    if (const int error = reach(WriteStep::Synced))
        return fail(error);
    if (::fsync(fd_) != 0)
        return fail(errno);

    if (method_ == WriteMethod::InPlace) {
        // The new bytes are whole on the disk: the copy has done its work.
        setSlot(slot_, RemoveWork);
        touched_ = false;
        (void)reach(WriteStep::CopyRemoved);  // a copy that stays is no failure of the write
        release();
        return 0;
    }
    const int closed = ::close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    if (closed != 0)
        return fail(closed);
    if (const int error = reach(WriteStep::Renamed))
        return fail(error);
    {
        SignalsHeld held;
        if (::rename(work_.c_str(), target_.c_str()) != 0)
            return fail(errno);
        setSlot(slot_, Free);
        slot_ = -1;
        work_.clear();
    }
    syncFolder(folderOf(target_));
    return 0;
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

void FileWriter::restore()
{
    touched_ = false;
    const struct timespec times[2] = {old_.st_atim, old_.st_mtim};
    std::vector<char> buffer(1 << 20);
    int error = reach(WriteStep::Restored);
    if (error == 0)
        error = putBack(copyFd_, fd_, old_.st_size, times, buffer.data(), buffer.size());
    if (error == 0)
        return;
    // The old bytes live on only in the copy: it stays, and the caller names it.
    SignalsHeld held;
    keptCopy_ = work_;
    work_.clear();
    setSlot(slot_, Free);
    slot_ = -1;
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
    setSlot(slot_, Free);
    fd_ = copyFd_ = slot_ = -1;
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

int keepBackup(const std::string& from, const std::string& backupPath, const struct stat& old)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    std::string work;
    int fd, slot;
    {
        SignalsHeld held;
        fd = createHidden(folderOf(backupPath), 0600, work);
        if (fd < 0) {
            const int error = errno;
            ::close(in);
            return error;
        }
        slot = claimSlot(work, -1, -1, old);
    }
    std::vector<char> buffer(1 << 20);
    int error = reach(WriteStep::Created);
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
        error = reach(WriteStep::Synced);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0)
        error = reach(WriteStep::Renamed);
    {
        SignalsHeld held;
        if (error == 0 && ::rename(work.c_str(), backupPath.c_str()) != 0)
            error = errno;
        if (error != 0)
            ::unlink(work.c_str());
        setSlot(slot, Free);
    }
    if (error == 0)
        syncFolder(folderOf(backupPath));
    return error;
}

void cleanUpOnSignals()
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : kCleanedSignals)
        sigaddset(&action.sa_mask, signal);
    for (const int signal : kCleanedSignals) {
        // A signal the program was started to ignore (nohup) stays ignored.
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            ::sigaction(signal, &action, nullptr);
    }
}

void setStepHookForTesting(StepHook hook) { stepHook = hook; }

}  // namespace hemlet::files
