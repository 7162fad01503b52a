#include "records.h"

#include <cmath>
#include <iterator>
#include <string_view>

namespace hemlet::bench {
namespace {

// PCG32 (O'Neill): a generator of its own, so that nothing of makeCorpus's
// sequence shows through, and the same on every platform.
class Pcg32 {
public:
    explicit Pcg32(std::uint64_t seed) : state_(0), inc_((seed << 1u) | 1u)
    {
        next();
        state_ += seed;
        next();
    }
    std::uint32_t next()
    {
        const std::uint64_t old = state_;
        state_ = old * 6364136223846793005ull + inc_;
        const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rot = static_cast<std::uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
    }
    // A number in [0, n), without the bias of a plain modulo.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>((std::uint64_t(next()) * n) >> 32); }
    std::size_t between(std::size_t lo, std::size_t hi) { return lo + below(hi - lo + 1); }
    bool chance(unsigned per1000) { return below(1000) < per1000; }
    template <class List>
    const auto& any(const List& list)
    {
        return list[below(std::size(list))];
    }

private:
    std::uint64_t state_;
    std::uint64_t inc_;
};

void put2(std::string& out, unsigned lead, unsigned trail)
{
    out += static_cast<char>(lead);
    out += static_cast<char>(trail);
}

// A trail byte of a fully assigned lead: 40-7E and 80-FC, 0x5C among them.
unsigned anyTrail(Pcg32& rnd)
{
    const unsigned t = 0x40 + static_cast<unsigned>(rnd.below(188));
    return t >= 0x7F ? t + 1 : t;
}

// Kanji of both levels of JIS X 0208, over the leads that are fully assigned:
// 89-97 (level 1), 99-9F and E0-E9 (level 2).
void putKanji(std::string& out, Pcg32& rnd)
{
    const std::size_t pick = rnd.below(15 + 7 + 10);
    const unsigned lead = pick < 15   ? 0x89 + unsigned(pick)
                          : pick < 22 ? 0x99 + unsigned(pick - 15)
                                      : 0xE0 + unsigned(pick - 22);
    put2(out, lead, anyTrail(rnd));
}
void putHiragana(std::string& out, Pcg32& rnd) { put2(out, 0x82, 0x9F + unsigned(rnd.below(83))); }
void putKatakana(std::string& out, Pcg32& rnd)
{
    const unsigned t = 0x40 + unsigned(rnd.below(86));  // 8340 ァ .. 8396 ヶ without 837F
    put2(out, 0x83, t >= 0x7F ? t + 1 : t);
}
void putFullWidthDigit(std::string& out, Pcg32& rnd) { put2(out, 0x82, 0x4F + unsigned(rnd.below(10))); }
// Half-width katakana ｦ..ﾝ, now and then with a sound mark ﾞ or ﾟ.
void putHalfWidthKana(std::string& out, Pcg32& rnd)
{
    out += static_cast<char>(0xA6 + rnd.below(0xDD - 0xA6 + 1));
    if (rnd.chance(150))
        out += static_cast<char>(rnd.chance(700) ? 0xDE : 0xDF);
}

// Signs of row 1 that map one to one: 、 。 ・ ： ー ／ ～ ｜ （ ） 「 」 【 】 ＋ － × ＝ ￥ ％ ＃ ＆ ＊ ＠ ※ → ○ ● △.
// clang-format off
constexpr unsigned kSigns[] = {
    0x41, 0x42, 0x45, 0x46, 0x5B, 0x5E, 0x60, 0x62, 0x69, 0x6A, 0x75, 0x76, 0x79, 0x7A, 0x7B,
    0x7C, 0x7E, 0x81, 0x8F, 0x93, 0x94, 0x95, 0x96, 0x97, 0xA6, 0xA8, 0x9B, 0x9C, 0xA2,
};
constexpr std::string_view kKeys[] = {
    "id", "code", "qty", "price", "zip", "tel", "dept", "kbn", "flg", "memo", "ver", "seq", "cd", "nm",
};
constexpr std::string_view kSeparators[] = {",", ",", ",", "\t", "\t", "|", ";", ":"};
// clang-format on
void putSign(std::string& out, Pcg32& rnd) { put2(out, 0x81, rnd.any(kSigns)); }

void putDigits(std::string& out, Pcg32& rnd, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out += static_cast<char>('0' + rnd.below(10));
}

// One field of a record: a whole token, never cut.
void putField(std::string& out, Pcg32& rnd)
{
    switch (rnd.below(12)) {
    case 0:
    case 1: putDigits(out, rnd, rnd.between(1, 7)); break;
    case 2:  // a date
        out += rnd.chance(500) ? "20" : "19";
        putDigits(out, rnd, 2);
        out += '/';
        putDigits(out, rnd, 2);
        out += '/';
        putDigits(out, rnd, 2);
        break;
    case 3:
    case 4:
        for (std::size_t i = rnd.between(1, 4); i > 0; --i)
            putKanji(out, rnd);
        break;
    case 5:
        for (std::size_t i = rnd.between(2, 7); i > 0; --i)
            putHalfWidthKana(out, rnd);
        break;
    case 6:
        for (std::size_t i = rnd.between(2, 5); i > 0; --i)
            putKatakana(out, rnd);
        break;
    case 7:
        putKanji(out, rnd);
        for (std::size_t i = rnd.between(1, 3); i > 0; --i)
            putHiragana(out, rnd);
        break;
    case 8:
        for (std::size_t i = rnd.between(1, 4); i > 0; --i)
            putFullWidthDigit(out, rnd);
        break;
    case 9:  // a code
        out += static_cast<char>('A' + rnd.below(26));
        out += '-';
        putDigits(out, rnd, rnd.between(2, 5));
        break;
    case 10: putSign(out, rnd); break;
    default:
        out += '"';
        putKanji(out, rnd);
        putKatakana(out, rnd);
        out += '"';
        break;
    }
}

void putBlanks(std::string& out, Pcg32& rnd, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out += rnd.chance(850) ? ' ' : '\t';
}

// A record of 10 to 30 bytes. Fields are added while they fit, then ASCII
// digits (or, for fixed-width columns, blanks) fill it to its length.
void putShortLine(std::string& out, Pcg32& rnd)
{
    const std::size_t roll = rnd.below(1000);
    if (roll < 20)
        return;  // empty
    if (roll < 30) {
        putBlanks(out, rnd, rnd.between(1, 12));
        return;
    }
    const std::size_t length = rnd.between(10, 30);
    const std::size_t start = out.size();
    const auto used = [&] { return out.size() - start; };
    const std::size_t kind = rnd.below(10);
    bool padWithBlanks = false;
    std::string field;
    const auto tryField = [&](const auto& make) {
        field.clear();
        make(field);
        if (used() + field.size() > length)
            return false;
        out += field;
        return true;
    };
    if (kind < 4) {  // separated fields
        const std::string_view separator = rnd.any(kSeparators);
        while (tryField([&](std::string& f) {
            if (used() > 0)
                f += separator;
            putField(f, rnd);
        })) {
        }
    } else if (kind < 6) {  // fixed-width columns: numbers right-aligned, text left-aligned
        padWithBlanks = true;
        if (rnd.chance(500))
            putBlanks(out, rnd, rnd.between(1, 6));
        while (used() < length && tryField([&](std::string& f) {
                   putField(f, rnd);
                   f += ' ';
               })) {
        }
    } else if (kind < 8) {  // key=value
        tryField([&](std::string& f) {
            f += rnd.any(kKeys);
            f += rnd.chance(500) ? "=" : ": ";
            putField(f, rnd);
        });
        while (tryField([&](std::string& f) { putField(f, rnd); })) {
        }
    } else {  // a word and its reading
        tryField([&](std::string& f) {
            for (std::size_t i = rnd.between(1, 3); i > 0; --i)
                putKanji(f, rnd);
        });
        while (tryField([&](std::string& f) {
            f += '\t';
            for (std::size_t i = rnd.between(2, 6); i > 0; --i)
                putHalfWidthKana(f, rnd);
        })) {
        }
    }
    while (used() < length)
        out += padWithBlanks ? ' ' : static_cast<char>('0' + rnd.below(10));
}

// A sentence of prose: kanji and kana phrases, now and then a Latin word or a
// number, closed by 。 or another sign.
void putSentence(std::string& out, Pcg32& rnd)
{
    for (std::size_t phrase = rnd.between(2, 8); phrase > 0; --phrase) {
        const std::size_t roll = rnd.below(20);
        if (roll < 12) {
            for (std::size_t i = rnd.between(1, 3); i > 0; --i)
                putKanji(out, rnd);
            for (std::size_t i = rnd.between(1, 5); i > 0; --i)
                putHiragana(out, rnd);
        } else if (roll < 15) {
            for (std::size_t i = rnd.between(2, 6); i > 0; --i)
                putKatakana(out, rnd);
        } else if (roll < 17) {
            out += rnd.any(kKeys);
            out += ' ';
        } else if (roll < 18) {
            putDigits(out, rnd, rnd.between(1, 4));
        } else {
            putSign(out, rnd);
        }
        if (rnd.chance(250))
            put2(out, 0x81, 0x41);  // 、
    }
    put2(out, 0x81, rnd.chance(850) ? 0x42 : 0x48);  // 。 or ？
}

// A line of its drawn length or a little more, of one kind throughout.
void putLongLine(std::string& out, Pcg32& rnd)
{
    const double logMin = std::log(1024.0), logMax = std::log(128.0 * 1024.0);
    const auto length =
        static_cast<std::size_t>(std::exp(logMin + (logMax - logMin) * double(rnd.below(1u << 20)) / double(1u << 20)));
    const std::size_t start = out.size();
    const auto used = [&] { return out.size() - start; };
    const std::size_t kind = rnd.below(10);
    if (kind < 6) {  // a paragraph, indented by a full-width space or not
        if (rnd.chance(600))
            put2(out, 0x81, 0x40);
        while (used() < length)
            putSentence(out, rnd);
    } else if (kind < 9) {  // a long row of fields
        while (used() < length) {
            putField(out, rnd);
            out += ',';
        }
    } else {  // encoded data
        constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        while (used() < length)
            out += kBase64[rnd.below(kBase64.size())];
    }
    if (rnd.chance(100))
        putBlanks(out, rnd, rnd.between(1, 3));
}

}  // namespace

std::size_t defaultRecordLines(RecordShape shape) { return shape == RecordShape::Short ? 10'000'000 : 3'000; }

std::string makeRecords(RecordShape shape, std::size_t lines, std::uint64_t seed)
{
    Pcg32 rnd(seed);
    std::string out;
    out.reserve(shape == RecordShape::Short ? lines * 23 : lines * 27 * 1024);
    for (std::size_t i = 0; i < lines; ++i) {
        if (shape == RecordShape::Short)
            putShortLine(out, rnd);
        else
            putLongLine(out, rnd);
        out += "\r\n";
    }
    return out;
}

}  // namespace hemlet::bench
