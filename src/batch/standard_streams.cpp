#include "batch/standard_streams.h"

#include <sys/stat.h>
#include <unistd.h>

namespace hemlet::batch {

namespace {

// What stands at name is what the descriptor holds: a name of standard input or output.
bool sameAsDescriptor(const std::string& name, int fd)
{
    struct stat byName {
    }, byFd{};
    return ::stat(name.c_str(), &byName) == 0 && ::fstat(fd, &byFd) == 0 && byName.st_dev == byFd.st_dev &&
           byName.st_ino == byFd.st_ino;
}

// Neither a regular file nor a folder, and the same as what fd holds.
bool streamAt(const std::string& name, int fd)
{
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && sameAsDescriptor(name, fd);
}

}  // namespace

bool isStandardInput(const std::string& name) { return name == "-" || streamAt(name, STDIN_FILENO); }

bool isStandardOutput(const std::string& name)
{
    if (name == "-")
        return true;
    const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/1";
    for (const char* alias : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "/proc/thread-self/fd/1"})
        if (name == alias)
            return true;
    return name == own || streamAt(name, STDOUT_FILENO);
}

}  // namespace hemlet::batch
