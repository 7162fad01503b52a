// One input of hemlet-batch: rewritten in place, or its result written elsewhere.
#pragma once

#include <string>

#include "batch/options.h"
#include "batch/progress_bar.h"

namespace hemlet::batch {

// Runs the job on one input ("-" is standard input) and writes the result in
// place, to job.output, or to standard output. Returns false, after printing
// why, when the input could not be read or the result not written.
bool processInput(const Job& job, const std::string& input, ProgressBar& bar);

}  // namespace hemlet::batch
