// What the formula editor does on every change: lex the whole text (styles and fold levels), check
// it, and, when a layout option changes, Parse and Layout it again. Over the formula corpus, its
// longest formulas, and a formula of 8,000 characters (about Excel's limit) made of corpus
// formulas. Bytes are UTF-8 bytes of the editor's text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "gridmate/formula/formula.h"
#include "gridmate/search/text_conversion.h"
#include "shared/formula_diagnostics.h"
#include "shared/formula_lexer.h"
#include "shared/function_table.h"
#include "testing/fake_lexer_document.h"

namespace {

using gridmate::FromUtf8;
using gridmate::ToUtf8;
using gridmate::testing::FakeLexerDocument;

const std::vector<std::string>& Corpus() {
    // Raw UTF-8 lines, built once per process; blank lines are dropped, the environment variable
    // overrides the built-in path, and a missing file leaves the list empty.
    static const std::vector<std::string> corpus = [] {
        std::vector<std::string> formulas;
        const char* path = std::getenv("GM_FORMULA_CORPUS");
        std::ifstream in(path != nullptr ? path : GM_FORMULA_CORPUS);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty()) {
                formulas.push_back(line);
            }
        }
        return formulas;
    }();
    return corpus;
}

const gridmate::FormulaLexer& Lexer() {
    // Built once: the keyword list is every worksheet function name followed by a space, so names
    // A and B give "A B ".
    static const gridmate::FormulaLexer lexer = [] {
        std::string list;
        for (const auto& function : gridmate::WorksheetFunctions()) {
            list += std::string(function.name) + ' ';
        }
        gridmate::FormulaLexer l;
        l.SetKeywords(list);
        return l;
    }();
    return lexer;
}

// The editor's text of a formula under the default layout options.
std::string LaidOut(const std::string& formula) {
    ExcelFormula::Formula parsed;
    parsed.Parse(FromUtf8(formula));
    // The lexing and checking benchmarks work on this laid-out text, not on the corpus line as
    // stored.
    return ToUtf8(parsed.Layout(true, false));
}

// The ten longest formulas of the corpus.
std::vector<std::string> Longest() {
    // Copies the corpus, sorts it longest first and keeps at most ten; a shorter corpus keeps all
    // of its formulas.
    std::vector<std::string> formulas = Corpus();
    std::sort(formulas.begin(), formulas.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    formulas.resize(std::min<size_t>(formulas.size(), 10));
    return formulas;
}

// A sum of corpus formulas of at least 8,000 characters.
std::string LongFormula() {
    // The size is checked before each append, so appending stops at the first item that finds
    // 8,000 or more characters already there; the result can pass 8,000 by up to one item. Every
    // benchmark calls HaveCorpus before this.
    std::string formula = "=SUM(";
    for (const std::string& item : Corpus()) {
        if (formula.size() >= 8000) {
            break;
        }
        // Drops each line's first character and ends it with a comma: "=A1" then "=B2" build
        // "=SUM(A1,B2,".
        formula += item.substr(1) + ',';
    }
    // Replaces the trailing comma with the closing parenthesis.
    formula.back() = ')';
    return formula;
}

// Marks the benchmark skipped when the corpus is empty, so no benchmark runs on nothing.
bool HaveCorpus(benchmark::State& state) {
    if (Corpus().empty()) {
        state.SkipWithError("formula corpus not found");
        return false;
    }
    return true;
}

void BM_LexCorpus(benchmark::State& state) {
    if (!HaveCorpus(state)) {
        return;
    }
    std::vector<FakeLexerDocument> documents;
    std::int64_t bytes = 0;
    for (const std::string& formula : Corpus()) {
        // Documents are laid out and built before timing; the timed loop lexes the same documents
        // again on each pass.
        documents.emplace_back(LaidOut(formula));
        bytes += static_cast<std::int64_t>(documents.back().Length());
    }
    for (auto _ : state) {
        for (auto& document : documents) {
            Lexer().Lex(document);
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_LexCorpus)->Unit(benchmark::kMillisecond);

void BM_DiagnoseCorpus(benchmark::State& state) {
    if (!HaveCorpus(state)) {
        return;
    }
    std::vector<std::string> texts;
    std::int64_t bytes = 0;
    for (const std::string& formula : Corpus()) {
        texts.push_back(LaidOut(formula));
        bytes += static_cast<std::int64_t>(texts.back().size());
    }
    for (auto _ : state) {
        for (const auto& text : texts) {
            benchmark::DoNotOptimize(gridmate::DiagnoseFormula(text));
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_DiagnoseCorpus)->Unit(benchmark::kMillisecond);

// One change in the editor on each of the longest formulas: Parse and Layout (a layout option
// switched), then lex and check the laid-out text.
void BM_LongestRelayout(benchmark::State& state) {
    if (!HaveCorpus(state)) {
        return;
    }
    const std::vector<std::string> longest = Longest();
    std::vector<std::u16string> texts;
    std::int64_t bytes = 0;
    for (const std::string& formula : longest) {
        texts.push_back(FromUtf8(formula));
        // Bytes here are the corpus lines' own UTF-8 sizes, taken before Parse and Layout.
        bytes += static_cast<std::int64_t>(formula.size());
    }
    ExcelFormula::Formula formula;
    for (auto _ : state) {
        for (const auto& text : texts) {
            formula.Parse(text);
            // A fresh document per formula per pass, so building it from the laid-out text is part
            // of the timed change.
            FakeLexerDocument document(ToUtf8(formula.Layout(true, false)));
            Lexer().Lex(document);
            benchmark::DoNotOptimize(gridmate::DiagnoseFormula(document.Text()));
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["formulas"] = static_cast<double>(texts.size());
    // front() is the longest formula because Longest sorts in descending length.
    state.counters["longest_chars"] = static_cast<double>(longest.front().size());
}
BENCHMARK(BM_LongestRelayout)->Unit(benchmark::kMicrosecond);

void BM_Long8kLayout(benchmark::State& state) {
    if (!HaveCorpus(state)) {
        return;
    }
    // The long formula is built once; every pass times both Parse and Layout of it.
    const std::u16string text = FromUtf8(LongFormula());
    ExcelFormula::Formula formula;
    for (auto _ : state) {
        formula.Parse(text);
        benchmark::DoNotOptimize(formula.Layout(true, false));
    }
    state.counters["chars"] = static_cast<double>(text.size());
}
BENCHMARK(BM_Long8kLayout)->Unit(benchmark::kMicrosecond);

void BM_Long8kLex(benchmark::State& state) {
    if (!HaveCorpus(state)) {
        return;
    }
    // Laid out once before timing, so only lexing is timed.
    FakeLexerDocument document(LaidOut(LongFormula()));
    for (auto _ : state) {
        Lexer().Lex(document);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document.Length()));
    state.counters["bytes"] = static_cast<double>(document.Length());
}
BENCHMARK(BM_Long8kLex)->Unit(benchmark::kMicrosecond);

void BM_Long8kDiagnose(benchmark::State& state) {
    if (!HaveCorpus(state)) {
        return;
    }
    const std::string text = LaidOut(LongFormula());
    for (auto _ : state) {
        benchmark::DoNotOptimize(gridmate::DiagnoseFormula(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Long8kDiagnose)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
