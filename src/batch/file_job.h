// One input of hemlet-batch, streamed through the run with bounded memory.
#pragma once

#include <string>
#include <vector>

#include "batch/options.h"
#include "batch/progress_bar.h"

namespace hemlet::batch {

// Runs the job on one input ("-" is standard input) and writes the result in
// place, to job.output, or to standard output. Returns false, after printing
// why, when the input could not be read or the result not written.
bool processInput(const Job& job, const std::string& input, ProgressBar& bar);

// Runs processInput on each input, up to jobs of them at once; messages come
// out in the order of the inputs, and the bar moves as each input is done.
// Returns false when some input failed.
bool processInputs(const Job& job, const std::vector<std::string>& inputs, unsigned jobs, ProgressBar& bar);

// --diff: prints for each input a unified diff of what the run would change,
// and writes no file. Returns 0 when nothing would change, 1 when something
// would, 2 when an input could not be read.
int previewInputs(const Job& job, const std::vector<std::string>& inputs, ProgressBar& bar);

// A file name as it may be printed: control characters and bytes of no
// character as \xNN, so that a name cannot drive the terminal.
std::string shownName(const std::string& name);

// The reason a system error gives, in the words of the messages.
std::string systemReason(int err);

// Prints "hemlet-batch: " and the message on standard error.
void printError(const std::string& message);

}  // namespace hemlet::batch
