// The history list: the strings runs have used, as code page 932 bytes, and
// its file, one entry per line. No Qt: the picker window holds the list and
// calls these rules.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hemlet {

using HistoryList = std::vector<std::string>;

// Cuts a file's bytes into entries. A line ends at CR LF, at a lone CR or at a
// lone LF; a NUL ends the text; a line end at the very end adds no empty entry;
// a last line without one is still an entry. Duplicates and empty lines stay.
HistoryList parseHistory(std::string_view bytes);

// Every entry followed by CR LF, the last one too; an empty list gives nothing.
std::string formatHistory(const HistoryList& entries);

// True when an entry equals the text byte for byte (no folding of case or width).
bool historyContains(const HistoryList& entries, std::string_view text);

// The setting controls a run's end reads, as they stand then. A text that
// cannot be held in code page 932 is given as not counting.
struct RecordedSides {
    bool addLeft = false;         // cbAddLeft ticked
    bool addRight = false;        // cbAddRight ticked
    std::string addLeftText;      // EditAddLeft
    std::string addRightText;     // EditAddRight
    bool delLeft = false;         // cbDelLeft ticked
    bool delStringLeft = false;   // rbDelStringLeft selected
    bool delRight = false;        // cbDelRight ticked
    bool delStringRight = false;  // rbDelStringRight selected
    std::string delLeftText;      // EditDelStringLeft
    std::string delRightText;     // EditDelStringRight
};

// Appends the strings a run of the kind used: "A" the addition's sides, "D"
// the deletion's string sides, head before end; a side only when it counts,
// its text only when not empty, free of CR, LF and NUL, and not yet in the list. Any other kind adds
// nothing. Returns how many entries were appended.
int recordHistory(HistoryList& entries, std::string_view kind, const RecordedSides& sides);

// The list to write when another program may have written the same file since
// this one read it. `read` is the file's list as this program read it, `mine`
// this program's list now, `onDisk` the file's list now. The result is `mine` in
// its order, then each entry of `onDisk` that was not in `read` (another
// program added it) and is not in `mine` already, in the file's order, one of
// each text. So the entries this program deleted stay deleted, and no entry
// another program added is lost; an entry that another program deleted but
// this one still holds is kept, since holding it is this program's choice too.
HistoryList mergeHistory(const HistoryList& read, const HistoryList& mine, const HistoryList& onDisk);

}  // namespace hemlet
