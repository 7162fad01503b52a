// Code page 932 <-> UTF-8 throughput on the 1,000,000-line corpus, in MB (10^6 bytes)
// of code page 932 per second, best of 5 runs.
//
// Each direction is timed twice: converting into a buffer kept from the run before
// (the conversion itself), and into a new string each time, as toUtf8 returns one.
// The second adds what the system charges to hand out and first touch some 100 MB
// of fresh memory, which on some virtual machines costs more than the conversion.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "corpus.h"
#include "text/cp932.h"

namespace {

template <class Run>
double bestSeconds(Run run)
{
    double best = 1e30;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

}  // namespace

int main()
{
    using namespace hemlet;
    const std::string corpus = bench::makeCorpus(1000000);
    const double megabytes = static_cast<double>(corpus.size()) / 1e6;

    std::string utf8;
    const double decodeReused = bestSeconds([&] {
        utf8.clear();
        cp932::appendUtf8(corpus, utf8);
    });
    const double decodeFresh = bestSeconds([&] { utf8 = cp932::toUtf8(corpus); });

    std::string back;
    bool encodable = true;
    const double encodeReused = bestSeconds([&] { encodable = !cp932::fromUtf8(utf8, back).has_value(); });
    // A fast wrong answer is no answer. The corpus holds only characters Windows writes with
    // their own bytes, so nothing may decode to a reserved code point (4 UTF-8 bytes, F4 first).
    if (!encodable || back != corpus || utf8.find('\xF4') != std::string::npos) {
        std::fprintf(stderr, "codec_bench: the corpus did not survive the round trip\n");
        return 1;
    }
    const double encodeFresh = bestSeconds([&] {
        std::string fresh;
        encodable = !cp932::fromUtf8(utf8, fresh).has_value();
    });

    std::printf("decode cp932 -> UTF-8 (appendUtf8, toUtf8): %6.0f MB/s into a reused buffer, %6.0f MB/s into a new string"
                " (%.1f MB)\n",
                megabytes / decodeReused, megabytes / decodeFresh, megabytes);
    std::printf("encode UTF-8 -> cp932 (fromUtf8):           %6.0f MB/s into a reused buffer, %6.0f MB/s into a new string"
                " (%.1f MB)\n",
                megabytes / encodeReused, megabytes / encodeFresh, megabytes);
    return 0;
}
