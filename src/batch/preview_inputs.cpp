#include "batch/preview_inputs.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "batch/diff_preview.h"
#include "batch/input_file.h"
#include "batch/messages.h"
#include "batch/pump.h"
#include "batch/standard_streams.h"
#include "common/core/file_access.h"

namespace hemlet::batch {

namespace {

// What the run made of one line: nothing when it deleted the line.
std::optional<std::string_view> madeOf(const std::string& result)
{
    if (result.empty())
        return std::nullopt;
    return result;
}

// The run line by line, so that each line meets what became of it.
// Returns 0 when nothing would change, 1 when something would, 2 on failure.
int previewInput(const Job& job, const std::string& input, ProgressBar& bar)
{
    // A preview says what the run would do, and refuses what the run refuses.
    InputFile in;
    if (!in.open(job, input))
        return 2;
    DiffPreview diff(
        input, job.diffFormat, [](std::string_view text) { return files::writeAll(STDOUT_FILENO, text); },
        in.format().encoding, kUtf8ByteOrderMark.substr(0, in.byteOrderMarkSize()));
    StreamRun run = runOf(job, in.settings());
    std::string buffer = in.takeHead(), result;
    std::size_t filled = buffer.size();
    bar.advance(filled);
    buffer.resize(std::max(kChunk, filled));
    // A byte-order mark is no part of the first line: the run never sees it,
    // and only a diff in bytes puts it back, as the file holds it.
    while (filled < in.byteOrderMarkSize()) {
        const ssize_t n = ::read(in.fd(), buffer.data() + filled, buffer.size() - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;  // the loop below reads again and reports a failure
        bar.advance(static_cast<std::uint64_t>(n));
        filled += static_cast<std::size_t>(n);
    }
    const std::size_t mark = std::min(in.byteOrderMarkSize(), filled);
    std::memmove(buffer.data(), buffer.data() + mark, filled - mark);
    filled -= mark;
    int readError = 0, writeError = 0;
    // Hands each whole line of the buffer's first end bytes to the run and the
    // diff; returns where the rest begins.
    const auto feedLines = [&](std::size_t end) {
        std::size_t begin = 0;
        while (const void* nl = std::memchr(buffer.data() + begin, '\n', end - begin)) {
            const std::size_t next = static_cast<std::size_t>(static_cast<const char*>(nl) - buffer.data()) + 1;
            const std::string_view line(buffer.data() + begin, next - begin);
            result.clear();
            run.feed(line, result);
            writeError = diff.line(line, madeOf(result));
            if (writeError)
                break;
            begin = next;
        }
        return begin;
    };
    for (;;) {
        if (filled == buffer.size())
            buffer.resize(buffer.size() * 2);
        const ssize_t n = ::read(in.fd(), buffer.data() + filled, buffer.size() - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            readError = errno;
            break;
        }
        if (n == 0) {
            // A pipe's look-ahead or the mark's read may have brought every line in before the end.
            const std::size_t begin = feedLines(filled);
            if (writeError)
                break;
            const std::string_view rest(buffer.data() + begin, filled - begin);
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
        const std::size_t end = filled + static_cast<std::size_t>(n);
        const std::size_t begin = feedLines(end);
        if (writeError)
            break;
        std::memmove(buffer.data(), buffer.data() + begin, end - begin);
        filled = end - begin;
    }
    in.close();
    if (readError || writeError) {
        readError ? cannotRead(in.name(), readError) : cannotWrite(kStdoutName, writeError);
        return 2;
    }
    return diff.changed() ? 1 : 0;
}

}  // namespace

int previewInputs(const Job& job, const std::vector<std::string>& inputs, ProgressBar& bar)
{
    int status = 0;
    for (const auto& input : inputs) {
        bar.startFile(shownName(inputLabel(input)));
        status = std::max(status, previewInput(job, input, bar));
    }
    return status;
}

}  // namespace hemlet::batch
