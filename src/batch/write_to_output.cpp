/*
 * Sends one input through the job's run into a single sink, which is either standard output or a
 * FileWriter. The input is opened first, so a refused input leaves the output untouched. A file
 * result is flushed and then committed only if the input's status still matches the one taken
 * before the run.
 */
#include "batch/write_to_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include "batch/input_file.h"
#include "batch/messages.h"
#include "batch/pump.h"
#include "batch/standard_streams.h"
#include "common/core/file_access.h"
#include "common/core/file_writer.h"
#include "common/core/file_writer_names.h"

namespace hemlet::batch {

bool writeToOutput(const Job& job, const std::string& input, bool toStdout, ProgressBar& bar)
{
    InputFile in;
    if (!in.open(job, input))
        return false;

    const std::string outName = toStdout ? kStdoutName : *job.output;
    files::FileWriter file;
    if (!toStdout) {
        struct stat st {};
        // A missing output makes stat fail and so passes this check.
        if (::stat(outName.c_str(), &st) == 0 && S_ISREG(st.st_mode) && files::isReadOnly(st.st_mode))
            return refuseReadOnly(outName);
        if (const auto link = files::refusedLink(outName))
            return refuseLink(outName, *link);
        if (const int err = file.open(outName))
            return cannotWrite(outName, err, file.failedFolder());
    }
    const Sink out = [&](std::string_view bytes) {
        return toStdout ? files::writeAll(STDOUT_FILENO, bytes) : file.write(bytes);
    };
    StreamRun run = runOf(job, in.settings());
    // Taken before pump reads, so that a change during the run shows up against it.
    struct stat before {};
    ::fstat(in.fd(), &before);
    const auto failure = pump(in.fd(), out, run, bar, in.takeHead(), in.byteOrderMarkSize());
    const bool changed = changedSince(in.fd(), before);
    // A change is reported ahead of a pump failure, because a cut input can cause that failure
    // itself. Bytes already sent to standard output cannot be taken back.
    if (failure || changed) {
        file.abandon();
        if (changed)
            refuseChangedWhileRead(in.name());
        else
            failure->reading ? cannotRead(in.name(), failure->err) : cannotWrite(outName, failure->err);
        return nameKeptCopy(outName, file.keptCopy());
    }
    if (!toStdout) {
        // Looked at once more with the result on the disk, right before it takes its name.
        int err = file.flush();
        if (err == 0 && changedSince(in.fd(), before)) {
            file.abandon();
            return refuseChangedWhileRead(in.name());
        }
        // An error from flush skips the commit and is reported below.
        if (err == 0)
            err = file.commit();
        if (err != 0) {
            cannotWrite(outName, err, file.failedFolder());
            return nameKeptCopy(outName, file.keptCopy());
        }
    }
    return true;
}

}  // namespace hemlet::batch
