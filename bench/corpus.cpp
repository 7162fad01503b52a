#include "corpus.h"
namespace hemlet::bench {
std::string makeCorpus(std::size_t, std::uint64_t) { return {}; }
}
