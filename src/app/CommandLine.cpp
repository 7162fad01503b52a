/*
 * Walks argv once, front to back, with one index.
 */
#include "app/CommandLine.h"

#include <cstring>

namespace hemlet {

CommandLine splitCommandLine(int argc, char** argv)
{
    CommandLine line;
    if (argc > 0)
        line.qtArguments.push_back(argv[0]);
    int next = 1;
    // Skipped just once: "-- --" names the file "--".
    if (next < argc && std::strcmp(argv[next], "--") == 0)
        ++next;
    if (next < argc)
        line.file = argv[next++];
    // These stay argv's own pointers, so argv must outlive them.
    for (; next < argc; ++next)
        line.qtArguments.push_back(argv[next]);
    return line;
}

}  // namespace hemlet
