/*
 * Checks the conversion between a document's bytes and the editor's UTF-8 text in both directions,
 * along with the functions that give each result's length. A byte that is part of no valid
 * character is held as the code point kBrokenByteBase plus its value, so the editor text is valid
 * UTF-8 and turns back into the same bytes. A fixed table, short strings over a small alphabet and
 * random mixes go through this round trip; the latter two are also compared with a plain decoder
 * written here.
 */
#include "text/utf8_document.h"

#include <gtest/gtest.h>

#include "support/ByteStrings.h"
#include "support/Utf8Of.h"

#include <random>
#include <string>

#include "text/cp932.h"
#include "text/utf8.h"

namespace hemlet::utf8doc {
namespace {

using cp932::kBrokenByteBase;
using hemlet::test::utf8Of;

// The editor's text read plainly, unit by unit, as the codec's fast walk must read it.
std::string referenceEditorText(std::string_view bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t c = 0;
        const utf8::Sequence s = utf8::readSequence(bytes.data() + i, bytes.size() - i, c);
        // A document may hold one of the reserved characters itself. Its bytes are escaped as
        // well, or the way back would turn the character into the single byte it stands for. F4 8F
        // BA 80, the reserved form of byte 80, thus becomes four code points of four bytes each,
        // 16 in all.
        const bool reserved = c >= kBrokenByteBase + 0x80 && c <= kBrokenByteBase + 0xFF;
        if (s.form == utf8::Form::Valid && !reserved) {
            out.append(bytes.substr(i, s.length));
        } else {
            for (std::size_t k = 0; k < s.length; ++k)
                out += utf8Of(std::u32string(1, kBrokenByteBase + static_cast<unsigned char>(bytes[i + k])));
        }
        // The length must be at least 1 for invalid bytes too, or the loop would not end.
        i += s.length;
    }
    return out;
}

std::string editorText(std::string_view bytes)
{
    std::string out;
    appendEditorText(bytes, out);
    return out;
}

std::string bytesOf(std::string_view editorUtf8)
{
    std::string out;
    appendBytes(editorUtf8, out);
    return out;
}

std::string alone(std::u32string bytes)
{
    for (char32_t& b : bytes)
        b += kBrokenByteBase;
    return utf8Of(bytes);
}

TEST(Utf8Document, EditorTextTable)
{
    // clang-format off
    const struct {
        const char* name;
        std::string bytes;
        std::string editor;
    } cases[] = {
        {"empty",                             "",                           ""},
        {"ASCII and breaks as they are",      "a\tb\r\nc\n",                "a\tb\r\nc\n"},
        {"kana, kanji and a byte-order mark", "\xEF\xBB\xBF\xE3\x81\x82表",  "\xEF\xBB\xBF\xE3\x81\x82表"},
        {"two and four bytes",                "\xC3\xA9\xF0\x9F\x98\x80",   "\xC3\xA9\xF0\x9F\x98\x80"},
        {"the highest code point stays",      "\xF4\x8F\xBF\xBF",           "\xF4\x8F\xBF\xBF"},
        {"a stray continuation byte",         "a\x80" "b",                  "a" + alone({0x80}) + "b"},
        {"a character cut at its end",        "x\xE3\x81",                  "x" + alone({0xE3, 0x81})},
        {"a character cut by a break",        "\xE3\x81\r\n",               alone({0xE3, 0x81}) + "\r\n"},
        {"an overlong form",                  "\xC0\xAF",                   alone({0xC0, 0xAF})},
        {"a surrogate",                       "\xED\xA0\x80",               alone({0xED, 0xA0, 0x80})},
        {"code page 932 あい",                "\x82\xA0\x82\xA2",           alone({0x82, 0xA0, 0x82, 0xA2})},
        {"a reserved code point's own bytes", "\xF4\x8F\xBA\x80",           alone({0xF4, 0x8F, 0xBA, 0x80})},
        {"the last reserved one",             "\xF4\x8F\xBB\xBF",           alone({0xF4, 0x8F, 0xBB, 0xBF})},
        {"the code point after them stays",   "\xF4\x8F\xBC\x80",           "\xF4\x8F\xBC\x80"},
        {"NUL is a byte like any",            std::string("a\0b", 3),       std::string("a\0b", 3)},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(editorText(c.bytes), c.editor);
        EXPECT_EQ(editorLength(c.bytes), c.editor.size());
        EXPECT_EQ(bytesOf(c.editor), c.bytes);
        EXPECT_EQ(byteLength(c.editor), c.bytes.size());
    }
}

// Short strings over bytes that start, continue, break and reserve sequences:
// every one comes back, and reads as the plain walk reads it.
TEST(Utf8Document, EveryShortByteStringComesBack)
{
    // With these bytes ED 80 80 is valid and ED BA 80 a surrogate, F4 8F BA 80 and F4 8F BB BF are
    // the two ends of the reserved range, and F4 BA goes past U+10FFFF.
    const unsigned char alphabet[] = {'a', '\n', 0x80, 0x8F, 0xBA, 0xBB, 0xBF, 0xC3, 0xE3, 0xED, 0xF0, 0xF4};
    hemlet::test::forEveryByteString(alphabet, 5, [](const std::string& bytes) {
        const std::string editor = editorText(bytes);
        ASSERT_EQ(editor, referenceEditorText(bytes)) << ::testing::PrintToString(bytes);
        // editorLengthOfValid is asked only about valid UTF-8. Reserved characters are valid too,
        // so its result may still differ from the byte count.
        if (utf8::firstInvalid(bytes) == std::string::npos) {
            ASSERT_EQ(editorLengthOfValid(bytes), editor.size()) << ::testing::PrintToString(bytes);
        }
        // A load takes such bytes as they are.
        if (editorLength(bytes) == bytes.size()) {
            // An escaped byte takes four editor bytes and everything else keeps its length, so
            // equal lengths mean that nothing was escaped.
            ASSERT_EQ(editor, bytes);
        }
        ASSERT_EQ(utf8::firstInvalid(editor), std::string::npos);
        ASSERT_EQ(bytesOf(editor), bytes);
    });
}

TEST(Utf8Document, RandomBytesComeBackAndAreCountedAsBuilt)
{
    std::mt19937 random(8);
    // Runs of ASCII (the eight-byte steps), valid characters and random bytes.
    const std::string pieces[] = {"abcdefghijkl", "\xE3\x81\x82", "\xF0\x9F\x98\x80", "\xF4\x8F\xBA\x80", "\r\n"};
    for (int round = 0; round < 200; ++round) {
        std::string bytes;
        for (int n = std::uniform_int_distribution<int>(0, 60)(random); n > 0; --n) {
            // About one addition in three is a single random byte, which can break up a sequence
            // or shift where the next run of ASCII starts.
            if (random() % 3 == 0)
                bytes += static_cast<char>(random() % 256);
            else
                bytes += pieces[random() % std::size(pieces)];
        }
        SCOPED_TRACE(::testing::PrintToString(bytes));
        const std::string editor = editorText(bytes);
        EXPECT_EQ(editor, referenceEditorText(bytes));
        EXPECT_EQ(editorLength(bytes), editor.size());
        EXPECT_EQ(bytesOf(editor), bytes);
        EXPECT_EQ(byteLength(editor), bytes.size());
    }
}

// A true may be a false alarm, but a false has to be reliable. U+10FFFF lies above the reserved
// range and still gives true, while an emoji, also four bytes long, gives false.
TEST(Utf8Document, ReservedCodePointsAreWhatMayNeedTheCodec)
{
    EXPECT_FALSE(mayHoldReserved("abc\xE3\x81\x82\xF0\x9F\x98\x80"));
    EXPECT_TRUE(mayHoldReserved(alone({0x80})));
    EXPECT_TRUE(mayHoldReserved("\xF4\x8F\xBF\xBF"));
}

}  // namespace
}  // namespace hemlet::utf8doc
