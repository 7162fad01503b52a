// The line count a run's range is computed from: a final line break starts no further line.
#pragma once

#include <string>

namespace hemlet::test {

inline long countLines(const std::string& text)
{
    long n = 0;
    for (std::size_t pos = 0; pos < text.size(); ++n) {
        const std::size_t nl = text.find('\n', pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
    }
    return n;
}

}  // namespace hemlet::test
