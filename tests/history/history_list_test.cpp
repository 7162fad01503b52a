/*
 * Pins the rules of the history list on byte strings in memory, touching no file. Text goes from
 * file bytes to a list through parseHistory and back through formatHistory; entriesToRecord picks
 * which used texts join the list, and mergeHistory joins this program's list with what the file
 * holds by then. The steps lean on each other: what one admits as an entry, the next must be able
 * to write and read back unchanged. Entries are compared as raw bytes, so double-byte text is
 * spelled in hex escapes.
 */
#include <gtest/gtest.h>

#include "history/core/history_list.h"

using namespace hemlet;
using namespace std::string_literals;

namespace {

// One row: file bytes in, entries out. The bytes are a std::string because a NUL is part of some
// inputs; those rows need the s suffix, since a plain literal would be cut at the NUL before the
// parser saw it.
struct ParseCase {
    const char* name;
    std::string bytes;
    HistoryList want;
};

// A line end closes an entry rather than separating two, so "a\r\n" gives one entry and "\r\n" one
// empty entry. Bytes after the last line end count only if there are some. CR LF is taken as a
// pair, but in "a\n\rb" the LF closes "a" and the CR then closes an empty entry. A NUL stops the
// reading, yet what stands before it on its line is kept: "b\0c" gives "b".
TEST(ParseHistory, Table)
{
    // clang-format off
    const ParseCase cases[] = {
        {"empty file is an empty list",          "",                        {}},
        {"CR LF ends a line",                    "a\r\nb\r\n",              {"a", "b"}},
        {"lone CR ends a line",                  "a\rb\r",                  {"a", "b"}},
        {"lone LF ends a line",                  "a\nb",                    {"a", "b"}},
        {"LF then CR is two line ends",          "a\n\rb",                  {"a", "", "b"}},
        {"CR LF CR LF keeps the empty line",     "a\r\n\r\nb\r\n",          {"a", "", "b"}},
        {"final line end adds nothing",          "a\r\n",                   {"a"}},
        {"last line without line end counts",    "a\r\nb",                  {"a", "b"}},
        {"a lone line end is one empty entry",   "\r\n",                    {""}},
        {"CR at the very end adds nothing",      "a\r",                     {"a"}},
        {"NUL ends the text",                    "a\r\nb\0c\r\nd\r\n"s,     {"a", "b"}},
        {"NUL first gives nothing",              "\0a\r\n"s,                {}},
        {"NUL right after a line end",           "a\r\n\0b"s,               {"a"}},
        {"duplicates kept",                      "x\r\nx\r\nx\r\n",         {"x", "x", "x"}},
        {"blanks kept as they are",              " a \t\r\n",               {" a \t"}},
        {"double-byte bytes untouched",          "\x95\x5c\r\n\x82\xa0\n",  {"\x95\x5c", "\x82\xa0"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        // EXPECT_EQ lets the loop go on after a failure, so the row's name has to be in the
        // message.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseHistory(c.bytes), c.want);
    }
}

TEST(FormatHistory, EveryEntryEndsWithCrLf)
{
    EXPECT_EQ(formatHistory({"|", "<br>"}), "|\r\n<br>\r\n");
    // 1 + 2 bytes for "|" and its line end, 4 + 2 for "<br>".
    EXPECT_EQ(formatHistory({"|", "<br>"}).size(), 9u);
    // No entries give no bytes, while one empty entry gives a bare CR LF; that keeps the two lists
    // apart when read back.
    EXPECT_EQ(formatHistory({}), "");
    EXPECT_EQ(formatHistory({"a", "", "b"}), "a\r\n\r\nb\r\n");
    EXPECT_EQ(formatHistory({""}), "\r\n");
}

// The round trip holds for entries free of CR, LF and NUL, which is why entriesToRecord turns such
// texts away.
TEST(FormatHistory, WritingThenReadingGivesTheListBack)
{
    const HistoryList lists[] = {
        {"|", "<br>"}, {}, {""}, {"a", "", "b"}, {"dup", "dup"}, {" \t", "\x81\x40", "\x82\xa0\x82\xa2"},
    };
    for (const auto& list : lists)
        EXPECT_EQ(parseHistory(formatHistory(list)), list);
    // A file in other line ends comes back in CR LF.
    EXPECT_EQ(formatHistory(parseHistory("a\nb")), "a\r\nb\r\n");
}

TEST(HistoryContains, ComparesBytesExactly)
{
    const HistoryList list = {"abc", "\x82\x60", ""};
    EXPECT_TRUE(historyContains(list, "abc"));
    EXPECT_FALSE(historyContains(list, "ABC"));  // letter case
    EXPECT_FALSE(historyContains(list, "A"));    // half-width against the full-width Ａ held
    EXPECT_TRUE(historyContains(list, "\x82\x60"));
    EXPECT_FALSE(historyContains(list, "abc "));  // no trimming
    EXPECT_FALSE(historyContains(list, "ab"));    // no prefix match
    // Found because the list holds an empty entry, not because an empty text matches by default.
    EXPECT_TRUE(historyContains(list, ""));
    EXPECT_FALSE(historyContains({}, "abc"));
}

// One row: the list before, the texts used, and the whole list after the additions are appended.
struct RecordCase {
    const char* name;
    HistoryList before;
    std::vector<std::string> used;  // what the run used, head before end
    HistoryList after;
};

TEST(EntriesToRecord, Table)
{
    // Shared by many rows, and also the expected result where nothing is to be added.
    const HistoryList starting = {"|", "<br>"};
    // clang-format off
    const RecordCase cases[] = {
        {"a string appended last",                starting,        {"x"},               {"|", "<br>", "x"}},
        {"head before end",                       starting,        {"h", "e"},          {"|", "<br>", "h", "e"}},
        {"both sides the same text adds one",     starting,        {"s", "s"},          {"|", "<br>", "s"}},
        {"a run that used no string adds nothing", starting,       {},                  starting},
        {"empty string not recorded",             starting,        {"", "e"},           {"|", "<br>", "e"}},
        {"blanks are a text",                     starting,        {" "},               {"|", "<br>", " "}},
        {"entry at the top stays on top",         starting,        {"|"},               starting},
        {"entry in the middle is not moved",      {"a", "b", "c"}, {"b"},               {"a", "b", "c"}},
        {"held head, new end",                    starting,        {"<br>", "e"},       {"|", "<br>", "e"}},
        {"other case is new",                     {"abc"},         {"ABC"},             {"abc", "ABC"}},
        {"full-width form is new",                {"A"},           {"\x82\x60"},        {"A", "\x82\x60"}},
        {"appended to an empty list",             {},              {"x"},               {"x"}},
        // The file would read such texts back as several entries, or end its list at the NUL.
        {"text with CR LF skipped, the other side kept", starting, {"one\r\ntwo", "e"}, {"|", "<br>", "e"}},
        {"lone LF or CR skipped",                 starting,        {"a\n", "\rb"},      starting},
        {"NUL skipped",                           starting,        {std::string("a\0b", 3), "r"}, {"|", "<br>", "r"}},
        {"tab is ordinary text",                  starting,        {"a\tb"},            {"|", "<br>", "a\tb"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HistoryList list = c.before;
        // Only the additions come back, and the caller appends them. With {"|", "<br>"} held and
        // {"<br>", "e"} used, the result is {"e"}.
        const HistoryList added = entriesToRecord(list, c.used);
        list.insert(list.end(), added.begin(), added.end());
        EXPECT_EQ(list, c.after);
    }
}

TEST(EntriesToRecord, DuplicatesLoadedFromTheFileStayButNoneIsAdded)
{
    // "x" is held already, so it is not returned, and "y" alone is new; the two copies from the
    // file are not collapsed.
    const HistoryList list = parseHistory("x\r\nx\r\n");
    EXPECT_EQ(entriesToRecord(list, {"x", "y"}), (HistoryList{"y"}));
}

}  // namespace

// A three-way merge: `read` is the common starting point that tells an addition from a deletion.
struct MergeCase {
    const char* name;
    HistoryList read;    // the file as this program read it
    HistoryList mine;    // this program's list at its end
    HistoryList onDisk;  // the file as another program left it
    HistoryList want;
};

// The result is `mine` in its own order and with its own duplicates, then each entry of `onDisk`
// found in neither `read` nor `mine`, once. With "|", "<br>", "old" read, "<br>" mine and "|",
// "<br>", "old", "new" on disk, "|" and "old" were read and so count as deleted here, and "new" is
// appended: {"<br>", "new"}. The other program's deletions are not taken over.
TEST(MergeHistory, Table)
{
    // clang-format off
    const MergeCase cases[] = {
        {"nobody else wrote: mine as it is",
         {"|", "<br>"}, {"|", "<br>", "A"}, {"|", "<br>"}, {"|", "<br>", "A"}},
        {"the other's new entry follows mine",
         {"|", "<br>"}, {"|", "<br>", "fromA"}, {"|", "<br>", "fromB"}, {"|", "<br>", "fromA", "fromB"}},
        {"an idle program quitting last keeps the other's entries",
         {"|", "<br>"}, {"|", "<br>"}, {"|", "<br>", "fromA"}, {"|", "<br>", "fromA"}},
        {"an entry I deleted stays deleted",
         {"|", "<br>", "old"}, {"|", "<br>"}, {"|", "<br>", "old"}, {"|", "<br>"}},
        {"my deletions and the other's additions both hold",
         {"|", "<br>", "old"}, {"<br>"}, {"|", "<br>", "old", "new"}, {"<br>", "new"}},
        {"an entry the other deleted stays while I hold it",
         {"|", "<br>"}, {"|", "<br>"}, {"<br>"}, {"|", "<br>"}},
        {"the same new text from both is kept once",
         {}, {"x"}, {"x"}, {"x"}},
        {"the other's duplicates come once, in its order",
         {}, {}, {"b", "a", "b", ""}, {"b", "a", ""}},
        {"my own duplicates stay as they are",
         {"d", "d"}, {"d", "d"}, {"d", "d", "e"}, {"d", "d", "e"}},
        {"texts compare byte for byte",
         {"abc"}, {"abc"}, {"abc", "ABC", "\x82\x60"}, {"abc", "ABC", "\x82\x60"}},
        {"the file gone or emptied loses nothing of mine",
         {"a", "b"}, {"a", "b", "c"}, {}, {"a", "b", "c"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All three lists have one type, so a swapped order still compiles. With `read` and
        // `onDisk` exchanged, "fromB" would pass for an entry deleted here and be lost.
        EXPECT_EQ(mergeHistory(c.read, c.mine, c.onDisk), c.want);
    }
}
