#include "batch/file_job.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include "batch/encoding_check.h"
#include "common/core/file_access.h"
#include "common/core/file_writer.h"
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

// After a failed write the old bytes are back; where only their copy holds
// them, the user learns its name.
bool nameKeptCopy(const std::string& name, const files::FileWriter& out)
{
    if (!out.keptCopy().empty()) printError(name + ": 元の内容は " + out.keptCopy() + " に残っています");
    return false;
}

bool refuseReadOnly(const std::string& name)
{
    printError(name + ": 読み取り専用のファイルなので変更しません。");
    return false;
}

// The owner's write bit decides, as the desktop's read-only attribute does,
// whoever runs the program.
bool isReadOnly(const struct stat& st) { return files::isReadOnly(st.st_mode); }

StreamRun makeRun(const Job& job)
{
    return std::visit([&](const auto& s) { return StreamRun(s, job.rangeKind, job.caretLine); }, job.settings);
}

// Where the run's bytes go: 0 when taken, or the errno value.
using Sink = std::function<int(std::string_view)>;

struct PumpError {
    bool reading;
    int err;
};

// Feeds the run whole lines as they arrive, starting with head (what was read
// before); only a line longer than the buffer makes it grow.
std::optional<PumpError> pump(int in, const Sink& out, StreamRun& run, ProgressBar& bar, std::string head = {})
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
            if (const int err = out(result)) return PumpError{false, err};
            return std::nullopt;
        }
        bar.advance(static_cast<std::uint64_t>(n));
        const void* lastBreak = ::memrchr(buffer.data() + filled, '\n', static_cast<std::size_t>(n));
        filled += static_cast<std::size_t>(n);
        if (!lastBreak) continue;
        const std::size_t whole = static_cast<std::size_t>(static_cast<const char*>(lastBreak) - buffer.data()) + 1;
        result.clear();
        run.feed({buffer.data(), whole}, result);
        if (const int err = out(result)) return PumpError{false, err};
        std::memmove(buffer.data(), buffer.data() + whole, filled - whole);
        filled -= whole;
    }
}

// The old file stays whole until the new bytes are (see FileWriter); a
// link's target is what gets rewritten.
bool rewriteInPlace(const Job& job, const std::string& name, ProgressBar& bar)
{
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return cannotRead(name, errno);
    if (S_ISDIR(st.st_mode)) return cannotRead(name, EISDIR);
    if (!S_ISREG(st.st_mode)) {
        printError(name + ": 通常のファイルではないので変更しません。");
        return false;
    }
    if (isReadOnly(st)) return refuseReadOnly(name);
    if (::faccessat(AT_FDCWD, name.c_str(), R_OK, AT_EACCESS) != 0) return cannotRead(name, errno);

    {
        // Checked before the writer starts, so a refused file gets no work file.
        const int probe = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (probe < 0) return cannotRead(name, errno);
        std::string head;  // stays empty: a regular file is read ahead in place
        const bool allowed = encodingAllows(job, probe, name, head);
        ::close(probe);
        if (!allowed) return false;
    }

    files::FileWriter out;
    if (const int err = out.open(name)) return cannotWrite(name, err);
    // In place, the file itself is overwritten as the run goes: its old bytes come from the copy.
    const int in = ::open(out.oldBytesPath().c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return cannotRead(name, errno);
    StreamRun run = makeRun(job);
    const auto failure = pump(in, [&](std::string_view bytes) { return out.write(bytes); }, run, bar);
    ::close(in);
    if (failure) {
        out.abandon();
        failure->reading ? cannotRead(name, failure->err) : cannotWrite(name, failure->err);
        return nameKeptCopy(name, out);
    }
    if (!run.changed()) return true;  // nothing to change: abandoned, the file keeps its bytes and its time
    if (const int err = out.commit()) {
        cannotWrite(name, err);
        return nameKeptCopy(name, out);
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
    files::writeAll(STDERR_FILENO, line);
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
    files::FileWriter file;
    if (!toStdout) {
        struct stat st {};
        if (::stat(outName.c_str(), &st) == 0 && S_ISREG(st.st_mode) && isReadOnly(st)) {
            closeIn();
            return refuseReadOnly(outName);
        }
        if (const int err = file.open(outName)) {
            closeIn();
            return cannotWrite(outName, err);
        }
    }
    const Sink out = [&](std::string_view bytes) {
        return toStdout ? files::writeAll(STDOUT_FILENO, bytes) : file.write(bytes);
    };
    StreamRun run = makeRun(job);
    const auto failure = pump(in, out, run, bar, std::move(head));
    closeIn();
    if (failure) {
        file.abandon();
        failure->reading ? cannotRead(inName, failure->err) : cannotWrite(outName, failure->err);
        return nameKeptCopy(outName, file);
    }
    if (!toStdout) {
        if (const int err = file.commit()) {
            cannotWrite(outName, err);
            return nameKeptCopy(outName, file);
        }
    }
    return true;
}

}  // namespace hemlet::batch
