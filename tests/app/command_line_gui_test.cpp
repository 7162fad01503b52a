// The first argument is the file, whatever it looks like; Qt sees the rest.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "app/CommandLine.h"

using namespace hemlet;

namespace {

// Splits the arguments as main() gets them; the result points into storage.
CommandLine split(std::vector<std::string>& storage)
{
    // These pointers lead straight into the strings' own buffers, so the caller must neither
    // resize nor destroy storage while it reads the result. The pointer array itself is gone once
    // this function returns.
    std::vector<char*> argv;
    for (auto& a : storage)
        argv.push_back(a.data());
    // The count alone bounds the array here: no null pointer follows the last argument.
    return splitCommandLine(static_cast<int>(argv.size()), argv.data());
}

// An empty file means that no file was named. The list for Qt keeps the program name first and
// loses the file: hemlet a.txt -style fusion gives the file a.txt and leaves hemlet -style fusion.
struct SplitCase {
    const char* name;
    std::vector<std::string> argv;
    std::string file;
    std::vector<std::string> qt;
};

// A leading "--" is dropped once and the argument after it is the file, so "-- --" names a file
// called "--".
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
        {"a file named like the help", {"hemlet", "--help"}, "--help", {"hemlet"}},
        {"Japanese name", {"hemlet", "日本語.txt"}, "日本語.txt", {"hemlet"}},
        {"Shift_JIS name kept as its bytes", {"hemlet", "sjis\x93\xfa\x96\x7b.txt"}, "sjis\x93\xfa\x96\x7b.txt",
         {"hemlet"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is const while split() needs writable strings; this copy also has to outlive
        // line, which is read below.
        std::vector<std::string> storage = c.argv;
        const CommandLine line = split(storage);
        EXPECT_EQ(line.file, c.file);
        // Copied into strings so that the comparison is by content.
        std::vector<std::string> qt(line.qtArguments.begin(), line.qtArguments.end());
        EXPECT_EQ(qt, c.qt);
    }
}

// --help and --version answer on standard output unless the window would open
// a file of that name, and never after "--".
TEST(TextInsteadOfWindow, Table)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The working directory belongs to the whole process, so it is kept here to be put back at the
    // end.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path().toStdString());
    // The temporary stream closes at the end of this statement, so the file exists before the
    // first case runs.
    std::ofstream("-h") << "a file";
    // A folder is not a file to open, so --version beside it must still print the version.
    std::filesystem::create_directory("--version");

    // SomethingElse is expected by no case; it makes unrecognised text fail.
    enum class Gives { Window, Usage, Version, SomethingElse };
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        Gives gives;
    };
    // clang-format off
    const Case cases[] = {
        {"no argument",                         {"hemlet"},                          Gives::Window},
        {"a file",                              {"hemlet", "a.txt"},                 Gives::Window},
        {"help without such a file",            {"hemlet", "--help"},                Gives::Usage},
        {"help with Qt arguments after it",     {"hemlet", "--help", "-style", "x"}, Gives::Usage},
        {"a file named -h opens",               {"hemlet", "-h"},                    Gives::Window},
        {"version beside a folder of its name", {"hemlet", "--version"},             Gives::Version},
        {"after double dash only a name",       {"hemlet", "--", "--help"},          Gives::Window},
        {"help as a later argument is Qt's",    {"hemlet", "a.txt", "--help"},       Gives::Window},
        {"a longer option is a name",           {"hemlet", "--helpful"},             Gives::Window},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> storage = c.argv;
        const std::optional<std::string> text = textInsteadOfWindow(split(storage));
        // The usage is matched by its beginning only, as rfind from position 0 can match nowhere
        // else; the version must match whole, line break included.
        const Gives gives = !text                                    ? Gives::Window
                            : text->rfind("使い方: hemlet ", 0) == 0 ? Gives::Usage
                            : *text == "hemlet " HEMLET_VERSION "\n" ? Gives::Version
                                                                     : Gives::SomethingElse;
        EXPECT_EQ(gives, c.gives) << text.value_or("");
    }
    // Leaves the temporary directory before dir's destructor removes it. The checks in the loop
    // are EXPECTs, which do not return early, so a failed case still gets here.
    std::filesystem::current_path(before);
}

}  // namespace
