#include "history/core/history_list.h"

#include <unordered_set>

namespace hemlet {

HistoryList parseHistory(std::string_view bytes)
{
    if (const auto nul = bytes.find('\0'); nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    HistoryList entries;
    // Sized once: a history of millions of entries neither moves its entries
    // while growing nor keeps up to twice the room it needs.
    std::size_t lines = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
            ++lines;
    }
    entries.reserve(lines);
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        entries.emplace_back(bytes.substr(start, i - start));
        // CR LF is one line end; LF CR is two.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        entries.emplace_back(bytes.substr(start));
    return entries;
}

std::string formatHistory(const HistoryList& entries)
{
    std::string out;
    for (const auto& e : entries) {
        out += e;
        out += "\r\n";
    }
    return out;
}

bool historyContains(const HistoryList& entries, std::string_view text)
{
    for (const auto& e : entries) {
        if (e == text)
            return true;
    }
    return false;
}

HistoryList entriesToRecord(const HistoryList& entries, const std::vector<std::string>& used)
{
    // The file keeps one entry a line and ends its text at a NUL: such a text
    // would come back as several entries, or end the list.
    static constexpr std::string_view kOutOfLine("\r\n\0", 3);
    HistoryList added;
    for (const std::string& text : used) {
        if (!text.empty() && text.find_first_of(kOutOfLine) == std::string::npos && !historyContains(entries, text) &&
            !historyContains(added, text))
            added.push_back(text);
    }
    return added;
}

HistoryList mergeHistory(const HistoryList& read, const HistoryList& mine, const HistoryList& onDisk)
{
    HistoryList merged = mine;
    // Sets over views into the three lists: a history of millions of entries
    // merges in one pass over each.
    std::unordered_set<std::string_view> known;
    known.reserve(read.size() + mine.size() + onDisk.size());
    known.insert(read.begin(), read.end());
    known.insert(mine.begin(), mine.end());
    for (const auto& entry : onDisk) {
        if (known.insert(entry).second)
            merged.push_back(entry);
    }
    return merged;
}

}  // namespace hemlet
