// The code page 932 tables against glibc's own CP932 converter, pair by pair.
//
// The two agree except where Hemlet differs on purpose:
// - bytes that form no character (80, A0, FD-FF, a lead byte without a valid
//   trail, a pair that maps to nothing): glibc refuses them; Hemlet keeps each
//   as a broken byte, so a damaged file loads and saves with its bytes intact;
// - the 398 non-standard pairs (NEC row 13 and NEC-selected IBM twins of other
//   codes, such as EE EF for U+2170): glibc decodes them to the character;
//   Hemlet keeps a reserved code point for each, so that it saves back to the
//   very bytes it was loaded from rather than to the standard code;
// - the reserved code points themselves, which only Hemlet writes;
// - the tag characters U+E0000-U+E007F, which glibc drops silently and Hemlet
//   refuses, with their place, like every character it cannot write.
#include "text/cp932.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cerrno>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/Utf8Of.h"

namespace hemlet::cp932 {
namespace {

using hemlet::test::utf8Of;

// One glibc conversion direction; nothing when glibc refuses the input.
class Glibc {
public:
    Glibc(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
    ~Glibc()
    {
        if (ok())
            ::iconv_close(cd_);
    }
    Glibc(const Glibc&) = delete;
    Glibc& operator=(const Glibc&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    std::optional<std::string> convert(const std::string& in)
    {
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buffer[64];
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        if (::iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
            return std::nullopt;
        // Flushes any shift state; CP932 has none, but the call is part of a conversion.
        if (::iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
            return std::nullopt;
        return std::string(buffer, outPtr);
    }

private:
    iconv_t cd_;
};

std::u32string fromUtf32le(const std::string& bytes)
{
    std::u32string out;
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        const auto b = [&](std::size_t k) { return char32_t(static_cast<unsigned char>(bytes[i + k])); };
        out += b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
    }
    return out;
}

std::string toUtf32le(char32_t c) { return {char(c & 0xFF), char(c >> 8 & 0xFF), char(c >> 16 & 0xFF), char(c >> 24)}; }

// Decoded by Hemlet, as code points.
std::u32string decoded(const std::string& bytes)
{
    const std::string utf8 = toUtf8(bytes);
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b0 = static_cast<unsigned char>(utf8[i]);
        const std::size_t n = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b0 : n == 2 ? b0 & 0x1F : n == 3 ? b0 & 0x0F : b0 & 0x07;
        for (std::size_t k = 1; k < n; ++k)
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += c;
        i += n;
    }
    return out;
}

std::string hexCode(unsigned code)
{
    char text[8];
    std::snprintf(text, sizeof text, code < 0x100 ? "%02X" : "%04X", code);
    return text;
}

TEST(Cp932AgainstGlibc, DecodingDiffersOnlyWhereMeant)
{
    Glibc glibc("UTF-32LE", "CP932");
    ASSERT_TRUE(glibc.ok()) << "glibc has no CP932 converter";

    // Single bytes: glibc refuses the bytes of no character and a lead byte at the end.
    std::set<unsigned> refusedSingles;
    for (unsigned b = 0; b < 0x100; ++b) {
        const std::string bytes(1, char(b));
        const auto theirs = glibc.convert(bytes);
        if (theirs) {
            EXPECT_EQ(decoded(bytes), fromUtf32le(*theirs)) << hexCode(b);
        } else {
            refusedSingles.insert(b);
            EXPECT_EQ(decoded(bytes), std::u32string{kBrokenByteBase + b}) << hexCode(b);
        }
    }
    std::set<unsigned> wantRefused{0x80, 0xA0, 0xFD, 0xFE, 0xFF};
    for (unsigned b = 0; b < 0x100; ++b)
        if (isLeadByte(b))
            wantRefused.insert(b);
    EXPECT_EQ(refusedSingles, wantRefused);

    // Every lead byte with every second byte.
    std::set<char32_t> nonStandard;
    for (const auto& p : nonStandardPairs())
        nonStandard.insert(p.reserved);
    std::size_t agreed = 0, refused = 0;
    std::set<char32_t> differing;
    for (unsigned lead = 0; lead < 0x100; ++lead) {
        if (!isLeadByte(lead))
            continue;
        for (unsigned trail = 0; trail < 0x100; ++trail) {
            const unsigned code = lead << 8 | trail;
            SCOPED_TRACE(hexCode(code));
            const std::string bytes{char(lead), char(trail)};
            const std::u32string ours = decoded(bytes);
            const auto theirs = glibc.convert(bytes);
            if (!theirs) {
                // The lead stands alone and decoding goes on at the second byte.
                ++refused;
                ASSERT_FALSE(ours.empty());
                EXPECT_EQ(ours[0], kBrokenByteBase + lead);
                EXPECT_EQ(ours.size(), 2u);
                continue;
            }
            const std::u32string glibcText = fromUtf32le(*theirs);
            if (ours == glibcText) {
                ++agreed;
                continue;
            }
            // A non-standard pair: its reserved code point stands for glibc's character.
            ASSERT_EQ(ours.size(), 1u);
            ASSERT_EQ(glibcText.size(), 1u);
            differing.insert(ours[0]);
            EXPECT_EQ(ours[0], kNonStandardPairBase + code);
            bool standsFor = false;
            for (const auto& p : nonStandardPairs())
                if (p.reserved == ours[0])
                    standsFor = p.character == glibcText[0];
            EXPECT_TRUE(standsFor);
        }
    }
    EXPECT_EQ(differing, nonStandard) << "the pairs that differ are exactly the non-standard ones";
    EXPECT_EQ(differing.size(), 398u);
    EXPECT_EQ(agreed + differing.size(), 9604u) << "every mapped pair decodes in glibc too";
    EXPECT_EQ(agreed + differing.size() + refused, 60u * 256u);
}

TEST(Cp932AgainstGlibc, EncodingDiffersOnlyInReservedCodePoints)
{
    Glibc glibc("CP932", "UTF-32LE");
    ASSERT_TRUE(glibc.ok()) << "glibc has no CP932 converter";
    std::size_t encodable = 0, dropped = 0;
    std::vector<char32_t> onlyOurs;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        std::string ours;
        const bool weEncode = !fromUtf8(utf8Of(std::u32string(1, c)), ours).has_value();
        const auto theirs = glibc.convert(toUtf32le(c));
        if (theirs && theirs->empty()) {
            // glibc drops the tag characters; Hemlet refuses them like any it cannot write.
            EXPECT_FALSE(weEncode) << describeCodePoint(c);
            ++dropped;
            continue;
        }
        if (weEncode && !theirs) {
            onlyOurs.push_back(c);
            continue;
        }
        ASSERT_EQ(weEncode, theirs.has_value()) << describeCodePoint(c);
        if (!weEncode)
            continue;
        ++encodable;
        ASSERT_EQ(ours, *theirs) << describeCodePoint(c);
    }
    // Only the code points Hemlet reserves for broken bytes and non-standard pairs,
    // which glibc has no business writing: 65 bytes that are no half-width katakana
    // (80-A0, E0-FF, which includes the lead bytes) and the 398 pairs.
    for (char32_t c : onlyOurs)
        EXPECT_TRUE(isBrokenByteCodePoint(c) || isNonStandardPairCodePoint(c)) << describeCodePoint(c);
    EXPECT_EQ(onlyOurs.size(), 65u + 398u);
    EXPECT_EQ(encodable, 128u + 9278u);
    EXPECT_EQ(dropped, 0x80u) << "U+E0000-U+E007F";
}

// The look-alikes of Linux input methods, which the table above covers too,
// named one by one: Hemlet writes what glibc writes.
TEST(Cp932AgainstGlibc, LookAlikesAsGlibcWritesThem)
{
    Glibc glibc("CP932", "UTF-32LE");
    ASSERT_TRUE(glibc.ok()) << "glibc has no CP932 converter";
    for (char32_t c : {0x301C, 0x2016, 0x2212, 0x00A2, 0x00A3, 0x00AC, 0x2014, 0x00A5, 0x203E}) {
        SCOPED_TRACE(describeCodePoint(c));
        std::string ours;
        ASSERT_EQ(fromUtf8(utf8Of(std::u32string(1, c)), ours), std::nullopt);
        const auto theirs = glibc.convert(toUtf32le(c));
        ASSERT_TRUE(theirs.has_value());
        EXPECT_EQ(ours, *theirs);
    }
}

}  // namespace
}  // namespace hemlet::cp932
