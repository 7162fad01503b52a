// hemlet-batch: the addition and deletion runs of Hemlet from the command line.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "batch/inputs.h"
#include "batch/messages.h"
#include "batch/options.h"
#include "batch/parallel_inputs.h"
#include "batch/preview_inputs.h"
#include "common/core/file_writer_signals.h"

using namespace hemlet::batch;

int main(int argc, char** argv)
{
    const Command command = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                                             {::isatty(STDIN_FILENO) == 1, ::isatty(STDOUT_FILENO) == 1});
    if (const auto* show = std::get_if<ShowText>(&command)) {
        [[maybe_unused]] const auto n = ::write(STDOUT_FILENO, show->text.data(), show->text.size());
        return 0;
    }
    if (const auto* refusal = std::get_if<Refusal>(&command)) {
        printError(refusal->message);
        return 2;
    }
    const Job& job = std::get<Job>(command);
    // Before any thread starts: the signals go to a thread of their own, which
    // stops the writes under way at a safe point and undoes them, so that an
    // interrupted rewrite leaves the old file and no work file behind.
    hemlet::files::cleanUpOnSignals();

    const Inputs inputs = gatherInputs(job);
    if (inputs.listUnreadable)
        return 2;

    std::uint64_t total = 0;
    for (const auto& file : inputs.names) {
        struct stat st {};
        if (file != "-" && ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            total += static_cast<std::uint64_t>(st.st_size);
    }
    ProgressBar bar(!job.quiet && ::isatty(STDERR_FILENO), total);
    if (job.diff) {
        const int status = previewInputs(job, inputs.names, bar);
        bar.clear();
        return inputs.folderUnreadable ? 2 : status;
    }
    int status = inputs.folderUnreadable ? 1 : 0;
    // Inputs rewritten in place may go several at once; with -o there is one input.
    const unsigned jobs = job.jobs > 0 ? job.jobs : std::max(1u, std::thread::hardware_concurrency());
    if (!processInputs(job, inputs.names, job.output ? 1 : std::min(jobs, kMaxJobs), bar))
        status = 1;
    bar.clear();
    return status;
}
