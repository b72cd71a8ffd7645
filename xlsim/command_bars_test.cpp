/*
 * Checks the default catalogue's shape directly, then exercises it through late-bound automation
 * on an ExcelSim. The automation test walks CommandBars by index, reads control properties, finds
 * a control by id alone, executes it, and compares the recorded executed ids.
 */
#include "xlsim/command_bars.h"

#include <gtest/gtest.h>

#include <set>

#include "gridmate/core/automation/excel_dispids.h"
#include "xlsim/excel_sim.h"

namespace xlsim {
namespace {

using gridmate::DispatchRef;
using gridmate::InvokeKind;
using gridmate::InvokeResult;
using gridmate::Variant;

// Late-bound calls, as the add-in makes them: the member's id asked by name first.
InvokeResult Call(const DispatchRef& object, std::u16string_view name,
                  std::initializer_list<Variant> args = {}) {
    // A failed name lookup returns its status with an empty value, and no Invoke is made.
    const gridmate::IdResult id = object.GetIdOfName(name);
    if (!id.ok()) {
        return {id.status, {}};
    }
    const std::vector<Variant> list(args);
    return object.Invoke(id.id, InvokeKind::Method, list);
}

TEST(CommandBarsTest, DefaultCatalogueIsShapedLikeTheHosts) {
    const CommandBarSet bars = DefaultCommandBars();
    EXPECT_GE(bars.ControlCount(), 300u);
    ASSERT_FALSE(bars.bars.empty());
    const CommandBarData& menu = *bars.bars.front();
    EXPECT_EQ(menu.type, bar_type::kMenuBar);
    std::vector<std::u16string> popups;
    for (const auto& c : menu.controls) {
        EXPECT_EQ(c->type, control_type::kPopup);
        popups.push_back(c->caption);
    }
    EXPECT_EQ(popups,
              (std::vector<std::u16string>{u"&File", u"&Edit", u"&View", u"&Insert", u"F&ormat",
                                           u"&Tools", u"&Data", u"&Window", u"&Help"}));
    // Buttons and every kind of popup, nested popups, a disabled control, a custom one (id 1).
    std::set<std::int32_t> types;
    bool nested = false;
    // A generic lambda can't name itself, so it receives itself as self in order to recurse. Depth
    // 1 is a bar's own controls, so any popup met at depth 2 or below proves that popups nest.
    const auto walk = [&](const auto& list, int depth, const auto& self) -> void {
        for (const auto& c : list) {
            types.insert(c->type);
            nested = nested || (depth > 1 && c->IsPopup());
            self(c->controls, depth + 1, self);
        }
    };
    for (const auto& bar : bars.bars) {
        walk(bar->controls, 1, walk);
    }
    // Types 2 and 3 are not required here. Type 4 must appear, and in the catalogue it comes from
    // combo boxes such as the Zoom and Font boxes.
    for (std::int32_t t : {1, 4, 10, 11, 12, 13, 14}) {
        EXPECT_TRUE(types.count(t)) << t;
    }
    EXPECT_TRUE(nested);
    ASSERT_NE(bars.FindControl(19), nullptr);
    EXPECT_EQ(bars.FindControl(19)->shortcutText, u"Ctrl+C");
    ASSERT_NE(bars.FindControl(2787), nullptr);
    EXPECT_FALSE(bars.FindControl(2787)->enabled);
    // Id 1 belongs to the "&Macro Button" entry on the Standard bar.
    EXPECT_NE(bars.FindControl(1), nullptr);
}

TEST(CommandBarsTest, LateBoundWalkFindControlAndExecute) {
    ExcelSim excel;
    const DispatchRef bars =
        excel.Application().Get(gridmate::excel::application::kCommandBars).Object();
    ASSERT_TRUE(bars);
    std::int32_t count = 0;
    ASSERT_TRUE(Call(bars, u"Count").value.ToInt(count));
    EXPECT_EQ(count, static_cast<std::int32_t>(excel.CommandBars().bars.size()));

    // Item is 1-based, so index 1 is the worksheet menu bar, the catalogue's first bar.
    const DispatchRef menu = Call(bars, u"Item", {Variant(1)}).Object();
    EXPECT_EQ(Call(menu, u"NameLocal").value.AsString(), u"Worksheet Menu Bar");
    const DispatchRef edit = Call(Call(menu, u"Controls").Object(), u"Item", {Variant(2)}).Object();
    EXPECT_EQ(Call(edit, u"Caption").value.AsString(), u"&Edit");
    EXPECT_EQ(Call(edit, u"Type").value.AsInt(), control_type::kPopup);
    // Item 4 of Edit is &Copy, after Undo, Redo and Cut.
    const DispatchRef copy = Call(Call(edit, u"Controls").Object(), u"Item", {Variant(4)}).Object();
    EXPECT_EQ(Call(copy, u"Id").value.AsInt(), 19);
    EXPECT_EQ(Call(copy, u"ShortcutText").value.AsString(), u"Ctrl+C");
    EXPECT_FALSE(Call(copy, u"Controls").ok());  // a button holds no controls
    // Asking for Item one past Count must give nothing on which a later Name call can succeed.
    EXPECT_FALSE(Call(Call(bars, u"Item", {Variant(count + 1)}).Object(), u"Name").ok());

    // FindControl with only the id given (Type missing), then Execute.
    const DispatchRef found =
        Call(bars, u"FindControl", {Variant::Missing(), Variant(19)}).Object();
    // Id 19 is first met under the menu bar's Edit popup, before any toolbar or context menu. The
    // search therefore returns the very object reached by index above.
    EXPECT_TRUE(found.SameObject(copy));
    EXPECT_TRUE(Call(found, u"Execute").ok());
    EXPECT_FALSE(Call(Call(bars, u"FindControl", {Variant::Missing(), Variant(2787)}).Object(),
                      u"Execute")
                     .ok());  // disabled
    EXPECT_FALSE(Call(bars, u"FindControl", {Variant::Missing(), Variant(99999)}).Object());
    // Only the successful Execute is recorded; the failed one on the disabled control leaves no
    // id.
    EXPECT_EQ(excel.ExecutedCommands(), (std::vector<std::int32_t>{19}));
}

}  // namespace
}  // namespace xlsim
