// Workbooks, Sheets, Windows, Areas and Hyperlinks: one collection object over the items its
// maker lists.
#include "xlsim/sim_dispatch.h"
#include "xlsim/sim_objects.h"

namespace xlsim {

namespace {

// One Count/Item object for every collection kind. The CollectionItems callbacks give the count,
// the item at a position and, optionally, the item of a name, so the object holds no items itself.
class CollectionObj : public SimObject<CollectionObj> {
  public:
    CollectionObj(std::shared_ptr<SimState> state, ObjectKind kind, CollectionItems items)
        : SimObject(std::move(state), kind), items_(std::move(items)) {}

    static std::span<const MemberEntry<CollectionObj>> Members() {
        static const MemberEntry<CollectionObj> members[] = {
            {u"Count", xl::collection::kCount, &CollectionObj::Count},
            {u"Item", xl::collection::kItem, &CollectionObj::Item},
        };
        return members;
    }

  private:
    InvokeResult Count(Args) { return Ok(Variant(items_.count())); }

    InvokeResult Item(Args args) {
        // A text goes to the name lookup only when the maker gave one. Otherwise it falls through
        // to OptInt, which reads a text of digits, so Item("2") acts as Item(2).
        if (items_.named && Arg(args, 0).IsString()) {
            DispatchRef item = items_.named(Arg(args, 0).AsString());
            return item ? Ok(std::move(item)) : Fail(hr::kExcelError);
        }
        std::int32_t index = 0;
        // Positions start at 1. A missing argument reads as 0 and fails, like 0, a negative number
        // or one past the count.
        if (!OptInt(args, 0, 0, index) || index < 1 || index > items_.count()) {
            return Fail(hr::kExcelError);
        }
        return Ok(items_.item(index));
    }

    CollectionItems items_;
};

}  // namespace

DispatchRef MakeCollection(const std::shared_ptr<SimState>& state, ObjectKind kind,
                           CollectionItems items) {
    return gridmate::MakeDispatch<CollectionObj>(state, kind, std::move(items));
}

}  // namespace xlsim
