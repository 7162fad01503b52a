// The command line, split between Hemlet and Qt before Qt sees it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace hemlet {

struct CommandLine {
    // What QApplication gets: the program's name and the arguments after the file.
    std::vector<char*> qtArguments;
    // The file to open, as the system's bytes (a name need not be UTF-8), or empty.
    std::string file;
    // The file came after "--": a name and nothing else.
    bool onlyName = false;
};

// The first argument names the file and is taken as given, even when it looks
// like one of Qt's own options ("-reverse" is a file here); a "--" before it is
// passed over, so "hemlet -- --x" opens "--x". The arguments after the file
// are left to Qt, which ignores what it does not know.
CommandLine splitCommandLine(int argc, char** argv);

// The text to print instead of opening a window: the usage for "--help" or
// "-h", the version for "--version". Such a name still opens the file the
// window would open (a regular file of that name) and is only a name after
// "--", so no file is ever out of reach; and the answer needs no display.
std::optional<std::string> textInsteadOfWindow(const CommandLine& line);

}  // namespace hemlet
