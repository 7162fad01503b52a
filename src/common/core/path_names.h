// File names as the system stores them (bytes, most often UTF-8, but names
// from Windows archives are Shift_JIS) and as a person reads them.
#pragma once

#include <string>
#include <string_view>

namespace hemlet::files {

// The path in UTF-8 for showing: each name between "/" as it is when it is
// valid UTF-8, otherwise decoded as code page 932 (the lossless codec, so
// nothing is dropped). Only for showing: the bytes stay the path.
std::string readablePath(std::string_view nativePath);

}  // namespace hemlet::files
