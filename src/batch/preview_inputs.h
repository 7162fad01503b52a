// --diff: what the run would change in each input, and no file written.
#pragma once

#include <string>
#include <vector>

#include "batch/options.h"
#include "batch/progress_bar.h"

namespace hemlet::batch {

// Prints for each input a unified diff of what the run would change (see
// DiffPreview). Returns 0 when nothing would change, 1 when something would,
// 2 when an input could not be read.
int previewInputs(const Job& job, const std::vector<std::string>& inputs, ProgressBar& bar);

}  // namespace hemlet::batch
