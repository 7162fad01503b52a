#include "common/core/file_journal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

#include "common/core/checksum.h"
#include "common/core/file_access.h"
#include "common/core/file_writer_copy.h"
#include "common/core/file_writer_names.h"
#include "common/core/file_writer_work.h"

namespace hemlet::files {

namespace {

constexpr char kMagic[8] = {'H', 'M', 'J', 'O', 'U', 'R', 'N', '1'};
constexpr char kWriting = 'R';
constexpr char kDone = 'D';
constexpr std::size_t kStateAt = 8;
constexpr std::size_t kSummedFrom = 16;
constexpr std::size_t kSummedTo = 88;  // where the checksum itself is kept
constexpr const char* kSuffix = ".hemlet-journal";

void put64(unsigned char* at, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint64_t get64(const unsigned char* at)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | at[i];
    return v;
}

// What a journal's header says.
struct Header {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t born = -1;  // seconds; -1 where the file system keeps no birth time
    std::int64_t bornNs = 0;
    std::uint64_t length = 0;
    struct timespec times[2]{};  // access, modification
    std::uint64_t checksum = 0;
    char state = kWriting;
};

using HeaderBytes = unsigned char[Journal::kDataOffset];

void encode(const Header& h, HeaderBytes& out)
{
    std::memset(out, 0, sizeof out);
    std::memcpy(out, kMagic, sizeof kMagic);
    out[kStateAt] = static_cast<unsigned char>(h.state);
    put64(out + 16, h.device);
    put64(out + 24, h.inode);
    put64(out + 32, std::uint64_t(h.born));
    put64(out + 40, std::uint64_t(h.bornNs));
    put64(out + 48, h.length);
    put64(out + 56, std::uint64_t(h.times[1].tv_sec));
    put64(out + 64, std::uint64_t(h.times[1].tv_nsec));
    put64(out + 72, std::uint64_t(h.times[0].tv_sec));
    put64(out + 80, std::uint64_t(h.times[0].tv_nsec));
    put64(out + kSummedTo, h.checksum);
}

std::optional<Header> decode(const HeaderBytes& in)
{
    if (std::memcmp(in, kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    Header h;
    h.state = static_cast<char>(in[kStateAt]);
    h.device = get64(in + 16);
    h.inode = get64(in + 24);
    h.born = std::int64_t(get64(in + 32));
    h.bornNs = std::int64_t(get64(in + 40));
    h.length = get64(in + 48);
    h.times[1] = {time_t(get64(in + 56)), long(get64(in + 64))};
    h.times[0] = {time_t(get64(in + 72)), long(get64(in + 80))};
    h.checksum = get64(in + kSummedTo);
    return h;
}

// The birth time, which tells a file from a later one that got the same
// inode number: the identity alone would roll a newcomer back to a stranger's bytes.
void birthOf(int fd, Header& h)
{
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
        h.born = sx.stx_btime.tv_sec;
        h.bornNs = sx.stx_btime.tv_nsec;
    }
}

bool sameFile(const Header& h, int fd, const struct stat& st)
{
    if (h.device != std::uint64_t(st.st_dev) || h.inode != std::uint64_t(st.st_ino))
        return false;
    Header now;
    birthOf(fd, now);
    return h.born < 0 || now.born < 0 || (h.born == now.born && h.bornNs == now.bornNs);
}

// Reads the header and checks the checksum over it and the data; nothing
// unless the journal is whole.
std::optional<Header> readComplete(int fd)
{
    HeaderBytes bytes;
    struct stat st {};
    if (::pread(fd, bytes, sizeof bytes, 0) != ssize_t(sizeof bytes) || ::fstat(fd, &st) != 0)
        return std::nullopt;
    std::optional<Header> h = decode(bytes);
    if (!h || std::uint64_t(st.st_size) != Journal::kDataOffset + h->length)
        return std::nullopt;
    Checksum sum;
    sum.add({reinterpret_cast<const char*>(bytes) + kSummedFrom, kSummedTo - kSummedFrom});
    std::uint64_t copied = 0;
    if (copyFrom(fd, Journal::kDataOffset, -1, 0, &sum, &copied) != 0 || copied != h->length ||
        sum.value() != h->checksum)
        return std::nullopt;
    return h;
}

bool stillNamed(int fd, const std::string& path)
{
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Whether a living writer holds the journal at path.
bool held(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

int putBackFrom(int journal, int target, std::uint64_t length, const struct timespec* times)
{
    std::uint64_t copied = 0;
    int error = copyFrom(journal, Journal::kDataOffset, target, 0, nullptr, &copied);
    if (error == 0 && copied != length)
        error = EIO;
    if (error == 0 && ::ftruncate(target, off_t(length)) != 0)
        error = errno;
    if (error == 0)
        ::futimens(target, times);  // the bytes are back; a time that stays new is no loss
    if (error == 0 && ::fsync(target) != 0)
        error = errno;
    return error;
}

Recovery recoverFrom(const std::string& journal, const std::string& target, const struct stat& st)
{
    const int fd = ::open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat js {};
    // Only a journal this user or the file's owner made may say what the file held.
    if (::fstat(fd, &js) != 0 || !S_ISREG(js.st_mode) || (js.st_uid != ::geteuid() && js.st_uid != st.st_uid))
        return {};
    HeaderBytes bytes;
    const bool headed = ::pread(fd, bytes, sizeof bytes, 0) == ssize_t(sizeof bytes);
    const std::optional<Header> said = headed ? decode(bytes) : std::nullopt;
    if (said && (said->device != std::uint64_t(st.st_dev) || said->inode != std::uint64_t(st.st_ino)))
        return {};  // another file's
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return {Recovery::Outcome::Busy, 0, journal};
    if (!stillNamed(fd, journal))
        return {};  // its writer removed it meanwhile
    const std::optional<Header> h = readComplete(fd);
    // Cut short: its writer died before the file was touched. Marked done: the new bytes are whole.
    if (!h || h->state == kDone) {
        ::unlink(journal.c_str());
        return {};
    }
    const int out = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (out < 0)
        return {Recovery::Outcome::Failed, errno, journal};
    struct stat os {};
    if (::fstat(out, &os) != 0 || os.st_dev != st.st_dev || os.st_ino != st.st_ino || !sameFile(*h, out, os)) {
        ::close(out);
        return {};
    }
    const int error = putBackFrom(fd, out, h->length, h->times);
    ::close(out);
    if (error != 0)
        return {Recovery::Outcome::Failed, error, journal};
    ::unlink(journal.c_str());
    syncFolder(folderOf(journal));
    return {Recovery::Outcome::RolledBack, 0, journal};
}

}  // namespace

std::string stateFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    const std::string base = state && *state == '/' ? std::string(state) : homeFolder() + "/.local/state";
    return base + (base.back() == '/' ? "hemlet" : "/hemlet");
}

std::string journalName(const struct stat& st)
{
    char name[64];
    std::snprintf(name, sizeof name, "%llx-%llx%s", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino), kSuffix);
    return name;
}

std::string journalBeside(const std::string& target, const struct stat& st)
{
    const std::string folder = folderOf(target);
    return folder + (folder.back() == '/' ? "." : "/.") + journalName(st);
}

std::string journalInStateFolder(const struct stat& st) { return stateFolder() + "/" + journalName(st); }

int Journal::create(const std::string& target, int fd, const struct stat& old)
{
    close();
    farFolder_.clear();
    for (int attempt = 0; attempt < 10 && fd_ < 0; ++attempt) {
        path_ = journalBeside(target, old);
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0 && errno == EEXIST && held(path_))
            return EBUSY;
        // A folder that takes no new file, or a name another file's journal holds.
        if (fd_ < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == EEXIST)) {
            farFolder_ = stateFolder();
            if (const int error = makeFolders(farFolder_))
                return error;
            path_ = journalInStateFolder(old);
            fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd_ < 0 && errno == EEXIST)
                return EBUSY;  // the recovery left it: its writer is alive
        }
        if (fd_ < 0)
            return errno;
        // Held while this writer lives. A recovery that found the new journal
        // still empty may have removed it before the lock was taken.
        ::flock(fd_, LOCK_EX);
        if (!stillNamed(fd_, path_)) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    if (fd_ < 0)
        return EBUSY;

    Header h;
    h.device = std::uint64_t(old.st_dev);
    h.inode = std::uint64_t(old.st_ino);
    birthOf(fd, h);
    h.length = std::uint64_t(old.st_size);
    h.times[0] = old.st_atim;
    h.times[1] = old.st_mtim;
    HeaderBytes bytes;
    encode(h, bytes);
    Checksum sum;
    sum.add({reinterpret_cast<const char*>(bytes) + kSummedFrom, kSummedTo - kSummedFrom});
    std::uint64_t copied = 0;
    int error = copyFrom(fd, 0, fd_, kDataOffset, &sum, &copied);
    struct stat now {};
    if (error == 0 && ::fstat(fd, &now) != 0)
        error = errno;
    // Another program changed the file while it was copied: the copy is not its old text.
    if (error == 0 && (copied != h.length || std::uint64_t(now.st_size) != h.length ||
                       now.st_mtim.tv_sec != old.st_mtim.tv_sec || now.st_mtim.tv_nsec != old.st_mtim.tv_nsec))
        error = EAGAIN;
    h.checksum = sum.value();
    encode(h, bytes);
    if (error == 0 && ::pwrite(fd_, bytes, sizeof bytes, 0) != ssize_t(sizeof bytes))
        error = errno != 0 ? errno : EIO;
    if (error == 0 && ::fsync(fd_) != 0)
        error = errno;
    if (error != 0) {
        remove();
        return error;
    }
    syncFolder(folderOf(path_));
    length_ = h.length;
    times_[0] = h.times[0];
    times_[1] = h.times[1];
    return 0;
}

int Journal::putBack(int fd) const { return putBackFrom(fd_, fd, length_, times_); }

void Journal::finish()
{
    if (fd_ < 0)
        return;
    // Should the removal not reach the disk, the mark tells the next run the write was whole.
    const char done = kDone;
    [[maybe_unused]] const ssize_t n = ::pwrite(fd_, &done, 1, kStateAt);
    remove();
}

void Journal::remove()
{
    if (fd_ < 0)
        return;
    ::unlink(path_.c_str());
    close();
}

void Journal::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

Recovery recoverInterruptedWrite(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    std::string target = resolveLinks(path);
    struct stat resolved {};
    if (::stat(target.c_str(), &resolved) != 0 || resolved.st_ino != st.st_ino || resolved.st_dev != st.st_dev)
        target = path;
    // What a dead writer's work files left there goes too.
    removeLeftovers(folderOf(target));
    for (const std::string& journal : {journalBeside(target, st), journalInStateFolder(st)})
        if (Recovery found = recoverFrom(journal, target, st); found.outcome != Recovery::Outcome::Nothing)
            return found;
    return {};
}

}  // namespace hemlet::files
