// The command line of hemlet-batch, read into one job.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "batch/diff_preview.h"
#include "processing/core/line_rules.h"
#include "processing/core/run_range.h"

namespace hemlet::batch {

// At most as many inputs at once as the file writer can guard against a signal.
constexpr unsigned kMaxJobs = 64;

using RunSettings = std::variant<AdditionSettings, DeletionSettings>;

struct Job {
    // Strings in the encoding --encoding names, or without it in UTF-8 as
    // given: each input is read in the encoding its bytes show, and the
    // strings are written in it (batch/encoding_check.h).
    RunSettings settings;
    RangeKind rangeKind = RangeKind::All;
    long caretLine = 1;                 // the line --from-line or --to-line names
    std::vector<std::string> files;     // "-" is standard input
    std::optional<std::string> output;  // -o OUT; "-" is standard output
    bool quiet = false;
    // -j N: inputs processed at once; 0 means one for each core.
    unsigned jobs = 0;
    // --encoding; without it each input's own.
    std::optional<TextEncoding> encoding;

    // The range's last line when --from-line and --to-line come together (0: none).
    long lastLine = 0;
    // --diff: the changes are printed as a unified diff and no file is written.
    bool diff = false;
    // --diff-format; without it readable on a terminal, the file's bytes elsewhere.
    DiffFormat diffFormat = DiffFormat::Readable;
    // --backup[=SUFFIX]: a file rewritten in place keeps its old bytes under its name and the suffix.
    std::optional<std::string> backupSuffix;
    // --files-from LIST ("-" is standard input): its names come before files[position].
    struct FileList {
        std::size_t position;
        std::string name;
    };
    std::vector<FileList> fileLists;
    bool nulSeparated = false;          // -0: the lists' names end with NUL, not a line break
    bool recursive = false;             // --recursive: a folder stands for its files that match includes
    std::vector<std::string> includes;  // --include GLOB, for the file's own name
};

// What the command line asks for: a job, a text to print and leave (help,
// version), or a refusal with its message.
struct ShowText {
    std::string text;
};
struct Refusal {
    std::string message;
};
using Command = std::variant<Job, ShowText, Refusal>;

// What the command line means depends on where the program's input and
// output go: a terminal, or a pipe, a file, a device.
struct Streams {
    bool inputIsTerminal = true;   // without a file named, a pipe or file is read
    bool outputIsTerminal = true;  // --diff is shown for reading there
};

Command parseCommandLine(const std::vector<std::string>& args, const Streams& streams = {});

// A command-line string (UTF-8) in an encoding, or nothing with the message
// that refuses it, naming the option it came with. UTF-8 is used as given,
// once it is UTF-8 at all.
std::optional<std::string> textBytes(const std::string& utf8, const std::string& option, TextEncoding encoding,
                                     std::string& message);

}  // namespace hemlet::batch
