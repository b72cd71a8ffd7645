// CTextProcessor: the engine of the Text command. It rewrites the texts of the cells of a target
// range with one of seven operations, either into a preview list or back into the cells.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gridmate/core/automation/dispatch_ref.h"
#include "gridmate/core/automation/progress_sink.h"
#include "gridmate/search/selection_engine.h"
#include "gridmate/text/text_params.h"
#include "gridmate/text/text_preview_list.h"

namespace gridmate {

class CTextProcessor {
  public:
    // The most cells one run handles.
    static constexpr std::int32_t kMaxCells = 2000;

    CTextProcessor() = default;
    CTextProcessor(const CTextProcessor&) = delete;
    CTextProcessor& operator=(const CTextProcessor&) = delete;

    // The target: an address of one or several areas (separated by commas) in the named sheet of
    // the active workbook, or in the active sheet when no name is set.
    void SetRangeAddress(std::u16string address) { rangeAddress_ = std::move(address); }
    void SetSheetName(std::u16string name) { sheetName_ = std::move(name); }
    void SetOptions(bool skipEmpty, bool skipHasFormula) {
        skipEmpty_ = skipEmpty;
        skipHasFormula_ = skipHasFormula;
    }
    void SetTreatAs(TreatCellsAs treatAs) { treatAs_ = treatAs; }
    void SetOperation(TextOperation operation) { operation_ = operation; }
    // Neither is owned; null for none. Without a sink, a run that writes shows the progress window
    // the worksheet layer's progress factory makes, when it has one.
    void SetPreviewList(ITextPreviewList* list) { previewList_ = list; }
    void SetProgressSink(IProgressSink* sink) { progress_ = sink; }
    // A preview lists every cell it would process, those whose text stays as it is marked
    // unchanged; with changedOnly set it lists only the cells whose text changes.
    void SetShowChangedOnly(bool changedOnly) { changedOnly_ = changedOnly; }

    void SetAddTextParams(AddTextParams params) { addText_ = std::move(params); }
    // Setting a rule drops its compiled pattern, so the next run compiles afresh.
    void SetExtractParams(PatternRule rule);
    void SetReplaceParams(std::vector<PatternRule> rules);
    void SetDeleteParams(DeleteParams params) { delete_ = std::move(params); }
    void SetChangeCaseParams(ChangeCaseParams params) { changeCase_ = std::move(params); }
    void SetReverseParams(SeparatorChoice params) { reverse_ = std::move(params); }
    void SetSortParams(SortParams params) { sort_ = std::move(params); }

    // Processes the target cells: lists them (preview) and writes back (write) the cells whose
    // new text differs from the text read; the others are left alone. Returns how many cells
    // change: listed as changed, or written before the run stopped. A pattern that fails to
    // compile stops the run before anything is touched and leaves its message in lastError; so
    // does a write that would change a locked cell of a protected sheet.
    //
    // A preview keeps the texts it read: the next preview of the same target (range, sheet,
    // treat-as and skip options) uses them without asking Excel again, until a sheet changed
    // (WorksheetAccess::SheetChanges), a run wrote, or ForgetReadCells. A write always reads the
    // cells afresh.
    std::int32_t RunText(bool preview, bool write);
    // The next preview reads the cells from Excel again.
    void ForgetReadCells() { cache_.valid = false; }
    // How many times a run read the target cells from Excel.
    std::int64_t CellReads() const { return cellReads_; }

    // The new text of one cell under the current operation; empty for operation None. Nothing
    // when the work failed (out of memory), so that no cell gets a part of a text.
    std::optional<std::u16string> TransformText(std::u16string_view text);

    // Why the last run stopped before touching anything (a pattern that failed to compile, a
    // protected sheet); empty otherwise.
    const std::u16string& lastError() const { return lastError_; }

  private:
    void RunUnguarded(bool preview, bool write, std::int32_t& changed);
    // The one place where a new text goes into its cell; false when Excel refused it.
    bool WriteBack(const std::u16string& address, std::u16string_view newText) const;
    std::u16string TransformUnguarded(std::u16string_view text);
    // Compiles the pattern the run starts with; false (with lastError set) when it failed.
    bool CompileFirstPattern();

    std::u16string rangeAddress_;
    std::u16string sheetName_;
    bool skipEmpty_ = true;
    bool skipHasFormula_ = true;
    TreatCellsAs treatAs_ = TreatCellsAs::DisplayedText;
    TextOperation operation_ = TextOperation::None;
    ITextPreviewList* previewList_ = nullptr;
    PatternRule extract_;
    std::vector<PatternRule> replace_;
    DeleteParams delete_;
    ChangeCaseParams changeCase_;
    SeparatorChoice reverse_;
    SortParams sort_;
    AddTextParams addText_;
    std::u16string lastError_;
    IProgressSink* progress_ = nullptr;
    bool changedOnly_ = false;

    // What the last preview read, and of which target.
    struct ReadCells {
        bool valid = false;
        std::u16string rangeAddress;
        std::u16string sheetName;
        TreatCellsAs treatAs = TreatCellsAs::DisplayedText;
        bool skipEmpty = true;
        bool skipHasFormula = true;
        std::uint64_t sheetChanges = 0;
        std::vector<TargetCellTexts> cells;
        DispatchRef target;
    };
    ReadCells cache_;
    std::int64_t cellReads_ = 0;
};

}  // namespace gridmate
