// The inputs of a job, several at once (-j), reported in the order given.
#pragma once

#include <string>
#include <vector>

#include "batch/options.h"
#include "batch/progress_bar.h"

namespace hemlet::batch {

// Runs processInput on each input, up to jobs of them at once; messages come
// out in the order of the inputs, and the bar moves as each input is done.
// Returns false when some input failed.
bool processInputs(const Job& job, const std::vector<std::string>& inputs, unsigned jobs, ProgressBar& bar);

}  // namespace hemlet::batch
