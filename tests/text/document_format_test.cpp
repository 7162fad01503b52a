#include "text/document_format.h"

#include <gtest/gtest.h>

#include "support/Utf8Of.h"

#include <random>
#include <string>
#include <vector>

#include "text/cp932.h"

namespace hemlet {
namespace {

using hemlet::test::utf8Of;

constexpr auto kCp932 = TextEncoding::Cp932;
constexpr auto kUtf8 = TextEncoding::Utf8;
constexpr auto kCrLf = LineBreak::CrLf;
constexpr auto kLf = LineBreak::Lf;

TEST(DetectFormat, Table)
{
    const std::string kana = "\xE3\x81\x82";  // あ
    const std::string bom(kUtf8ByteOrderMark);
    // clang-format off
    const struct {
        const char* name;
        std::string bytes;
        DocumentFormat want;
    } cases[] = {
        {"empty text",                       "",                          {kCp932, false, kCrLf}},
        {"code page 932, CR LF",             "\x82\xA0\r\n",              {kCp932, false, kCrLf}},
        {"code page 932, LF",                "\x82\xA0\nb\n",             {kCp932, false, kLf}},
        {"UTF-8, LF",                        kana + "\n",                 {kUtf8, false, kLf}},
        {"UTF-8, CR LF",                     kana + "\r\n",               {kUtf8, false, kCrLf}},
        {"UTF-8 without a break",            kana,                        {kUtf8, false, kCrLf}},
        {"mixed breaks save CR LF",          kana + "\r\nb\n",            {kUtf8, false, kCrLf}},
        {"a lone CR saves CR LF",            "a\rb\nc\n",                 {kCp932, false, kCrLf}},
        {"byte-order mark and ASCII",        bom + "a\n",                 {kUtf8, true, kLf}},
        {"byte-order mark alone",            bom,                         {kUtf8, true, kCrLf}},
        {"a mark before invalid bytes",      bom + "\x82\xA0",            {kCp932, false, kCrLf}},
        {"a mark later is no mark",          kana + bom,                  {kUtf8, false, kCrLf}},
        {"two-byte UTF-8 alone is not enough", "caf\xC3\xA9\n",           {kCp932, false, kLf}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DocumentFormat got = detectFormat(c.bytes);
        EXPECT_EQ(got.encoding, c.want.encoding);
        EXPECT_EQ(got.byteOrderMark, c.want.byteOrderMark);
        EXPECT_EQ(got.breaks, c.want.breaks);
    }
}

TEST(DetectFormat, AForcedEncodingIsTakenAndUtf8KeepsItsMark)
{
    const std::string kana = "\xE3\x81\x82\n";
    EXPECT_EQ(detectFormat(kana, kCp932), (DocumentFormat{kCp932, false, kLf}));
    EXPECT_EQ(detectFormat("\x82\xA0\r\n", kUtf8), (DocumentFormat{kUtf8, false, kCrLf}));
    EXPECT_EQ(detectFormat(std::string(kUtf8ByteOrderMark) + "\x82\xA0", kUtf8), (DocumentFormat{kUtf8, true, kCrLf}));
    EXPECT_EQ(detectFormat(std::string(kUtf8ByteOrderMark) + "a", kCp932), (DocumentFormat{kCp932, false, kCrLf}));
    // The mark is not part of the text.
    const std::string marked = std::string(kUtf8ByteOrderMark) + "a";
    EXPECT_EQ(textBytesOf(marked, detectFormat(marked)), "a");
    EXPECT_EQ(textBytesOf(marked, detectFormat(marked, kCp932)), marked);
}

// Whatever a file holds, the text read in its format is written back to the
// same bytes (its breaks being all of the format's kind).
TEST(EncodeDocument, ReadTextComesBackInItsFormat)
{
    std::mt19937 random(25);
    const std::string pieces[] = {"abc",      "\r\n",     "\xE3\x81\x82",    "\x82\xA0",
                                  "\x95\x5C", "\xEE\xEF", "\xF4\x8F\xBA\x80"};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (int n = std::uniform_int_distribution<int>(0, 40)(random); n > 0; --n)
            text += random() % 4 == 0 ? std::string(1, static_cast<char>(random() % 256)) : pieces[random() % 7];
        for (const DocumentFormat format : {DocumentFormat{kCp932, false, kCrLf}, DocumentFormat{kUtf8, false, kCrLf},
                                            DocumentFormat{kUtf8, true, kCrLf}}) {
            std::string file = text;
            if (file.find('\r') != std::string::npos || file.find('\n') != std::string::npos) {
                // Only CR LF breaks, as the format writes them.
                std::string crLf;
                for (char b : file)
                    if (b != '\r' && b != '\n')
                        crLf += b;
                file = crLf + "\r\n";
            }
            if (format.byteOrderMark)
                file = std::string(kUtf8ByteOrderMark) + file;
            SCOPED_TRACE(::testing::PrintToString(file));
            std::string editor;
            appendDocumentText(textBytesOf(file, format), format.encoding, editor);
            std::string back;
            EXPECT_FALSE(encodeDocument(editor, format, back).has_value());
            EXPECT_EQ(back, file);
        }
    }
}

TEST(EncodeDocument, WritesTheFormatsBreaksAndMark)
{
    // あ, a lone CR, 〜 (a look-alike: code page 932 writes the bytes of ～), a broken byte, a lone LF.
    const std::string editor = "\xE3\x81\x82\ra\r\n\xE3\x80\x9C" + utf8Of(U"\U0010FE80") + "\nz";
    // clang-format off
    const struct {
        const char* name;
        DocumentFormat format;
        std::string want;
    } cases[] = {
        {"Shift_JIS, CR LF",    {kCp932, false, kCrLf}, "\x82\xA0\r\na\r\n\x81\x60\x80\r\nz"},
        {"Shift_JIS, LF",       {kCp932, false, kLf},   "\x82\xA0\na\n\x81\x60\x80\nz"},
        {"UTF-8, LF",           {kUtf8, false, kLf},    "\xE3\x81\x82\na\n\xE3\x80\x9C\x80\nz"},
        {"UTF-8 with its mark", {kUtf8, true, kCrLf},   "\xEF\xBB\xBF\xE3\x81\x82\r\na\r\n\xE3\x80\x9C\x80\r\nz"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_FALSE(encodeDocument(editor, c.format, out).has_value());
        EXPECT_EQ(out, c.want);
    }
    // Code page 932 refuses what it cannot hold, at its place in the text.
    std::string out;
    const auto bad = encodeDocument("ab\r\n\xF0\x9F\x98\x80", {kCp932, false, kLf}, out);
    ASSERT_TRUE(bad.has_value());
    EXPECT_EQ(bad->index, 4u);
    EXPECT_EQ(bad->codePoint, U'\U0001F600');
    EXPECT_FALSE(encodeDocument("ab\r\n\xF0\x9F\x98\x80", {kUtf8, false, kLf}, out).has_value());
    EXPECT_EQ(out, "ab\n\xF0\x9F\x98\x80");
}

// Every break of text is of that kind: no CR for LF; for CR LF, each CR
// followed by an LF and each LF after a CR.
bool breaksAre(std::string_view text, LineBreak kind)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool pairStart = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        const bool pairEnd = text[i] == '\n' && i > 0 && text[i - 1] == '\r';
        if (text[i] == '\r' && (kind == LineBreak::Lf || !pairStart))
            return false;
        if (text[i] == '\n' && kind == LineBreak::CrLf && !pairEnd)
            return false;
    }
    return true;
}

// A save encodes the editor's text a piece at a time: the pieces, cut where a
// character starts and never inside a CR LF, give the whole text's bytes, and
// a character code page 932 cannot hold stops them at the same place.
TEST(DocumentEncoder, PiecesGiveTheWholeTextsBytes)
{
    std::mt19937 random(27);
    // あ, a lone CR, a lone LF, CR LF, 〜, a broken byte (U+10FE80), a reserved
    // code point, and 😀, which code page 932 cannot hold.
    const std::string parts[] = {
        "ab",           "\xE3\x81\x82",    "\r", "\n", "\r\n", "\xE3\x80\x9C", utf8Of(U"\U0010FE80"),
        "\xEF\xBF\xBE", "\xF0\x9F\x98\x80"};
    const DocumentFormat formats[] = {
        {kCp932, false, kCrLf}, {kCp932, false, kLf}, {kUtf8, false, kLf}, {kUtf8, true, kCrLf}};
    for (int round = 0; round < 2000; ++round) {
        std::string editor;
        std::vector<std::size_t> starts;  // where a piece may begin
        const bool unencodable = round % 3 == 0;
        for (int n = std::uniform_int_distribution<int>(0, 30)(random); n > 0; --n) {
            const std::string& part = parts[random() % (unencodable ? 9 : 8)];
            if (!(part[0] == '\n' && !editor.empty() && editor.back() == '\r'))
                starts.push_back(editor.size());
            editor += part;
        }
        for (const DocumentFormat& format : formats) {
            SCOPED_TRACE(::testing::PrintToString(editor) + (format.encoding == kCp932 ? " cp932" : " utf-8") +
                         (format.breaks == kLf ? " LF" : " CR LF"));
            std::string want;
            const auto wantBad = encodeDocument(editor, format, want);
            // The same breaks both ways: as they stand, or told they are the format's already.
            const bool asFormat = breaksAre(editor, format.breaks);
            for (const bool told : {false, true}) {
                if (told && !asFormat)
                    continue;
                DocumentEncoder encoder(format, told);
                std::string got(encoder.mark());
                std::optional<cp932::Unencodable> bad;
                std::size_t at = 0;
                while (at < editor.size() && !bad) {
                    std::size_t end = editor.size();
                    for (const std::size_t s : starts)
                        if (s > at && random() % 3 == 0) {
                            end = s;
                            break;
                        }
                    got += encoder.next(std::string_view(editor).substr(at, end - at), bad);
                    if (bad)
                        bad->index += at;
                    else
                        at = end;
                }
                ASSERT_EQ(bad.has_value(), wantBad.has_value());
                if (bad) {
                    EXPECT_EQ(bad->index, wantBad->index);
                    EXPECT_EQ(bad->codePoint, wantBad->codePoint);
                    // What comes before it is written as a whole text's bytes would be.
                    std::string before;
                    EXPECT_FALSE(encodeDocument(editor.substr(0, wantBad->index), format, before).has_value());
                    EXPECT_EQ(got, before);
                } else {
                    EXPECT_EQ(got, want);
                }
            }
        }
    }
}

TEST(WithPairsAsCharacters, NonStandardPairsBecomeTheirCharactersAndTheRestStays)
{
    // ⅰ as EE EF (Windows writes it FA 40), then as FA 40, a broken byte and ｱ.
    const std::string decoded = cp932::toUtf8("a\xEE\xEF\xFA\x40\x80\xB1");
    const std::string want = "a\xE2\x85\xB0\xE2\x85\xB0" + utf8Of(U"\U0010FE80") + "\xEF\xBD\xB1";
    EXPECT_EQ(cp932::withPairsAsCharacters(decoded), want);
    EXPECT_EQ(cp932::withPairsAsCharacters("plain \xF0\x9F\x98\x80"), "plain \xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace hemlet
