#include "batch/file_job.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "batch/encoding_check.h"
#include "processing/core/stream_run.h"

namespace hemlet::batch {

namespace {

// Big enough that a system call costs nothing next to the bytes it moves,
// small enough that memory stays far below the file's size.
constexpr std::size_t kChunk = 1 << 20;

const char* const kStdinName = "（標準入力）";
const char* const kStdoutName = "（標準出力）";

std::string reasonOf(int err)
{
    switch (err) {
    case ENOENT: return "ファイルがありません";
    case EACCES:
    case EPERM: return "アクセスが許可されていません";
    case EISDIR: return "フォルダーです";
    case ENOSPC: return "空き領域が足りません";
    case EROFS: return "読み取り専用のファイルシステムです";
    default: return std::strerror(err);
    }
}

bool cannotRead(const std::string& name, int err)
{
    printError(name + ": 読み込めません（" + reasonOf(err) + "）");
    return false;
}

bool cannotWrite(const std::string& name, int err)
{
    printError(name + ": 書き込めません（" + reasonOf(err) + "）");
    return false;
}

bool refuseReadOnly(const std::string& name)
{
    printError(name + ": 読み取り専用のファイルなので変更しません。");
    return false;
}

// The owner's write bit decides, as the desktop's read-only attribute does,
// whoever runs the program.
bool isReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

StreamRun makeRun(const Job& job)
{
    return std::visit([&](const auto& s) { return StreamRun(s, job.rangeKind, job.caretLine); }, job.settings);
}

struct PumpError {
    bool reading;
    int err;
};

// Feeds the run whole lines as they arrive, starting with head (what was read
// before); only a line longer than the buffer makes it grow.
std::optional<PumpError> pump(int in, int out, StreamRun& run, ProgressBar& bar, std::string head = {})
{
    std::string buffer = std::move(head);
    std::size_t filled = buffer.size();
    bar.advance(filled);
    buffer.resize(std::max(kChunk, filled));
    std::string result;
    result.reserve(kChunk + kChunk / 2);
    for (;;) {
        if (filled == buffer.size()) buffer.resize(buffer.size() * 2);
        const ssize_t n = ::read(in, buffer.data() + filled, buffer.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return PumpError{true, errno};
        }
        if (n == 0) {
            result.clear();
            run.finish({buffer.data(), filled}, result);
            if (!writeAll(out, result)) return PumpError{false, errno};
            return std::nullopt;
        }
        bar.advance(static_cast<std::uint64_t>(n));
        const void* lastBreak = ::memrchr(buffer.data() + filled, '\n', static_cast<std::size_t>(n));
        filled += static_cast<std::size_t>(n);
        if (!lastBreak) continue;
        const std::size_t whole = static_cast<std::size_t>(static_cast<const char*>(lastBreak) - buffer.data()) + 1;
        result.clear();
        run.feed({buffer.data(), whole}, result);
        if (!writeAll(out, result)) return PumpError{false, errno};
        std::memmove(buffer.data(), buffer.data() + whole, filled - whole);
        filled -= whole;
    }
}

// A new file beside the old one, synced and renamed over it, so that a
// failure at any point leaves the old file whole.
bool rewriteInPlace(const Job& job, const std::string& name, ProgressBar& bar)
{
    char* resolved = ::realpath(name.c_str(), nullptr);  // a link's target is what gets rewritten
    if (!resolved) return cannotRead(name, errno);
    const std::string target = resolved;
    std::free(resolved);
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return cannotRead(name, errno);
    if (S_ISDIR(st.st_mode)) return cannotRead(name, EISDIR);
    if (!S_ISREG(st.st_mode)) {
        printError(name + ": 通常のファイルではないので変更しません。");
        return false;
    }
    if (isReadOnly(st)) return refuseReadOnly(name);
    const int in = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return cannotRead(name, errno);
    if (std::string head; !encodingAllows(job, in, name, head)) {
        ::close(in);
        return false;
    }

    const std::size_t slash = target.rfind('/');
    const std::string folder = target.substr(0, slash == 0 ? 1 : slash);
    std::string temp = folder + (folder == "/" ? "" : "/") + "." + target.substr(slash + 1) + ".hemlet-XXXXXX";
    const int out = ::mkstemp(temp.data());
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return cannotWrite(name, err);
    }
    [[maybe_unused]] const int owned = ::fchown(out, st.st_uid, st.st_gid);  // kept where allowed
    ::fchmod(out, st.st_mode & 07777);

    StreamRun run = makeRun(job);
    const auto failure = pump(in, out, run, bar);
    ::close(in);
    const auto giveUp = [&](int err, bool reading) {
        ::close(out);
        ::unlink(temp.c_str());
        return reading ? cannotRead(name, err) : cannotWrite(name, err);
    };
    if (failure) return giveUp(failure->err, failure->reading);
    if (!run.changed()) {  // nothing to change: the file keeps its bytes and its time
        ::close(out);
        ::unlink(temp.c_str());
        return true;
    }
    if (::fsync(out) != 0) return giveUp(errno, false);
    if (::close(out) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return cannotWrite(name, err);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return cannotWrite(name, err);
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

void printError(const std::string& message)
{
    // On a terminal the line may hold a progress bar: wipe it first.
    const std::string line = (::isatty(STDERR_FILENO) ? "\r\033[K" : "") + std::string("hemlet-batch: ") + message + "\n";
    writeAll(STDERR_FILENO, line);
}

bool processInput(const Job& job, const std::string& input, ProgressBar& bar)
{
    const bool fromStdin = input == "-";
    bar.startFile(fromStdin ? kStdinName : input);
    if (!fromStdin && !job.output) return rewriteInPlace(job, input, bar);
    if (!fromStdin && job.output && *job.output != "-" && sameFile(input, *job.output))
        return rewriteInPlace(job, input, bar);

    const std::string inName = fromStdin ? kStdinName : input;
    int in = STDIN_FILENO;
    if (!fromStdin) {
        struct stat st {};
        if (::stat(input.c_str(), &st) != 0) return cannotRead(inName, errno);
        if (S_ISDIR(st.st_mode)) return cannotRead(inName, EISDIR);
        in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return cannotRead(inName, errno);
    }
    const auto closeIn = [&] {
        if (in != STDIN_FILENO) ::close(in);
    };
    std::string head;  // what the check read of a pipe
    if (!encodingAllows(job, in, inName, head)) {
        closeIn();
        return false;
    }

    const bool toStdout = !job.output || *job.output == "-";
    const std::string outName = toStdout ? kStdoutName : *job.output;
    int out = STDOUT_FILENO;
    if (!toStdout) {
        struct stat st {};
        if (::stat(outName.c_str(), &st) == 0 && S_ISREG(st.st_mode) && isReadOnly(st)) {
            closeIn();
            return refuseReadOnly(outName);
        }
        out = ::open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (out < 0) {
            const int err = errno;
            closeIn();
            return cannotWrite(outName, err);
        }
    }
    StreamRun run = makeRun(job);
    const auto failure = pump(in, out, run, bar, std::move(head));
    closeIn();
    const bool closed = toStdout || ::close(out) == 0;
    const int closeErr = errno;
    if (failure) return failure->reading ? cannotRead(inName, failure->err) : cannotWrite(outName, failure->err);
    if (!closed) return cannotWrite(outName, closeErr);
    return true;
}

}  // namespace hemlet::batch
