// Cells per second of each text operation over 2000 cells (the most one run handles) of texts like
// those of real sheets: names, addresses, product lines, lists of values, sentences. One
// benchmark also runs a whole preview and apply against the simulated Excel and reports its calls
// per cell.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "gridmate/text/text_processor.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "xlsim/excel_sim.h"

namespace {

using namespace gridmate;

// The number of texts, and of rows filled in the Excel run.
constexpr int kCells = CTextProcessor::kMaxCells;

// Widens each byte to a char16_t, which keeps the text only for ASCII input; every text built here
// is ASCII.
std::u16string Ascii(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// A fixed mix, varied by the cell's number so that no two cells are alike.
std::vector<std::u16string> Texts() {
    const std::array<const char*, 8> first = {"john",   "Maria", "LI",     "Ahmed",
                                              "sophie", "Kenji", "o'neil", "Ana"};
    const std::array<const char*, 6> last = {"Smith", "garcia", "WANG", "Khan", "Dubois", "Sato"};
    const std::array<const char*, 5> streets = {"Main Street", "Rue de la Paix", "Elm Ave.",
                                                "Hauptstrasse", "Sakura-dori"};
    std::vector<std::u16string> texts;
    texts.reserve(kCells);
    for (int i = 0; i < kCells; ++i) {
        const std::string n = std::to_string(i);
        std::string text;
        // i % 5 picks the kind and the number n makes each cell distinct: i = 7 gives "SKU-77
        // BlueWidget (Large), qty 7", and i = 3 gives "21,3,pear,93,apple,5" from 21 % 100, 3 % 17
        // and 93 % 1000.
        switch (i % 5) {
            case 0:
                text = std::string(first[i % 8]) + "  " + last[i % 6] + " ";
                break;
            case 1:
                text = n + " " + streets[i % 5] + ", Springfield  IL 627" + n;
                break;
            case 2:
                text = "SKU-" + n + "7 BlueWidget (Large), qty " + std::to_string(i % 13);
                break;
            case 3:
                text = std::to_string(i * 7 % 100) + "," + std::to_string(i % 17) + ",pear," +
                       std::to_string(i * 31 % 1000) + ",apple,5";
                break;
            default:
                text = "the order " + n + " was shipped. please check it! thanks, the team";
                break;
        }
        texts.push_back(Ascii(text));
    }
    return texts;
}

const std::vector<std::u16string>& SharedTexts() {
    // Built on first use and kept on the heap without being destroyed at exit, so every benchmark
    // shares the same texts.
    static const std::vector<std::u16string>* texts = new std::vector<std::u16string>(Texts());
    return *texts;
}

// Transforms all texts in each iteration and counts them as items, so the reported items per
// second are cells per second.
void RunOperation(benchmark::State& state, CTextProcessor& processor) {
    const std::vector<std::u16string>& texts = SharedTexts();
    std::int64_t cells = 0;
    for (auto _ : state) {
        for (const std::u16string& text : texts) {
            benchmark::DoNotOptimize(processor.TransformText(text));
        }
        cells += static_cast<std::int64_t>(texts.size());
    }
    state.SetItemsProcessed(cells);
}

void BM_AddText(benchmark::State& state) {
    CTextProcessor p;
    p.SetOperation(TextOperation::AddText);
    // Designated initializers set only these fields; the rest keep their defaults.
    p.SetAddTextParams({.prefix = u"[",
                        .suffix = u"]",
                        .beforeCapital = u" ",
                        .insertText = u"-",
                        .insertPosition = 3});
    RunOperation(state, p);
}
BENCHMARK(BM_AddText);

void BM_Extract(benchmark::State& state) {
    CTextProcessor p;
    p.SetOperation(TextOperation::Extract);
    PatternRule rule;
    // A group of one or more digits, so from each text the runs of digits are extracted.
    rule.findPattern = u"(\\d+)";
    p.SetExtractParams(rule);
    RunOperation(state, p);
}
BENCHMARK(BM_Extract);

void BM_Delete(benchmark::State& state) {
    CTextProcessor p;
    p.SetOperation(TextOperation::Delete);
    p.SetDeleteParams({.deleteExcessiveSpaces = true,
                       .deleteLeadingSpaces = true,
                       .deleteTrailingSpaces = true,
                       .deleteNumbers = true,
                       .deleteNonPrinting = true,
                       .deleteSymbols = true,
                       .customChars = u"()",
                       .customWord = u"the",
                       .firstN = 1});
    RunOperation(state, p);
}
BENCHMARK(BM_Delete);

void BM_ChangeCase(benchmark::State& state) {
    CTextProcessor p;
    p.SetOperation(TextOperation::ChangeCase);
    p.SetChangeCaseParams(
        {.upper = false, .wordStart = true, .keepWords = true, .keepWordList = u"SKU,IL,of,the"});
    RunOperation(state, p);
}
BENCHMARK(BM_ChangeCase);

void BM_ReverseText(benchmark::State& state) {
    CTextProcessor p;
    p.SetOperation(TextOperation::ReverseText);
    SeparatorChoice separator;
    separator.none = false;
    separator.space = true;
    p.SetReverseParams(separator);
    RunOperation(state, p);
}
BENCHMARK(BM_ReverseText);

void BM_Replace(benchmark::State& state) {
    CTextProcessor p;
    p.SetOperation(TextOperation::Replace);
    // Three kinds of rule: a comma-separated list of alternatives, a regular expression whose
    // groups swap, and a wildcard with regex turned off. No generated text contains '@', so the
    // second rule is tried on every cell but never matches.
    std::vector<PatternRule> rules(3);
    rules[0].findPattern = u"Street,Ave\\.,Strasse";
    rules[0].commaDelimited = true;
    rules[0].replacement = u"St";
    rules[1].findPattern = u"(\\w+)@(\\w+)";
    rules[1].replacement = u"\\2 \\1";
    rules[2].findPattern = u"SKU-*7";
    rules[2].regex = false;
    rules[2].wildcard = true;
    rules[2].replacement = u"item";
    p.SetReplaceParams(rules);
    RunOperation(state, p);
}
BENCHMARK(BM_Replace);

void BM_SortAlphabetic(benchmark::State& state) {
    CTextProcessor p;
    p.SetOperation(TextOperation::SortValues);
    SortParams sort;
    // Values are split on commas only, which the comma lists of every fifth text have.
    sort.space = false;
    sort.comma = true;
    p.SetSortParams(sort);
    RunOperation(state, p);
}
BENCHMARK(BM_SortAlphabetic);

void BM_SortNumeric(benchmark::State& state) {
    CTextProcessor p;
    p.SetOperation(TextOperation::SortValues);
    SortParams sort;
    sort.space = false;
    sort.comma = true;
    // Same split as the alphabetic sort, with the numeric order reversed and alphabetic ascending
    // turned off.
    sort.alphaAscending = false;
    sort.numericDescending = true;
    p.SetSortParams(sort);
    RunOperation(state, p);
}
BENCHMARK(BM_SortNumeric);

// Preview list that only counts rows, so the Excel run times reading and transforming, not showing
// rows.
class NullList : public ITextPreviewList {
  public:
    void DeleteAllRows() override { rows_ = 0; }
    void InsertRow(std::int32_t, const std::u16string&, std::intptr_t, const std::u16string&,
                   const std::u16string&, bool) override {
        ++rows_;
    }
    std::int32_t RowCount() const override { return rows_; }

  private:
    std::int32_t rows_ = 0;
};

// A whole run over 2000 cells of one column: collecting, reading, transforming and (for apply)
// writing through the simulated Excel; state.range(0) 0 reads cell by cell, 1 in blocks. With
// cached set, each preview follows a change of the parameters only, and so uses the texts the
// first one read, as the Text window's live preview does while the user types.
void RunAgainstExcel(benchmark::State& state, bool write, bool cached = false) {
    // Read mode comes from the argument and is restored to block reads at the end, as the
    // singleton outlives this run.
    WorksheetAccess::Instance().SetBlockReads(state.range(0) != 0);
    xlsim::ExcelSim excel;
    xlsim::Sheet& sheet = excel.AddWorkbook(u"Book1.xlsx").AddSheet(u"Sheet1");
    const std::vector<std::u16string>& texts = SharedTexts();
    for (int i = 0; i < kCells; ++i) {
        sheet.SetCellValue(i + 1, 1, Variant(texts[static_cast<std::size_t>(i)]));
    }
    WorksheetAccess::Instance().Link(excel.Application());
    NullList list;
    CTextProcessor p;
    p.SetPreviewList(&list);
    // The address covers the kCells rows written in column A.
    p.SetRangeAddress(u"A1:A2000");
    p.SetOperation(TextOperation::ChangeCase);
    ChangeCaseParams changeCase;
    changeCase.upper = false;
    changeCase.wordStart = true;
    p.SetChangeCaseParams(changeCase);
    excel.ResetCalls();
    std::int64_t cells = 0;
    for (auto _ : state) {
        // Cached: the parameters change every pass while the texts read on the first pass are
        // kept. Otherwise ForgetReadCells makes every pass read the range again.
        if (cached) {
            // A new parameter each time, as when the user types in a parameter box.
            changeCase.keepWords = !changeCase.keepWords;
            changeCase.keepWordList = u"SKU,IL";
            p.SetChangeCaseParams(changeCase);
        } else {
            p.ForgetReadCells();
        }
        // write false passes (true, false) for the preview benchmarks, write true passes (false,
        // true) for apply.
        p.RunText(!write, write);
        cells += kCells;
    }
    // Calls since the reset, which came after the sheet was filled, divided by all cells handled
    // over the passes.
    state.counters["calls_per_cell"] =
        static_cast<double>(excel.TotalCalls()) / static_cast<double>(cells);
    state.counters["cells_per_second"] =
        benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cells);
    WorksheetAccess::Instance().Unlink();
    WorksheetAccess::Instance().SetBlockReads(true);
}

void BM_RunPreview(benchmark::State& state) {
    RunAgainstExcel(state, false);
}
BENCHMARK(BM_RunPreview)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PreviewAfterParameterChange(benchmark::State& state) {
    RunAgainstExcel(state, false, true);
}
// Only the block-read argument is run for this case.
BENCHMARK(BM_PreviewAfterParameterChange)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RunApply(benchmark::State& state) {
    RunAgainstExcel(state, true);
}
BENCHMARK(BM_RunApply)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
