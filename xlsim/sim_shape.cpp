// A picture or shape on a sheet, as Selection gives it when the user clicked one: an object with a
// name and a place in points, and none of a Range's members.
#include "xlsim/sim_dispatch.h"
#include "xlsim/sim_objects.h"

namespace xlsim {

namespace {

class ShapeObj : public SimObject<ShapeObj> {
  public:
    ShapeObj(std::shared_ptr<SimState> state, std::shared_ptr<Sheet> sheet, std::size_t index)
        : SimObject(std::move(state), ObjectKind::Shape), sheet_(std::move(sheet)), index_(index) {}
    const void* IdentityKey() const override { return &sheet_->shapes.at(index_); }

    static std::span<const MemberEntry<ShapeObj>> Members() {
        static const MemberEntry<ShapeObj> members[] = {
            {u"Name", xl::worksheet::kName, &ShapeObj::Name},
            {u"Left", xl::range::kLeft, &ShapeObj::Left},
            {u"Top", xl::range::kTop, &ShapeObj::Top},
            {u"Width", xl::range::kWidth, &ShapeObj::Width},
            {u"Height", xl::range::kHeight, &ShapeObj::Height},
        };
        return members;
    }

  private:
    const ShapeData& Data() const { return sheet_->shapes.at(index_); }
    InvokeResult Name(Args) { return Ok(Variant(Data().name)); }
    InvokeResult Left(Args) { return Ok(Variant(sheet_->ColumnLeft(Data().at.left))); }
    InvokeResult Top(Args) { return Ok(Variant(sheet_->RowTop(Data().at.top))); }
    InvokeResult Width(Args) {
        return Ok(
            Variant(sheet_->ColumnLeft(Data().at.right + 1) - sheet_->ColumnLeft(Data().at.left)));
    }
    InvokeResult Height(Args) {
        return Ok(Variant(sheet_->RowTop(Data().at.bottom + 1) - sheet_->RowTop(Data().at.top)));
    }

    std::shared_ptr<Sheet> sheet_;
    std::size_t index_;
};

}  // namespace

DispatchRef MakeShape(const std::shared_ptr<SimState>& state, const std::shared_ptr<Sheet>& sheet,
                      std::size_t index) {
    return gridmate::MakeDispatch<ShapeObj>(state, sheet, index);
}

}  // namespace xlsim
