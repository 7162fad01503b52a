// The first argument is the file, whatever it looks like; Qt sees the rest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

using namespace hemlet;

namespace {

// Feeds splitCommandLine a table of argument vectors and compares the file it picks, and the
// arguments it leaves for Qt, with the expected ones. Each row is one case: argv goes in, file and
// qt must come out. The program name stays first in what Qt gets, and a missing file shows as an
// empty string.
struct SplitCase {
    const char* name;
    std::vector<std::string> argv;
    std::string file;
    std::vector<std::string> qt;
};

TEST(SplitCommandLine, Table)
{
    // clang-format off
    const SplitCase cases[] = {
        {"no argument", {"hemlet"}, "", {"hemlet"}},
        {"a plain file", {"hemlet", "a.txt"}, "a.txt", {"hemlet"}},
        {"a file named like a Qt option", {"hemlet", "-reverse"}, "-reverse", {"hemlet"}},
        {"double dash before the file", {"hemlet", "--", "-style"}, "-style", {"hemlet"}},
        {"double dash alone", {"hemlet", "--"}, "", {"hemlet"}},
        {"a file named double dash", {"hemlet", "--", "--"}, "--", {"hemlet"}},
        {"later arguments go to Qt", {"hemlet", "a.txt", "-style", "fusion"}, "a.txt",
         {"hemlet", "-style", "fusion"}},
        {"Japanese name", {"hemlet", "日本語.txt"}, "日本語.txt", {"hemlet"}},
        {"Shift_JIS name kept as its bytes", {"hemlet", "sjis\x93\xfa\x96\x7b.txt"}, "sjis\x93\xfa\x96\x7b.txt",
         {"hemlet"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The call takes writable char pointers, so the row is copied first; the pointers are good
        // only while storage lives and its strings stay unchanged.
        std::vector<std::string> storage = c.argv;
        std::vector<char*> argv;
        for (auto& a : storage)
            argv.push_back(a.data());
        const CommandLine line = splitCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(line.file, c.file);
        // Built into strings so that the comparison is by content.
        std::vector<std::string> qt(line.qtArguments.begin(), line.qtArguments.end());
        EXPECT_EQ(qt, c.qt);
    }
}

}  // namespace
