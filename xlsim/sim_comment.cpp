// The comment of a cell.
#include <algorithm>

#include "xlsim/sim_dispatch.h"
#include "xlsim/sim_objects.h"

namespace xlsim {

namespace {

class CommentObj : public SimObject<CommentObj> {
  public:
    CommentObj(std::shared_ptr<SimState> state, std::shared_ptr<Sheet> sheet, std::int32_t row,
               std::int32_t column)
        : SimObject(std::move(state), ObjectKind::Comment),
          sheet_(std::move(sheet)),
          row_(row),
          column_(column) {}

    static std::span<const MemberEntry<CommentObj>> Members() {
        static const MemberEntry<CommentObj> members[] = {
            {u"Text", xl::comment::kText, &CommentObj::Text},
            {u"Visible", xl::comment::kVisible, &CommentObj::Visible, &CommentObj::PutVisible},
        };
        return members;
    }

  protected:
    // Every member works on the comment as the call finds it; once deleted, it answers nothing.
    InvokeResult Dispatch(DispId id, bool put, Args args) override {
        Cell* cell = sheet_->CellAt(row_, column_);
        if (!cell || !cell->comment) {
            return Fail(hr::kExcelError);  // the comment was deleted
        }
        comment_ = &*cell->comment;
        return SimObject::Dispatch(id, put, args);
    }

  private:
    InvokeResult Visible(Args) { return Ok(Variant(comment_->visible)); }

    InvokeResult PutVisible(Args args) {
        bool visible = false;
        if (!OptBool(args, args.size() - 1, false, visible)) {
            return Fail(hr::kTypeMismatch);
        }
        comment_->visible = visible;
        return Ok();
    }

    // Text([text], [start], [overwrite]): the text, after writing text into it when given.
    InvokeResult Text(Args args) {
        CommentData& c = *comment_;
        if (Present(args, 0)) {
            if (!Arg(args, 0).IsString()) {
                return Fail(hr::kTypeMismatch);
            }
            // Comments are drawing objects, which Protect guards too by default.
            if (sheet_->contentsProtected) {
                return Fail(hr::kExcelError);
            }
            const std::u16string& text = Arg(args, 0).AsString();
            std::int32_t start = 0;
            bool overwrite = false;
            if (!OptInt(args, 1, 0, start) || !OptBool(args, 2, false, overwrite)) {
                return Fail(hr::kTypeMismatch);
            }
            // Editing the stand-in of a threaded comment turns it into a note: the thread goes,
            // and the note starts from the stand-in's text.
            if (c.IsThreaded()) {
                c.text = c.Text();
                c.thread.clear();
            }
            if (start <= 0) {
                c.text = text;  // without a start the whole text is replaced
            } else {
                const std::size_t at = std::min(c.text.size(), static_cast<std::size_t>(start - 1));
                if (overwrite) {
                    c.text.replace(at, text.size(), text);
                } else {
                    c.text.insert(at, text);
                }
            }
        }
        return Ok(Variant(c.Text()));
    }

    std::shared_ptr<Sheet> sheet_;
    std::int32_t row_;
    std::int32_t column_;
    CommentData* comment_ = nullptr;  // set for the call being answered
};

}  // namespace

DispatchRef MakeComment(const std::shared_ptr<SimState>& state, const std::shared_ptr<Sheet>& sheet,
                        std::int32_t row, std::int32_t column) {
    return gridmate::MakeDispatch<CommentObj>(state, sheet, row, column);
}

}  // namespace xlsim
