#include "batch/file_job.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "batch/diff_preview.h"
#include "batch/encoding_check.h"
#include "batch/input_bytes.h"
#include "common/core/file_access.h"
#include "common/core/file_writer.h"
#include "common/core/file_writer_backup.h"
#include "processing/core/stream_run.h"
#include "text/escapes.h"

namespace hemlet::batch {

namespace {

// Where printError puts its lines on a thread that works on one of several
// inputs, so that they come out in the order of the inputs.
thread_local std::string* heldMessages = nullptr;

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
    // The other errors a user meets with files, in the same words.
    case ELOOP: return "シンボリックリンクが多すぎるか、循環しています";
    case ENOTDIR: return "途中の名前がフォルダーではありません";
    case ENAMETOOLONG: return "名前が長すぎます";
    case EMFILE:
    case ENFILE: return "開いているファイルが多すぎます";
    case EIO: return "入出力エラーです";
    case EFBIG: return "ファイルが大きすぎます";
    case EDQUOT: return "ディスクの使用量の上限を超えます";
    case EBUSY: return "使用中です";
    case ETXTBSY: return "実行中のプログラムのファイルです";
    case EEXIST: return "既にあります";
    case ENOTEMPTY: return "空でないフォルダーがあります";
    case EXDEV: return "別のファイルシステムです";
    case ENXIO:
    case ENODEV: return "装置がありません";
    case ENOMEM: return "メモリーが足りません";
    case EPIPE: return "出力先が閉じられました";
    case ESTALE: return "ネットワーク上のファイルが無効になりました";
    case EAGAIN: return "一時的に使えません";
    case EINVAL: return "この操作はできません";
    default: return std::strerror(err);
    }
}

bool cannotRead(const std::string& name, int err)
{
    printError(shownName(name) + ": 読み込めません（" + reasonOf(err) + "）");
    return false;
}

bool cannotWrite(const std::string& name, int err)
{
    printError(shownName(name) + ": 書き込めません（" + reasonOf(err) + "）");
    return false;
}

bool refuseFolder(const std::string& name)
{
    printError(shownName(name) +
               ": フォルダーなので処理しません（中のファイルを処理するには --recursive を指定して下さい）");
    return false;
}

// After a failed write the old bytes are back; where only their copy holds
// them, the user learns its name.
bool nameKeptCopy(const std::string& name, const files::FileWriter& out)
{
    if (!out.keptCopy().empty())
        printError(shownName(name) + ": 元の内容は " + shownName(out.keptCopy()) + " に残っています");
    return false;
}

bool refuseReadOnly(const std::string& name)
{
    printError(shownName(name) + ": 読み取り専用のファイルなので変更しません。");
    return false;
}

// The owner's write bit decides, as the desktop's read-only attribute does,
// whoever runs the program.
bool isReadOnly(const struct stat& st) { return files::isReadOnly(st.st_mode); }

StreamRun makeRun(const Job& job)
{
    StreamRun run = std::visit([&](const auto& s) { return StreamRun(s, job.rangeKind, job.caretLine); }, job.settings);
    if (job.lastLine > 0)
        run.limitTo(job.lastLine);
    return run;
}

// What stands at name is what the descriptor holds: a name of standard input or output.
bool sameAsDescriptor(const std::string& name, int fd)
{
    struct stat byName {
    }, byFd{};
    return ::stat(name.c_str(), &byName) == 0 && ::fstat(fd, &byFd) == 0 && byName.st_dev == byFd.st_dev &&
           byName.st_ino == byFd.st_ino;
}

// Standard input as a name (/dev/stdin, /dev/fd/0, /proc/self/fd/0, ...) reads
// as "-" unless it is a regular file, which is rewritten in place like any.
bool isStandardInput(const std::string& name)
{
    if (name == "-")
        return true;
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) &&
           sameAsDescriptor(name, STDIN_FILENO);
}

// Standard output as a name is written to as "-" even when it is a regular
// file: replacing that file would undo a redirection that appends.
bool isStandardOutput(const std::string& name)
{
    if (name == "-")
        return true;
    const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/1";
    for (const char* alias : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "/proc/thread-self/fd/1"})
        if (name == alias)
            return true;
    if (name == own)
        return true;
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) &&
           sameAsDescriptor(name, STDOUT_FILENO);
}

// Where the run's bytes go: 0 when taken, or the errno value.
using Sink = std::function<int(std::string_view)>;

struct PumpError {
    bool reading;
    int err;
};

// A line longer than this goes to the run in parts of about this size. Tests
// set a small one through HEMLET_BATCH_PIECE_SIZE to cut lines often.
std::size_t pieceSize()
{
    static const std::size_t size = [] {
        const char* text = std::getenv("HEMLET_BATCH_PIECE_SIZE");
        const long long n = text ? std::atoll(text) : 0;
        return n > 0 ? static_cast<std::size_t>(n) : kChunk;
    }();
    return size;
}

// The run's output is written every this many bytes of whole lines, so that
// it goes out while it is still in the processor's cache.
constexpr std::size_t kSlice = 128 << 10;

// Feeds the run whole lines as they arrive, starting with head (what was read
// before), and a line longer than a piece in parts, so that memory stays bounded.
std::optional<PumpError> pump(int in, const Sink& out, StreamRun& run, ProgressBar& bar, std::string head = {})
{
    const std::size_t piece = pieceSize();
    bar.advance(head.size());
    InputBytes input(in, std::move(head));
    std::string result;
    result.reserve(kSlice + kSlice / 2);
    int writeError = 0;
    const auto put = [&] {
        writeError = out(result);
        result.clear();
        return writeError == 0;
    };
    for (;;) {
        const ssize_t n = input.fill(piece);
        if (n < 0)
            return PumpError{true, errno};
        if (n == 0) {
            if (!input.guarded([&] { run.finish(input.pending(), result); }))
                return PumpError{true, errno};
            if (!put())
                return PumpError{false, writeError};
            return std::nullopt;
        }
        bar.advance(static_cast<std::uint64_t>(n));
        std::size_t whole = 0;
        const bool read = input.guarded([&] {
            const std::string_view bytes = input.pending();
            const std::size_t added = static_cast<std::size_t>(n);
            const void* lastBreak = ::memrchr(bytes.data() + bytes.size() - added, '\n', added);
            const std::size_t lines =
                lastBreak ? static_cast<std::size_t>(static_cast<const char*>(lastBreak) - bytes.data()) + 1 : 0;
            while (whole < lines) {
                std::size_t end = lines;
                if (lines - whole > kSlice) {
                    // Cut at the last line break before the slice's end, or after it for a longer line.
                    const char* from = bytes.data() + whole;
                    const void* nl = ::memrchr(from, '\n', kSlice);
                    if (!nl)
                        nl = std::memchr(from + kSlice, '\n', lines - whole - kSlice);
                    end = static_cast<std::size_t>(static_cast<const char*>(nl) - bytes.data()) + 1;
                }
                run.feed(bytes.substr(whole, end - whole), result);
                whole = end;
                if (!put())
                    return;
            }
            if (bytes.size() - whole >= piece) {
                // A CR at the end may begin the line break: it waits for the next byte.
                const std::size_t part = bytes.size() - whole - (bytes.back() == '\r' ? 1 : 0);
                if (part > 0)
                    run.feedPart(bytes.substr(whole, part), result);
                whole += part;
                put();
            }
        });
        if (!read)
            return PumpError{true, errno};
        if (writeError)
            return PumpError{false, writeError};
        input.consume(whole);
    }
}

// A backup goes beside the file the bytes live in: through a link (and
// /dev/stdin is one) to its target.
std::string backupName(const std::string& name)
{
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return name;
    char* resolved = ::realpath(name.c_str(), nullptr);
    if (!resolved)
        return name;
    std::string path = resolved;
    std::free(resolved);
    return path;
}

// The old file stays whole until the new bytes are (see FileWriter); a
// link's target is what gets rewritten.
bool rewriteInPlace(const Job& job, const std::string& name, ProgressBar& bar)
{
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0)
        return cannotRead(name, errno);
    if (S_ISDIR(st.st_mode))
        return refuseFolder(name);
    if (!S_ISREG(st.st_mode)) {
        printError(shownName(name) + ": 通常のファイルではないので変更しません。");
        return false;
    }
    if (isReadOnly(st))
        return refuseReadOnly(name);
    if (::faccessat(AT_FDCWD, name.c_str(), R_OK, AT_EACCESS) != 0)
        return cannotRead(name, errno);

    {
        // Checked before the writer starts, so a refused file gets no work file.
        const int probe = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (probe < 0)
            return cannotRead(name, errno);
        std::string head;  // stays empty: a regular file is read ahead in place
        const bool allowed = encodingAllows(job, probe, name, head);
        ::close(probe);
        if (!allowed)
            return false;
    }

    files::FileWriter out;
    if (const int err = out.open(name))
        return cannotWrite(name, err);
    // In place, the file itself is overwritten as the run goes: its old bytes come from the copy.
    const int in = ::open(out.oldBytesPath().c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return cannotRead(name, errno);
    StreamRun run = makeRun(job);
    const auto failure = pump(
        in, [&](std::string_view bytes) { return out.write(bytes); }, run, bar);
    ::close(in);
    if (failure) {
        out.abandon();
        failure->reading ? cannotRead(name, failure->err) : cannotWrite(name, failure->err);
        return nameKeptCopy(name, out);
    }
    if (!run.changed())
        return true;  // nothing to change: abandoned, the file keeps its bytes and its time
    // The backup is whole on the disk before the old file is replaced; when it
    // cannot be made, the old file stays as it was.
    if (job.backupSuffix) {
        const std::string backup = backupName(name) + *job.backupSuffix;
        if (const int err = files::keepBackup(out.oldBytesPath(), backup, st)) {
            out.abandon();
            printError(shownName(name) + ": 元の内容を " + shownName(backup) + " に残せないので変更しません（" +
                       reasonOf(err) + "）");
            return nameKeptCopy(name, out);
        }
    }
    if (const int err = out.commit()) {
        cannotWrite(name, err);
        return nameKeptCopy(name, out);
    }
    return true;
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// What the run made of one line: nothing when it deleted the line.
std::optional<std::string_view> madeOf(const std::string& result)
{
    if (result.empty())
        return std::nullopt;
    return result;
}

// --diff: the run line by line, so that each line meets what became of it.
// Returns 0 when nothing would change, 1 when something would, 2 on failure.
int previewInput(const Job& job, const std::string& input, ProgressBar& bar)
{
    const bool fromStdin = isStandardInput(input);
    const std::string inName = fromStdin && input == "-" ? kStdinName : input;
    int in = STDIN_FILENO;
    if (!fromStdin) {
        struct stat st {};
        if (::stat(input.c_str(), &st) != 0) {
            cannotRead(inName, errno);
            return 2;
        }
        if (S_ISDIR(st.st_mode)) {
            refuseFolder(inName);
            return 2;
        }
        in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) {
            cannotRead(inName, errno);
            return 2;
        }
    }
    // A preview says what the run would do, and the run refuses a UTF-8 text.
    std::string head;  // what the check read of a pipe
    if (!encodingAllows(job, in, inName, head)) {
        if (in != STDIN_FILENO)
            ::close(in);
        return 2;
    }
    DiffPreview diff(shownName(input), [](std::string_view text) { return files::writeAll(STDOUT_FILENO, text); });
    StreamRun run = makeRun(job);
    std::string buffer = std::move(head), result;
    std::size_t filled = buffer.size();
    bar.advance(filled);
    buffer.resize(std::max(kChunk, filled));
    int readError = 0, writeError = 0;
    for (;;) {
        if (filled == buffer.size())
            buffer.resize(buffer.size() * 2);
        const ssize_t n = ::read(in, buffer.data() + filled, buffer.size() - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            readError = errno;
            break;
        }
        if (n == 0) {
            const std::string_view rest(buffer.data(), filled);
            result.clear();
            run.finish(rest, result);
            if (!rest.empty())
                writeError = diff.line(rest, madeOf(result));
            else if (!result.empty())
                writeError = diff.appended(result);
            if (!writeError)
                writeError = diff.finish();
            break;
        }
        bar.advance(static_cast<std::uint64_t>(n));
        std::size_t begin = 0;
        const std::size_t end = filled + static_cast<std::size_t>(n);
        for (;;) {
            const void* nl = std::memchr(buffer.data() + begin, '\n', end - begin);
            if (!nl)
                break;
            const std::size_t next = static_cast<std::size_t>(static_cast<const char*>(nl) - buffer.data()) + 1;
            const std::string_view line(buffer.data() + begin, next - begin);
            result.clear();
            run.feed(line, result);
            writeError = diff.line(line, madeOf(result));
            if (writeError)
                break;
            begin = next;
        }
        if (writeError)
            break;
        std::memmove(buffer.data(), buffer.data() + begin, end - begin);
        filled = end - begin;
    }
    if (in != STDIN_FILENO)
        ::close(in);
    if (readError || writeError) {
        readError ? cannotRead(inName, readError) : cannotWrite(kStdoutName, writeError);
        return 2;
    }
    return diff.changed() ? 1 : 0;
}

}  // namespace

std::string shownName(const std::string& name) { return escapedForTerminal(name); }

std::string systemReason(int err) { return reasonOf(err); }

int previewInputs(const Job& job, const std::vector<std::string>& inputs, ProgressBar& bar)
{
    int status = 0;
    for (const auto& input : inputs) {
        bar.startFile(shownName(input == "-" ? std::string(kStdinName) : input));
        status = std::max(status, previewInput(job, input, bar));
    }
    return status;
}

void printError(const std::string& message)
{
    // On a terminal the line may hold a progress bar: wipe it first.
    const std::string line =
        (::isatty(STDERR_FILENO) ? "\r\033[K" : "") + std::string("hemlet-batch: ") + message + "\n";
    if (heldMessages)
        heldMessages->append(line);
    else
        files::writeAll(STDERR_FILENO, line);
}

bool processInput(const Job& job, const std::string& input, ProgressBar& bar)
{
    const bool fromStdin = isStandardInput(input);
    const bool toStdout = !job.output || isStandardOutput(*job.output);
    bar.startFile(input == "-" ? kStdinName : shownName(input));
    if (!fromStdin && !job.output)
        return rewriteInPlace(job, input, bar);
    if (!fromStdin && !toStdout && sameFile(input, *job.output))
        return rewriteInPlace(job, input, bar);

    const std::string inName = input == "-" ? kStdinName : input;
    int in = STDIN_FILENO;
    if (!fromStdin) {
        struct stat st {};
        if (::stat(input.c_str(), &st) != 0)
            return cannotRead(inName, errno);
        if (S_ISDIR(st.st_mode))
            return refuseFolder(inName);
        in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return cannotRead(inName, errno);
    }
    const auto closeIn = [&] {
        if (in != STDIN_FILENO)
            ::close(in);
    };
    std::string head;  // what the check read of a pipe
    if (!encodingAllows(job, in, inName, head)) {
        closeIn();
        return false;
    }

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

bool processInputs(const Job& job, const std::vector<std::string>& inputs, unsigned jobs, ProgressBar& bar)
{
    if (jobs <= 1 || inputs.size() <= 1) {
        bool ok = true;
        for (const auto& input : inputs)
            ok &= processInput(job, input, bar);
        return ok;
    }
    struct Outcome {
        bool done = false;
        bool ok = false;
        std::string messages;
    };
    std::vector<Outcome> outcomes(inputs.size());
    std::mutex mutex;
    std::condition_variable doneOne;
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // Each thread's own bar shows nothing: the shared one moves input by input below.
        ProgressBar silent(false, 0);
        for (std::size_t i; (i = next++) < inputs.size();) {
            std::string messages;
            heldMessages = &messages;
            const bool ok = processInput(job, inputs[i], silent);
            heldMessages = nullptr;
            const std::lock_guard lock(mutex);
            outcomes[i] = {true, ok, std::move(messages)};
            doneOne.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::min<std::size_t>(jobs, inputs.size()); ++t)
        threads.emplace_back(work);
    bool ok = true;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        std::string messages;
        {
            std::unique_lock lock(mutex);
            doneOne.wait(lock, [&] { return outcomes[i].done; });
            messages = std::move(outcomes[i].messages);
            ok &= outcomes[i].ok;
        }
        files::writeAll(STDERR_FILENO, messages);
        struct stat st {};
        bar.startFile(shownName(inputs[i]));
        if (inputs[i] != "-" && ::stat(inputs[i].c_str(), &st) == 0 && S_ISREG(st.st_mode))
            bar.advance(static_cast<std::uint64_t>(st.st_size));
    }
    for (auto& thread : threads)
        thread.join();
    return ok;
}

}  // namespace hemlet::batch
