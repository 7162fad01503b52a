// An input file rewritten in place, optionally keeping its old bytes (--backup).
#pragma once

#include <string>

#include "batch/options.h"
#include "batch/progress_bar.h"

namespace hemlet::batch {

// Runs the job on the regular file at name and makes the result its content;
// a file the run does not change keeps its bytes and its time. False, after
// saying why, when the file was refused or could not be read or written: the
// old bytes then stay (see files::FileWriter).
bool rewriteInPlace(const Job& job, const std::string& name, ProgressBar& bar);

}  // namespace hemlet::batch
