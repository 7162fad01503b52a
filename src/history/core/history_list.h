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
    bool addLeft = false;          // cbAddLeft ticked
    bool addRight = false;         // cbAddRight ticked
    std::string addLeftText;       // EditAddLeft
    std::string addRightText;      // EditAddRight
    bool delLeft = false;          // cbDelLeft ticked
    bool delStringLeft = false;    // rbDelStringLeft selected
    bool delRight = false;         // cbDelRight ticked
    bool delStringRight = false;   // rbDelStringRight selected
    std::string delLeftText;       // EditDelStringLeft
    std::string delRightText;      // EditDelStringRight
};

// Appends the strings a run of the kind used: "A" the addition's sides, "D"
// the deletion's string sides, head before end; a side only when it counts,
// its text only when not empty and not yet in the list. Any other kind adds
// nothing. Returns how many entries were appended.
int recordHistory(HistoryList& entries, std::string_view kind, const RecordedSides& sides);

}  // namespace hemlet
