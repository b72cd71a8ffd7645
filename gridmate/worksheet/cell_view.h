// ICellView: one cell as the walkers over many cells see it (the search, the criteria, the text
// tools): its texts, whether it is merged, its address and, when needed, its range object. Two
// kinds answer it: a view over a cell's own range object, which asks Excel fact by fact, and the
// views of CBlockReader (cell_blocks.h), which answer from blocks of cells read at once.
#pragma once

#include <string>

#include "gridmate/core/automation/dispatch_object.h"

namespace gridmate {

// Which text of a cell a walk reads.
enum class CellTextKind { Displayed, Value, Formula, Comment };

class ICellView {
  public:
    virtual ~ICellView() = default;

    // The texts of WorksheetAccess (false when Excel could not give them; the text is then empty).
    virtual bool DisplayedText(std::u16string& text) = 0;
    virtual bool ValueText(std::u16string& text) = 0;
    virtual bool FormulaText(std::u16string& text) = 0;
    virtual bool CommentText(std::u16string& text) = 0;
    // Range.MergeCells of the cell; false when it cannot be read as a logical value.
    virtual bool MergeCells(bool& merged) = 0;
    // WorksheetAccess::AddressText of the cell (empty when it cannot be read).
    virtual std::u16string AddressText() = 0;
    // The cell's range object; empty when Excel cannot give it.
    virtual const DispatchRef& Object() = 0;

    bool Text(CellTextKind kind, std::u16string& text) {
        switch (kind) {
            case CellTextKind::Value:
                return ValueText(text);
            case CellTextKind::Formula:
                return FormulaText(text);
            case CellTextKind::Comment:
                return CommentText(text);
            case CellTextKind::Displayed:
            default:
                return DisplayedText(text);
        }
    }
};

// A cell asked fact by fact through its own range object.
class CSingleCellView final : public ICellView {
  public:
    explicit CSingleCellView(DispatchRef cell) : cell_(std::move(cell)) {}

    bool DisplayedText(std::u16string& text) override;
    bool ValueText(std::u16string& text) override;
    bool FormulaText(std::u16string& text) override;
    bool CommentText(std::u16string& text) override;
    bool MergeCells(bool& merged) override;
    std::u16string AddressText() override;
    const DispatchRef& Object() override { return cell_; }

  private:
    DispatchRef cell_;
};

}  // namespace gridmate
