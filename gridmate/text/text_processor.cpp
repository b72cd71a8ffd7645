#include "gridmate/text/text_processor.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include <re2/re2.h>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/search/pattern.h"
#include "gridmate/search/selection_engine.h"
#include "gridmate/text/text_operations.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "gridmate/worksheet/write_journal.h"

namespace gridmate {
namespace {

std::u16string CountText(std::int32_t done, std::int32_t count) {
    const std::string text = std::to_string(done) + "/" + std::to_string(count);
    return std::u16string(text.begin(), text.end());
}

}  // namespace

void CTextProcessor::SetExtractParams(PatternRule rule) {
    extract_ = std::move(rule);
    extract_.compiled = false;
    extract_.pattern.reset();
}

void CTextProcessor::SetReplaceParams(std::vector<PatternRule> rules) {
    replace_ = std::move(rules);
    for (PatternRule& rule : replace_) {
        rule.compiled = false;
        rule.pattern.reset();
    }
}

bool CTextProcessor::CompileFirstPattern() {
    PatternRule* rule = nullptr;
    if (operation_ == TextOperation::Extract) {
        rule = &extract_;
    } else if (operation_ == TextOperation::Replace && !replace_.empty()) {
        rule = &replace_.front();
    }
    if (rule == nullptr) {
        return true;
    }
    try {
        CompileRule(*rule, operation_ == TextOperation::Replace);
        lastError_ = PatternErrorText(rule->pattern);
    } catch (const std::exception&) {
        // Out of memory while compiling: the rule counts as not compiled, the run does nothing.
        rule->compiled = false;
        rule->pattern.reset();
        return false;
    }
    return lastError_.empty();
}

std::optional<std::u16string> CTextProcessor::TransformText(std::u16string_view text) {
    try {
        return TransformUnguarded(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::u16string CTextProcessor::TransformUnguarded(std::u16string_view text) {
    switch (operation_) {
        case TextOperation::AddText:
            return AddText(text, addText_);
        case TextOperation::Extract:
            CompileRule(extract_, false);
            if (!extract_.pattern || HasPatternError(extract_.pattern)) {
                return {};
            }
            return ExtractMatches(text, *extract_.pattern);
        case TextOperation::Delete:
            return DeleteCharacters(text, delete_);
        case TextOperation::ChangeCase:
            return ChangeCase(text, changeCase_);
        case TextOperation::ReverseText:
            return ReverseText(text, reverse_);
        case TextOperation::Replace:
            return ReplaceByRules(text, replace_);
        case TextOperation::SortValues:
            return SortValues(text, sort_);
        case TextOperation::None:
        default:
            return {};
    }
}

std::int32_t CTextProcessor::RunText(bool preview, bool write) {
    std::int32_t changed = 0;
    // The cells one run writes are one step of the add-in's Undo.
    JournalAction action(CWriteJournal::Instance(), u"Text");
    // A run that writes without a sink of the caller's shows a progress window of its own.
    std::unique_ptr<IProgressSink> ownProgress;
    const ProgressFactory& factory = WorksheetAccess::Instance().progressFactory();
    if (progress_ == nullptr && write && factory) {
        ownProgress = factory();
        if (ownProgress) {
            ownProgress->Start();
            progress_ = ownProgress.get();
        }
    }
    try {
        RunUnguarded(preview, write, changed);
    } catch (const std::exception&) {
        // Out of memory: the cells written so far keep their new texts, the others their old.
    }
    if (ownProgress) {
        progress_ = nullptr;
    }
    return changed;
}

bool CTextProcessor::WriteBack(const std::u16string& address, std::u16string_view newText) const {
    // Through the journal, which keeps what the cell held for Undo and writes as WriteCellText
    // does: the whole text in one call, so the cell gets all of it or keeps its old content. A
    // cell that held a text keeps a text: "x1-2" without its "x" is the text "1-2", not a date.
    return CWriteJournal::Instance().WriteCell(address, sheetName_, newText, WriteAs::KeepText);
}

void CTextProcessor::RunUnguarded(bool preview, bool write, std::int32_t& changed) {
    if (operation_ == TextOperation::None) {
        return;
    }
    lastError_.clear();
    if (!CompileFirstPattern()) {
        return;
    }
    if (preview) {
        if (previewList_ == nullptr) {
            return;
        }
        previewList_->DeleteAllRows();
    }

    // Texts, addresses (with the top-left cell of a merged area) and, to skip formula cells,
    // formulas. A cell with a failed read is never written: its empty text would clear what the
    // cell holds.
    const WorksheetAccess& access = WorksheetAccess::Instance();
    const CellTextKind kind = treatAs_ == TreatCellsAs::Value     ? CellTextKind::Value
                              : treatAs_ == TreatCellsAs::Formula ? CellTextKind::Formula
                                                                  : CellTextKind::Displayed;
    const bool readFormulas = skipHasFormula_ && treatAs_ != TreatCellsAs::Formula;
    const bool cached = !write && cache_.valid && cache_.rangeAddress == rangeAddress_ &&
                        cache_.sheetName == sheetName_ && cache_.treatAs == treatAs_ &&
                        cache_.skipEmpty == skipEmpty_ &&
                        cache_.skipHasFormula == skipHasFormula_ &&
                        cache_.sheetChanges == access.SheetChanges();
    std::vector<TargetCellTexts> fresh;
    DispatchRef freshTarget;
    if (!cached) {
        cache_.valid = false;
        const std::uint64_t sheetChanges = access.SheetChanges();
        ++cellReads_;
        SelectionEngine().ReadTargetCells(rangeAddress_, sheetName_, kMaxCells, !skipEmpty_, true,
                                          !skipHasFormula_, kind, readFormulas, fresh, freshTarget);
        // Texts that could not all be read are not kept: the next preview asks again.
        const bool allRead =
            std::ranges::all_of(fresh, [](const TargetCellTexts& cell) { return cell.readable; });
        if (!write && allRead) {
            cache_ = ReadCells{true,         rangeAddress_,    sheetName_,
                               treatAs_,     skipEmpty_,       skipHasFormula_,
                               sheetChanges, std::move(fresh), std::move(freshTarget)};
        }
    }
    const bool fromCache = cache_.valid;
    const std::vector<TargetCellTexts>& cells = fromCache ? cache_.cells : fresh;
    const DispatchRef& target = fromCache ? cache_.target : freshTarget;
    if (cells.empty()) {
        return;
    }
    auto written = [](const TargetCellTexts& cell) {
        return cell.topLeft.empty() ? cell.address : cell.topLeft;
    };

    // Excel refuses to change a locked cell of a protected sheet: a run that would change one
    // changes nothing and says why, rather than stopping half-way.
    if (write && access.IsSheetProtected(target)) {
        for (const TargetCellTexts& cell : cells) {
            if (!cell.readable) {
                break;  // the run ends here
            }
            if ((skipEmpty_ && cell.text.empty()) || !cell.formula.empty() || cell.hidden) {
                continue;
            }
            const std::optional<std::u16string> newText = TransformText(cell.text);
            if (!newText) {
                break;
            }
            if (*newText != cell.text &&
                access.IsWriteProtected(access.FindRange(written(cell), sheetName_, u""))) {
                lastError_ = ProtectedSheetText();
                return;
            }
        }
    }

    const auto count = static_cast<std::int32_t>(cells.size());
    std::int32_t listed = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (progress_ != nullptr) {
            const std::int32_t percent = i * 100 / count;
            if (percent != 0) {
                if (progress_->IsCancelled()) {
                    return;
                }
                progress_->PostProgressText(percent, CountText(i, count));
            }
        }
        const TargetCellTexts& cell = cells[static_cast<std::size_t>(i)];
        // A failed read ends the run at this cell, as a failed write does.
        if (!cell.readable) {
            break;
        }
        const bool processed =
            (!skipEmpty_ || !cell.text.empty()) && cell.formula.empty() && !cell.hidden;
        if (!processed) {
            continue;
        }
        const std::optional<std::u16string> newText = TransformText(cell.text);
        if (!newText) {
            break;
        }
        // Writing a text back types it again: a number shown rounded would lose its digits and a
        // date would be read anew. A cell whose text stays as it was is left alone.
        const bool changes = *newText != cell.text;
        if (preview && (changes || !changedOnly_)) {
            previewList_->InsertRow(listed++, cell.address, i, cell.text, *newText, changes);
        }
        if (!changes) {
            continue;
        }
        if (write) {
            // What the cells held is read again by the next preview.
            cache_.valid = false;
            if (!WriteBack(written(cell), *newText)) {
                break;
            }
        }
        ++changed;
    }
    if (progress_ != nullptr) {
        progress_->PostProgressText(100, CountText(count, count));
    }
}

}  // namespace gridmate
