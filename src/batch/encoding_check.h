// How hemlet-batch reads an input: in the encoding its bytes show, as the
// window opens a file (text/document_format.h), unless --encoding says.
#pragma once

#include <optional>
#include <string>

#include "batch/options.h"
#include "text/document_format.h"

namespace hemlet::batch {

// The format of the input on fd: without --encoding, UTF-8 when it looks like
// UTF-8 (text/encoding_guess.h), else code page 932; UTF-8 with a byte-order
// mark when it begins with one. Line breaks are left as they are, whatever
// the format says of them.
//
// A regular file is read ahead and left where it was. Any other input (a pipe)
// cannot be read twice: what the look reads of it is put into head, which the
// caller processes before reading on. A pipe is judged by its first
// kPipeLookAhead bytes when it is longer.
DocumentFormat inputFormat(const Job& job, int fd, std::string& head);

// The job's settings for an input read in an encoding, its strings written
// in it; nothing, with the message, when code page 932 cannot hold one.
std::optional<RunSettings> settingsFor(const Job& job, TextEncoding encoding, std::string& message);

inline constexpr std::size_t kPipeLookAhead = 16u << 20;

}  // namespace hemlet::batch
