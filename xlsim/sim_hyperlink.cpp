// Hyperlink and the Hyperlinks collection of a worksheet or a range.
#include "xlsim/sim_dispatch.h"
#include "xlsim/sim_objects.h"

namespace xlsim {

namespace {

// Holds its own copy of one hyperlink together with the sheet it belongs to, so later edits to the
// sheet's hyperlink list do not reach an object already handed out.
class HyperlinkObj : public SimObject<HyperlinkObj> {
  public:
    HyperlinkObj(std::shared_ptr<SimState> state, std::shared_ptr<Sheet> sheet, HyperlinkData link)
        : SimObject(std::move(state), ObjectKind::Hyperlink),
          sheet_(std::move(sheet)),
          link_(std::move(link)) {}

    // The table is a function-local static array, so the span it returns stays valid for the whole
    // program run; each entry pairs a member name with its dispatch id and handler.
    static std::span<const MemberEntry<HyperlinkObj>> Members() {
        static const MemberEntry<HyperlinkObj> members[] = {
            {u"Range", xl::hyperlink::kRange, &HyperlinkObj::Range},
            {u"Address", xl::hyperlink::kAddress, &HyperlinkObj::Address},
            {u"SubAddress", xl::hyperlink::kSubAddress, &HyperlinkObj::SubAddress},
        };
        return members;
    }

  private:
    // The range covers only the single rectangle stored with the link, on the link's own sheet.
    InvokeResult Range(Args) { return Ok(MakeRange(state_, sheet_, {link_.range})); }
    InvokeResult Address(Args) { return Ok(Variant(link_.address)); }
    InvokeResult SubAddress(Args) { return Ok(Variant(link_.subAddress)); }

    std::shared_ptr<Sheet> sheet_;
    HyperlinkData link_;
};

}  // namespace

DispatchRef MakeHyperlinks(const std::shared_ptr<SimState>& state,
                           const std::shared_ptr<Sheet>& sheet, std::vector<HyperlinkData> links) {
    // The links are those of the moment the collection is made.
    auto shared = std::make_shared<const std::vector<HyperlinkData>>(std::move(links));
    return MakeCollection(state, ObjectKind::Hyperlinks,
                          {.count = [shared] { return static_cast<std::int32_t>(shared->size()); },
                           .item =
                               [state, sheet, shared](std::int32_t index) {
                                   // Item indexes are counted from 1: index 1 reads element 0 of
                                   // the shared vector.
                                   return gridmate::MakeDispatch<HyperlinkObj>(
                                       state, sheet,
                                       (*shared)[static_cast<std::size_t>(index - 1)]);
                               },
                           .named = {}});
}

}  // namespace xlsim
