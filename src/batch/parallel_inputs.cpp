/*
 * Runs the inputs of a job and tells whether all of them succeeded. With several workers, each
 * takes the next index from a shared counter, collects the messages of its input and stores the
 * outcome under a mutex. The calling thread waits for the outcomes by index, so messages and
 * progress follow the order of the inputs, whichever finishes first.
 */
#include "batch/parallel_inputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "batch/file_job.h"
#include "batch/messages.h"
#include "common/core/file_access.h"

namespace hemlet::batch {

bool processInputs(const Job& job, const std::vector<std::string>& inputs, unsigned jobs, ProgressBar& bar)
{
    if (jobs <= 1 || inputs.size() <= 1) {
        bool ok = true;
        // A failed input does not stop the loop: &= still calls processInput for the rest.
        for (const auto& input : inputs)
            ok &= processInput(job, input, bar);
        return ok;
    }
    struct Outcome {
        bool done = false;
        bool ok = false;
        std::string messages;
    };
    std::vector<Outcome> outcomes(inputs.size());
    std::mutex mutex;
    std::condition_variable doneOne;
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // Each thread's own bar shows nothing: the shared one moves input by input below.
        ProgressBar silent(false, 0);
        // Each index goes to one thread. With 3 inputs and 2 threads the counter ends at 5, as
        // each thread takes one index too many.
        for (std::size_t i; (i = next++) < inputs.size();) {
            std::string messages;
            bool ok;
            {
                HeldMessages held(messages);
                ok = processInput(job, inputs[i], silent);
            }
            const std::lock_guard lock(mutex);
            outcomes[i] = {true, ok, std::move(messages)};
            doneOne.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::min<std::size_t>(jobs, inputs.size()); ++t)
        threads.emplace_back(work);
    bool ok = true;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        std::string messages;
        {
            std::unique_lock lock(mutex);
            doneOne.wait(lock, [&] { return outcomes[i].done; });
            messages = std::move(outcomes[i].messages);
            ok &= outcomes[i].ok;
        }
        // Written outside the lock, so slow output does not keep workers from storing results.
        files::writeAll(STDERR_FILENO, messages);
        struct stat st {};
        bar.startFile(shownName(inputs[i]));
        if (inputs[i] != "-" && ::stat(inputs[i].c_str(), &st) == 0 && S_ISREG(st.st_mode))
            bar.advance(static_cast<std::uint64_t>(st.st_size));
    }
    // Destroying a std::thread that is still joinable would end the program.
    for (auto& thread : threads)
        thread.join();
    return ok;
}

}  // namespace hemlet::batch
