// Code page 932 <-> UTF-8 throughput on the 1,000,000-line corpus, through
// Google Benchmark, in MB (10^6 bytes) of code page 932 per CPU second; and
// the UTF-8 document codec both ways on the corpus in UTF-8, in MB of it.
//
// Each direction is timed twice: converting into a buffer kept from the
// iteration before (the conversion itself), and into a new string each time,
// as toUtf8 returns one. The second adds what the system charges to hand out
// and first touch some 100 MB of fresh memory, which on some virtual machines
// costs more than the conversion. The verdict is on the first.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "corpus.h"
#include "text/cp932.h"
#include "text/utf8_document.h"

namespace {

using namespace hemlet;

constexpr double kTargetMegabytesPerSecond = 300;

const std::string& corpus()
{
    static const std::string text = bench::makeCorpus(1000000);
    return text;
}

const std::string& corpusUtf8()
{
    static const std::string text = cp932::toUtf8(corpus());
    return text;
}

void DecodeIntoReusedBuffer(benchmark::State& state)
{
    std::string utf8;
    for (auto _ : state) {
        utf8.clear();
        cp932::appendUtf8(corpus(), utf8);
        benchmark::DoNotOptimize(utf8.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(corpus().size()));
}

void DecodeIntoNewString(benchmark::State& state)
{
    for (auto _ : state) {
        std::string utf8 = cp932::toUtf8(corpus());
        benchmark::DoNotOptimize(utf8.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(corpus().size()));
}

void EncodeIntoReusedBuffer(benchmark::State& state)
{
    std::string back;
    for (auto _ : state) {
        const bool encodable = !cp932::fromUtf8(corpusUtf8(), back).has_value();
        benchmark::DoNotOptimize(encodable);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(corpus().size()));
}

void EncodeIntoNewString(benchmark::State& state)
{
    for (auto _ : state) {
        std::string fresh;
        const bool encodable = !cp932::fromUtf8(corpusUtf8(), fresh).has_value();
        benchmark::DoNotOptimize(encodable);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(corpus().size()));
}

// A UTF-8 document into the editor and back: checked and copied, as most
// text holds no byte that forms no character.
void Utf8DocumentIntoEditor(benchmark::State& state)
{
    std::string editor;
    for (auto _ : state) {
        editor.clear();
        utf8doc::appendEditorText(corpusUtf8(), editor);
        benchmark::DoNotOptimize(editor.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(corpusUtf8().size()));
}

void Utf8DocumentFromEditor(benchmark::State& state)
{
    std::string bytes;
    for (auto _ : state) {
        bytes.clear();
        utf8doc::appendBytes(corpusUtf8(), bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(corpusUtf8().size()));
}

BENCHMARK(DecodeIntoReusedBuffer)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(DecodeIntoNewString)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(EncodeIntoReusedBuffer)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(EncodeIntoNewString)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Utf8DocumentIntoEditor)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Utf8DocumentFromEditor)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The console table as usual, and each run's rate kept for the verdict.
class RateReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> megabytesPerSecond;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("bytes_per_second");
            if (rate != run.counters.end())
                megabytesPerSecond[run.benchmark_name()] = rate->second.value / 1e6;
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // A fast wrong answer is no answer. The corpus holds only characters Windows writes with
    // their own bytes, so nothing may decode to a reserved code point (4 UTF-8 bytes, F4 first).
    std::string back;
    if (cp932::fromUtf8(corpusUtf8(), back).has_value() || back != corpus() ||
        corpusUtf8().find('\xF4') != std::string::npos) {
        std::fprintf(stderr, "codec_bench: the corpus did not survive the round trip\n");
        return 1;
    }
    std::string editor;
    utf8doc::appendEditorText(corpusUtf8(), editor);
    if (editor != corpusUtf8()) {
        std::fprintf(stderr, "codec_bench: the corpus in UTF-8 did not go into the editor as it is\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bool met = true;
    for (const char* name : {"DecodeIntoReusedBuffer/min_time:1.000", "EncodeIntoReusedBuffer/min_time:1.000",
                             "Utf8DocumentIntoEditor/min_time:1.000", "Utf8DocumentFromEditor/min_time:1.000"}) {
        const auto found = reporter.megabytesPerSecond.find(name);
        if (found == reporter.megabytesPerSecond.end())
            continue;  // filtered out on the command line
        const bool ok = found->second >= kTargetMegabytesPerSecond;
        met = met && ok;
        std::printf("%-40s %6.0f MB/s (target >= %.0f): %s\n", name, found->second, kTargetMegabytesPerSecond,
                    ok ? "met" : "NOT met");
    }
    return met ? 0 : 1;
}
