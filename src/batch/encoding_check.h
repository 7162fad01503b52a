// The check that keeps hemlet-batch from adding code page 932 bytes to a UTF-8 file.
#pragma once

#include <string>

#include "batch/options.h"

namespace hemlet::batch {

// Whether the input on fd may be processed. Without --encoding, an input that
// looks like UTF-8 (text/encoding_guess.h) is refused, after saying so on
// standard error under name; with --encoding nothing is read.
//
// A regular file is read ahead and left where it was. Any other input (a pipe)
// cannot be read twice: what the check reads of it is put into head, which the
// caller processes before reading on. A pipe is judged by its first
// kPipeLookAhead bytes when it is longer.
bool encodingAllows(const Job& job, int fd, const std::string& name, std::string& head);

inline constexpr std::size_t kPipeLookAhead = 16u << 20;

}  // namespace hemlet::batch
