// How the text of a count field is read as a whole number.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hemlet {

// Why the rule refuses a text, for a message that says so.
enum class NumberRefusal {
    None,        // the text is a number
    Empty,       // nothing but spaces
    NotANumber,  // not the shape of a number
    BelowRange,  // decimal, below -2147483648
    AboveRange,  // decimal, above 2147483647
    HexTooLong,  // hexadecimal of more than 32 bits
};

// What the rule makes of a text: the number, or why there is none.
struct WholeNumberReading {
    std::optional<std::int32_t> value;
    NumberRefusal refusal = NumberRefusal::None;  // None exactly when there is a value
    bool hexadecimal = false;                     // written in hexadecimal, so read as a signed pattern
};

// Leading spaces (0x20 only) are skipped; then either an optional sign and
// decimal digits within the signed 32-bit range, or a hexadecimal number after
// "$", "x", "X", "0x" or "0X" of at most 32 bits, read as a signed pattern
// ("$FFFFFFFF" is -1). Anything after the number refuses the whole text.
WholeNumberReading explainWholeNumber(std::string_view text);

inline std::optional<std::int32_t> readWholeNumber(std::string_view text) { return explainWholeNumber(text).value; }

// The count a run takes from a field: a text the rule refuses counts as 0.
inline std::int32_t wholeNumberOrZero(std::string_view text) { return readWholeNumber(text).value_or(0); }

}  // namespace hemlet
