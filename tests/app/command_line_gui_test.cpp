// The first argument is the file, whatever it looks like; Qt sees the rest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

using namespace hemlet;

namespace {

struct SplitCase {
    const char* name;
    std::vector<std::string> argv;
    QString file;
    std::vector<std::string> qt;
};

TEST(SplitCommandLine, Table)
{
    const SplitCase cases[] = {
        {"no argument", {"hemlet"}, QString(), {"hemlet"}},
        {"a plain file", {"hemlet", "a.txt"}, QStringLiteral("a.txt"), {"hemlet"}},
        {"a file named like a Qt option", {"hemlet", "-reverse"}, QStringLiteral("-reverse"), {"hemlet"}},
        {"double dash before the file", {"hemlet", "--", "-style"}, QStringLiteral("-style"), {"hemlet"}},
        {"double dash alone", {"hemlet", "--"}, QString(), {"hemlet"}},
        {"a file named double dash", {"hemlet", "--", "--"}, QStringLiteral("--"), {"hemlet"}},
        {"later arguments go to Qt", {"hemlet", "a.txt", "-style", "fusion"}, QStringLiteral("a.txt"),
         {"hemlet", "-style", "fusion"}},
        {"Japanese name", {"hemlet", "日本語.txt"}, QStringLiteral("日本語.txt"), {"hemlet"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> storage = c.argv;
        std::vector<char*> argv;
        for (auto& a : storage)
            argv.push_back(a.data());
        const CommandLine line = splitCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(line.file, c.file);
        std::vector<std::string> qt(line.qtArguments.begin(), line.qtArguments.end());
        EXPECT_EQ(qt, c.qt);
    }
}

}  // namespace
