// File names shown to a person: UTF-8 names as they are, Shift_JIS names
// from Windows archives decoded, one name of the path at a time.
#include <gtest/gtest.h>

#include "common/core/path_names.h"

using namespace hemlet;

namespace {

struct ReadableCase {
    const char* name;
    std::string path;
    std::string want;
};

TEST(ReadablePath, Table)
{
    // clang-format off
    const ReadableCase cases[] = {
        {"empty", "", ""},
        {"ASCII path unchanged", "/tmp/a.txt", "/tmp/a.txt"},
        {"UTF-8 name unchanged", "/tmp/日本.txt", "/tmp/日本.txt"},
        {"Shift_JIS name decoded", "/tmp/sjis\x93\xfa\x96\x7b.txt", "/tmp/sjis日本.txt"},
        {"Shift_JIS folder, UTF-8 name", "/\x93\xfa/日本.txt", "/日/日本.txt"},
        // Decoded as one path, the UTF-8 folder would turn into half-width katakana.
        {"UTF-8 folder, Shift_JIS name", "/日本/\x96\x7b.txt", "/日本/本.txt"},
        {"a Shift_JIS trail byte that reads as a backslash", "\x95\x5c.txt", "表.txt"},
        {"relative name, trailing slash kept", "\x93\xfa/", "日/"},
        {"half-width katakana name", "\xb6\xc5.txt", "ｶﾅ.txt"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files::readablePath(c.path), c.want);
    }
}

TEST(ReadablePath, BytesThatFormNoCharacterStayVisibleAndDistinct)
{
    // A lone lead byte and an undefined byte decode to code points of their own,
    // so two such names never read the same.
    const std::string a = files::readablePath("a\x81.txt");
    const std::string b = files::readablePath("a\x82.txt");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.substr(0, 1), "a");
    EXPECT_EQ(a.substr(a.size() - 4), ".txt");
}

}  // namespace
