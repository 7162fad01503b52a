// An input's result written elsewhere: to -o OUT, or to standard output.
#pragma once

#include <string>

#include "batch/options.h"
#include "batch/progress_bar.h"

namespace hemlet::batch {

// Runs the job on input ("-" is standard input) and writes the result to
// job.output, or to standard output when toStdout; an output file is
// replaced as safely as a rewrite in place. False, after saying why, when the
// input could not be read or the result not written.
bool writeToOutput(const Job& job, const std::string& input, bool toStdout, ProgressBar& bar);

}  // namespace hemlet::batch
