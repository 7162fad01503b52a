#include "batch/pump.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "batch/input_bytes.h"

namespace hemlet::batch {

namespace {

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

}  // namespace

StreamRun runOf(const Job& job, const RunSettings& settings)
{
    StreamRun run = std::visit([&](const auto& s) { return StreamRun(s, job.rangeKind, job.caretLine); }, settings);
    if (job.lastLine > 0)
        run.limitTo(job.lastLine);
    return run;
}

std::optional<PumpError> pump(int in, const Sink& out, StreamRun& run, ProgressBar& bar, std::string head,
                              std::size_t untouched)
{
    const std::size_t piece = pieceSize();
    bar.advance(head.size());
    InputBytes input(in, std::move(head));
    std::string result;
    result.reserve(kSlice + kSlice / 2);
    int writeError = 0;
    const auto put = [&] {
        if (!result.empty())
            writeError = out(result);
        result.clear();
        return writeError == 0;
    };
    for (;;) {
        const ssize_t n = input.fill(piece);
        if (n < 0)
            return PumpError{true, errno};
        // A byte-order mark is no part of the first line.
        if (untouched > 0 && !input.guarded([&] {
                const std::string_view bytes = input.pending();
                const std::size_t mark = std::min(untouched, bytes.size());
                result.append(bytes.substr(0, mark));
                input.consume(mark);
                untouched -= mark;
            }))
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
            const std::size_t added = std::min(static_cast<std::size_t>(n), bytes.size());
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
                    // A mapped page lost to a cut reads as zeros: the break seen before may be
                    // gone. The rest goes as it is; the guard reports the cut.
                    end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - bytes.data()) + 1 : lines;
                }
                // The lines' unchanged last bytes go out from the input itself, uncopied.
                const std::string_view lines = bytes.substr(whole, end - whole);
                const std::size_t tail = run.feedLeavingTail(lines, result);
                whole = end;
                if (!put())
                    return;
                if (tail > 0 && (writeError = out(lines.substr(lines.size() - tail))) != 0)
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
        // A write that could not read its bytes: a mapped input cut short under them.
        if (writeError == EFAULT)
            return PumpError{true, EIO};
        if (writeError)
            return PumpError{false, writeError};
        input.consume(whole);
    }
}

}  // namespace hemlet::batch
