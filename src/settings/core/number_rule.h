// How the text of a count field is read as a whole number.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hemlet {

// Leading spaces (0x20 only) are skipped; then either an optional sign and
// decimal digits within the signed 32-bit range, or a hexadecimal number after
// "$", "x", "X", "0x" or "0X" of at most 32 bits, read as a signed pattern
// ("$FFFFFFFF" is -1). Anything after the number refuses the whole text.
std::optional<std::int32_t> readWholeNumber(std::string_view text);

// The count a run takes from a field: a text the rule refuses counts as 0.
inline std::int32_t wholeNumberOrZero(std::string_view text) { return readWholeNumber(text).value_or(0); }

}  // namespace hemlet
