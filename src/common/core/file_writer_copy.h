// Bytes copied between open files with system calls only, on a buffer the
// caller gives, so that a signal handler may do it too: the copy of the old
// bytes before a rewrite in place, a backup, and the old bytes put back.
#pragma once

#include <cstddef>
#include <ctime>
#include <sys/types.h>

namespace hemlet::files {

// Copies all that follows the start of one file to the start of another.
// Returns 0 or the errno value.
int copyBytes(int from, int to, char* buffer, std::size_t size);

// Puts the old bytes, length and times (access, modification) back into
// target from copy, flushed to the disk. Returns 0 or the errno value.
int putBack(int copy, int target, off_t oldSize, const struct timespec* times, char* buffer, std::size_t size);

}  // namespace hemlet::files
