// The byte loops of the two runs alone, on the corpus in memory.
//
// usage: line_rules_bench [CORPUS_FILE [OUT_DIR [REPEATS]]]
// Without a file it builds the 1,000,000-line corpus itself. With OUT_DIR it
// writes each operation's result there as NAME.out, for comparison with other
// tools. Prints one line per operation: name, median CPU seconds, median wall
// seconds, MB/s by CPU time. CPU time is what other work on a shared machine
// disturbs least.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "corpus.h"
#include "processing/core/runs.h"

using namespace hemlet;

namespace {

// Stands for the progress dialog: one virtual call per step, as the desktop pays.
class CountingSink : public ProgressSink {
public:
    void step(long) override { ++steps; }
    bool abortRequested() override { return false; }
    long steps = 0;
};

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

long countLines(const std::string& text)
{
    long n = 0;
    for (const char *p = text.data(), *e = p + text.size(); p < e; ++n) {
        const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(e - p));
        p = nl ? static_cast<const char*>(nl) + 1 : e;
    }
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string corpus;
    if (argc > 1) {
        std::ifstream in(argv[1], std::ios::binary);
        corpus.assign(std::istreambuf_iterator<char>(in), {});
    } else {
        corpus = bench::makeCorpus(1'000'000);
    }
    const std::string outDir = argc > 2 ? argv[2] : "";
    const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
    const LineSlice whole{corpus, 0, true, true, -1};
    const LineRange all{1, countLines(corpus)};

    struct Operation {
        const char* name;
        std::function<void(std::string&, ProgressSink&)> run;
    };
    const AdditionSettings headAndEnd{"> ", "<br>", false, false};
    const DeletionSettings blanks{CutRule::blanks(), CutRule::blanks()};
    const DeletionSettings threeBytes{CutRule::bytes(3), std::nullopt};
    const DeletionSettings quote{CutRule::string("> "), std::nullopt};
    const DeletionSettings emptyLines{std::nullopt, std::nullopt, true};
    // clang-format off
    const Operation operations[] = {
        {"add_head_end", [&](std::string& out, ProgressSink& s) { runAddition(whole, all, headAndEnd, out, &s); }},
        {"delete_blanks", [&](std::string& out, ProgressSink& s) { runDeletion(whole, all, blanks, out, &s); }},
        {"delete_3_bytes", [&](std::string& out, ProgressSink& s) { runDeletion(whole, all, threeBytes, out, &s); }},
        {"delete_quote", [&](std::string& out, ProgressSink& s) { runDeletion(whole, all, quote, out, &s); }},
        {"delete_empty_lines", [&](std::string& out, ProgressSink& s) { runDeletion(whole, all, emptyLines, out, &s); }},
    };
    // clang-format on

    std::printf("# %zu bytes, %ld lines, median of %d\n", corpus.size(), all.last, repeats);
    for (const auto& op : operations) {
        std::vector<double> seconds, cpuSeconds;
        std::string out;
        for (int i = 0; i < repeats; ++i) {
            // A fresh buffer each time, as the desktop run builds one per run.
            out = std::string();
            CountingSink sink;
            const double cpuStart = threadCpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            op.run(out, sink);
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            cpuSeconds.push_back(threadCpuSeconds() - cpuStart);
        }
        std::sort(seconds.begin(), seconds.end());
        std::sort(cpuSeconds.begin(), cpuSeconds.end());
        const double cpu = cpuSeconds[cpuSeconds.size() / 2];
        std::printf("%s %.4f %.4f %.0f\n", op.name, cpu, seconds[seconds.size() / 2], corpus.size() / cpu / 1e6);
        if (!outDir.empty())
            std::ofstream(outDir + "/" + op.name + ".out", std::ios::binary) << out;
    }
    return 0;
}
