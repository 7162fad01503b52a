// A rewrite in place killed halfway, as a power cut or kill -9 leaves it: the
// file holds part of the new bytes, its journal the old ones.
#pragma once

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "common/core/file_writer.h"

namespace hemlet::test {

namespace detail {
inline int piecesToGo = 0;
inline int killOnASecondPiece(files::WriteStep step)
{
    if (step == files::WriteStep::Piece && --piecesToGo == 0)
        ::raise(SIGKILL);
    return 0;
}
}  // namespace detail

// Rewrites path (which must be rewritten in place: it has another hard link,
// or its folder takes no new file) with first and then second, in a child
// process killed just before the second piece. True when it died so.
inline bool killMidRewrite(const std::string& path, const std::string& first, const std::string& second)
{
    const pid_t child = ::fork();
    if (child == 0) {
        detail::piecesToGo = 2;
        files::setStepHookForTesting(detail::killOnASecondPiece);
        files::FileWriter writer;
        if (writer.open(path) == 0 && writer.write(first) == 0)
            writer.write(second);
        ::_exit(0);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace hemlet::test
