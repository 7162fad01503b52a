#include "processing/core/stream_run.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>

namespace hemlet {

StreamRun::StreamRun(AdditionSettings settings, RangeKind kind, long caretLine)
    : settings_(std::move(settings)), kind_(kind), caretLine_(caretLine)
{
}

StreamRun::StreamRun(DeletionSettings settings, RangeKind kind, long caretLine)
    : settings_(std::move(settings)), kind_(kind), caretLine_(caretLine)
{
}

void StreamRun::feed(std::string_view lines, std::string& out)
{
    // Until the end is seen, a range that runs to the last line runs on.
    LineRange range = rangeFor(kind_, LONG_MAX, caretLine_);
    range.last = std::min(range.last, lastLine_);
    run(lines, false, range, out);
}

void StreamRun::finish(std::string_view rest, std::string& out)
{
    long lineCount = nextIndex_;
    for (const char* p = rest.data(), *e = p + rest.size(); p < e; ++lineCount) {
        const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(e - p));
        p = nl ? static_cast<const char*>(nl) + 1 : e;
    }
    LineRange range = rangeFor(kind_, lineCount, caretLine_);
    range.last = std::min(range.last, lastLine_);
    run(rest, true, range, out);
}

void StreamRun::run(std::string_view bytes, bool atTextEnd, LineRange range, std::string& out)
{
    if (rangeDone_) {
        out.append(bytes);
        return;
    }
    // Every piece so far ended with a line break, so a new last line may follow them.
    const LineSlice slice{bytes, nextIndex_, atTextEnd, true, -1};
    const RunOutcome outcome = std::visit(
        [&](const auto& s) {
            if constexpr (std::is_same_v<std::decay_t<decltype(s)>, AdditionSettings>)
                return runAddition(slice, range, s, out);
            else
                return runDeletion(slice, range, s, out);
        },
        settings_);
    changed_ |= outcome.changed;
    rangeDone_ = outcome.rangeDone;
    nextIndex_ = outcome.nextIndex;
}

}  // namespace hemlet
