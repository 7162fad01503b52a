/*
 * Sends one input down one of two paths: a file is rewritten in place when no output is named or
 * the output is that same file, and otherwise the result goes to the output or to standard output.
 */
#include "batch/file_job.h"

#include <sys/stat.h>

#include "batch/messages.h"
#include "batch/rewrite_in_place.h"
#include "batch/standard_streams.h"
#include "batch/write_to_output.h"

namespace hemlet::batch {

namespace {

// -o naming the input itself, through whatever name, asks for a rewrite in place.
bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa {
    }, sb{};
    // Device and inode decide, so a hard link or symbolic link matches too; an output that does
    // not exist yet fails stat and counts as another file.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

bool processInput(const Job& job, const std::string& input, ProgressBar& bar)
{
    const bool fromStdin = isStandardInput(input);
    const bool toStdout = !job.output || isStandardOutput(*job.output);
    bar.startFile(shownName(inputLabel(input)));
    if (!fromStdin && !job.output)
        return rewriteInPlace(job, input, bar);
    if (!fromStdin && !toStdout && sameFile(input, *job.output))
        return rewriteInPlace(job, input, bar);
    return writeToOutput(job, input, toStdout, bar);
}

}  // namespace hemlet::batch
