/*
 * Turns a field's text into a signed 32-bit number or a reason for refusing it. explainWholeNumber
 * strips the spaces and picks a reader by prefix; each reader scans digit by digit in 64 bits,
 * remembers an excess and reports it only after the last character. No state is kept between
 * calls.
 */
#include "settings/core/number_rule.h"

namespace hemlet {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

WholeNumberReading refused(NumberRefusal why, bool hexadecimal) { return {std::nullopt, why, hexadecimal}; }

// The shape is checked to the end before the size, so that a long text with a
// stray character is no number rather than too large.
WholeNumberReading readHex(std::string_view digits)
{
    if (digits.empty())
        return refused(NumberRefusal::NotANumber, true);
    std::uint64_t value = 0;
    bool tooLong = false;
    for (char c : digits) {
        const int d = hexDigit(c);
        if (d < 0)
            return refused(NumberRefusal::NotANumber, true);
        // At most 32 bits are held here, so the shift cannot overflow 64 bits however long the
        // text is.
        value = value << 4 | static_cast<unsigned>(d);
        if (value > 0xFFFFFFFFu) {
            tooLong = true;  // leading zeros stay allowed: only the value counts
            value &= 0xFFFFFFFFu;
        }
    }
    if (tooLong)
        return refused(NumberRefusal::HexTooLong, true);
    // The bits are kept and only their reading changes: "$80000000" gives -2147483648.
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(value)), NumberRefusal::None, true};
}

WholeNumberReading readDecimal(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return refused(NumberRefusal::NotANumber, false);
    // The limit bounds the magnitude, one larger below zero: "-2147483648" passes, "2147483648" is
    // AboveRange.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    bool outOfRange = false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return refused(NumberRefusal::NotANumber, false);
        // Once past the limit the value stops growing, so it cannot overflow, while later
        // characters are still checked.
        if (!outOfRange)
            value = value * 10 + (c - '0');
        outOfRange = outOfRange || value > limit;
    }
    if (outOfRange)
        return refused(negative ? NumberRefusal::BelowRange : NumberRefusal::AboveRange, false);
    return {static_cast<std::int32_t>(negative ? -value : value), NumberRefusal::None, false};
}

}  // namespace

WholeNumberReading explainWholeNumber(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (text.empty())
        return refused(NumberRefusal::Empty, false);
    if (text.front() == '$' || text.front() == 'x' || text.front() == 'X')
        return readHex(text.substr(1));
    // A lone "0" falls through to decimal, while "0x" without digits is NotANumber.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return readHex(text.substr(2));
    return readDecimal(text);
}

}  // namespace hemlet
