// One input fed through the run a job asks for, with bounded memory.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "batch/options.h"
#include "batch/progress_bar.h"
#include "processing/core/stream_run.h"

namespace hemlet::batch {

// Big enough that a system call costs nothing next to the bytes it moves,
// small enough that memory stays far below the file's size.
inline constexpr std::size_t kChunk = 1 << 20;

// The run the settings (the job's, in an input's encoding) and the job's range make.
StreamRun runOf(const Job& job, const RunSettings& settings);

// Where the run's bytes go: 0 when taken, or the errno value.
using Sink = std::function<int(std::string_view)>;

struct PumpError {
    bool reading;  // the input failed, not the sink
    int err;
};

// Feeds the run whole lines of in as they arrive, starting with head (what
// was read of it before), and a line longer than a piece in parts; the first
// `untouched` bytes (a byte-order mark) go to out before them as they are.
// The bar moves with the bytes read. Nothing when all of in went through to out.
std::optional<PumpError> pump(int in, const Sink& out, StreamRun& run, ProgressBar& bar, std::string head = {},
                              std::size_t untouched = 0);

}  // namespace hemlet::batch
