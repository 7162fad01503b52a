// Standard input and output among the names a job is given.
#pragma once

#include <string>

namespace hemlet::batch {

// How messages and the progress bar name them.
inline constexpr const char* kStdinName = "（標準入力）";
inline constexpr const char* kStdoutName = "（標準出力）";

// "-", or another name of standard input (/dev/stdin, /dev/fd/0,
// /proc/self/fd/0, ...) unless it is a regular file, which is rewritten in
// place like any.
bool isStandardInput(const std::string& name);

// "-", or another name of standard output, even when it is a regular file:
// replacing that file would undo a redirection that appends.
bool isStandardOutput(const std::string& name);

// An input as messages name it: "-" is standard input.
inline std::string inputLabel(const std::string& input) { return input == "-" ? kStdinName : input; }

}  // namespace hemlet::batch
