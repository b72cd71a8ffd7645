// Throughput of Parse, Layout and Flatten over the formula corpus. Bytes are UTF-16 bytes of the
// formula texts, so the three figures compare directly.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "gridmate/formula/formula.h"
#include "gridmate/search/text_conversion.h"

namespace {

using gridmate::FromUtf8;

// Formula texts plus their total size in UTF-16 bytes, the figure every benchmark reports per
// pass.
struct Corpus {
    std::vector<std::u16string> formulas;
    std::int64_t bytes = 0;
};

const Corpus& LoadCorpus() {
    // Loaded once per process and shared by all benchmarks; the GM_FORMULA_CORPUS environment
    // variable overrides the built-in path, and an unreadable file yields an empty corpus that the
    // benchmarks skip.
    static const Corpus corpus = [] {
        Corpus c;
        const char* path = std::getenv("GM_FORMULA_CORPUS");
        std::ifstream in(path != nullptr ? path : GM_FORMULA_CORPUS);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty()) {
                c.formulas.push_back(FromUtf8(line));
                // size() counts UTF-16 units, two bytes each: "=A1+1" adds 10 bytes.
                c.bytes += static_cast<std::int64_t>(c.formulas.back().size() * sizeof(char16_t));
            }
        }
        return c;
    }();
    return corpus;
}

// Parses every formula once outside the timed loop, so Layout and Flatten time only their own
// step; an empty corpus gives an empty vector.
std::vector<ExcelFormula::Formula> ParsedCorpus() {
    std::vector<ExcelFormula::Formula> parsed(LoadCorpus().formulas.size());
    for (size_t i = 0; i < parsed.size(); ++i) {
        parsed[i].Parse(LoadCorpus().formulas[i]);
    }
    return parsed;
}

void BM_Parse(benchmark::State& state) {
    const Corpus& corpus = LoadCorpus();
    if (corpus.formulas.empty()) {
        state.SkipWithError("formula corpus not found");
        return;
    }
    ExcelFormula::Formula formula;
    for (auto _ : state) {
        for (const auto& text : corpus.formulas) {
            // One Formula object is reused for the whole corpus; DoNotOptimize on the token data
            // keeps the parse from being discarded.
            formula.Parse(text);
            benchmark::DoNotOptimize(formula.Tokens().data());
        }
    }
    // Each iteration processes the whole corpus once, so bytes are iterations times the corpus
    // size.
    state.SetBytesProcessed(state.iterations() * corpus.bytes);
    state.counters["formulas"] = static_cast<double>(corpus.formulas.size());
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void BM_Layout(benchmark::State& state) {
    const auto parsed = ParsedCorpus();
    if (parsed.empty()) {
        state.SkipWithError("formula corpus not found");
        return;
    }
    for (auto _ : state) {
        for (const auto& formula : parsed) {
            benchmark::DoNotOptimize(formula.Layout(true, false));
        }
    }
    state.SetBytesProcessed(state.iterations() * LoadCorpus().bytes);
}
BENCHMARK(BM_Layout)->Unit(benchmark::kMillisecond);

void BM_Flatten(benchmark::State& state) {
    const auto parsed = ParsedCorpus();
    if (parsed.empty()) {
        state.SkipWithError("formula corpus not found");
        return;
    }
    for (auto _ : state) {
        for (const auto& formula : parsed) {
            benchmark::DoNotOptimize(formula.Flatten());
        }
    }
    state.SetBytesProcessed(state.iterations() * LoadCorpus().bytes);
}
BENCHMARK(BM_Flatten)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
