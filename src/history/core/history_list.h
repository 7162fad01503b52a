// The history list: the strings runs have used, as code page 932 bytes, and
// the rules of its file, one entry per line. No Qt: the application's model
// holds the list and calls these rules.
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

// The entries that recording a run appends to the list: of the strings the
// run used (code page 932 bytes, head before end), each one that is not empty,
// is free of CR, LF and NUL, and is not in the list yet nor earlier in `used`,
// in that order. The caller appends them (the picker's model announces its
// new rows first).
HistoryList entriesToRecord(const HistoryList& entries, const std::vector<std::string>& used);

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
