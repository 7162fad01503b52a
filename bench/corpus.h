#pragma once
#include <cstdint>
#include <string>

namespace hemlet::bench {
// Deterministic, realistic code page 932 text with CR LF line breaks.
std::string makeCorpus(std::size_t lines, std::uint64_t seed = 932);
}
