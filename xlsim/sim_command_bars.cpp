// Application.CommandBars: the command bars, their Controls collections and the controls, over the
// catalogue of SimState::commandBars. The add-in reaches them by name only (GetIdOfName), so their
// member ids are xlsim's own.
#include "xlsim/sim_dispatch.h"
#include "xlsim/sim_objects.h"

namespace xlsim {

namespace {

// Grouped by object: 0x6003... for the bars collection, 0x6004... for a bar and 0x6005... for a
// control. kControls serves both a bar and a popup.
constexpr DispId kBarsCount = 0x60030001;
constexpr DispId kBarsItem = 0x60030002;
constexpr DispId kBarsFindControl = 0x60030003;
constexpr DispId kBarName = 0x60040001;
constexpr DispId kBarNameLocal = 0x60040002;
constexpr DispId kBarType = 0x60040003;
constexpr DispId kControls = 0x60040004;  // of a bar and of a popup
constexpr DispId kControlId = 0x60050001;
constexpr DispId kControlType = 0x60050002;
constexpr DispId kControlCaption = 0x60050003;
constexpr DispId kControlEnabled = 0x60050004;
constexpr DispId kControlExecute = 0x60050005;
constexpr DispId kControlShortcutText = 0x60050006;

using ControlList = std::vector<std::shared_ptr<CommandBarControlData>>;

// Declared ahead because MakeControls builds controls before ControlObj is defined.
DispatchRef MakeControl(const std::shared_ptr<SimState>& state,
                        std::shared_ptr<CommandBarControlData> control);

// The Controls collection of a bar or a popup. The owner keeps the list alive.
DispatchRef MakeControls(const std::shared_ptr<SimState>& state, std::shared_ptr<void> owner,
                         const ControlList& list) {
    // The lambdas hold the list by reference. This stays valid because each lambda also copies
    // owner, which owns the list. The size is read on each call, so controls added later are
    // counted. The name callback is empty, so controls are reached by position only.
    return MakeCollection(state, ObjectKind::CommandBarControls,
                          {[&list, owner] { return static_cast<std::int32_t>(list.size()); },
                           [state, &list, owner](std::int32_t index) {
                               // Item has already checked that index is between 1 and the count,
                               // so index - 1 is a valid position.
                               return MakeControl(state, list[static_cast<std::size_t>(index - 1)]);
                           },
                           {}});
}

class ControlObj : public SimObject<ControlObj> {
  public:
    ControlObj(std::shared_ptr<SimState> state, std::shared_ptr<CommandBarControlData> control)
        : SimObject(std::move(state), ObjectKind::CommandBarControl),
          control_(std::move(control)) {}
    // Keyed by the control data, so two objects over the same control report the same key.
    const void* IdentityKey() const override { return control_.get(); }

    static std::span<const MemberEntry<ControlObj>> Members() {
        static const MemberEntry<ControlObj> members[] = {
            {u"Id", kControlId, &ControlObj::Id},
            {u"Type", kControlType, &ControlObj::Type},
            {u"Caption", kControlCaption, &ControlObj::Caption},
            {u"Enabled", kControlEnabled, &ControlObj::Enabled},
            {u"Execute", kControlExecute, &ControlObj::Execute},
            {u"ShortcutText", kControlShortcutText, &ControlObj::ShortcutText},
            {u"Controls", kControls, &ControlObj::Controls},
        };
        return members;
    }

  private:
    InvokeResult Id(Args) { return Ok(Variant(control_->id)); }
    InvokeResult Type(Args) { return Ok(Variant(control_->type)); }
    InvokeResult Caption(Args) { return Ok(Variant(control_->caption)); }
    InvokeResult Enabled(Args) { return Ok(Variant(control_->enabled)); }
    // A button's text beside its menu item; other controls have none to give.
    InvokeResult ShortcutText(Args) {
        // Non-button controls answer as if the member did not exist (NoMember), not with an empty
        // text.
        if (control_->type != control_type::kButton) {
            return NoMember();
        }
        return Ok(Variant(control_->shortcutText));
    }
    InvokeResult Controls(Args) {
        // Only a popup has child controls. On any other control, Controls is reported as a member
        // that does not exist.
        if (!control_->IsPopup()) {
            return NoMember();
        }
        return Ok(MakeControls(state_, control_, control_->controls));
    }
    // Nothing is run. The id is appended to commandBars->executed, where tests can read which
    // controls were executed and in what order. A disabled control fails and records nothing.
    InvokeResult Execute(Args) {
        if (!control_->enabled) {
            return Fail(hr::kExcelError);
        }
        state_->commandBars->executed.push_back(control_->id);
        return Ok();
    }

    std::shared_ptr<CommandBarControlData> control_;
};

DispatchRef MakeControl(const std::shared_ptr<SimState>& state,
                        std::shared_ptr<CommandBarControlData> control) {
    return gridmate::MakeDispatch<ControlObj>(state, std::move(control));
}

// A single command bar over its catalogue entry. The Controls collection it makes keeps bar_ alive
// through its owner.
class BarObj : public SimObject<BarObj> {
  public:
    BarObj(std::shared_ptr<SimState> state, std::shared_ptr<CommandBarData> bar)
        : SimObject(std::move(state), ObjectKind::CommandBar), bar_(std::move(bar)) {}
    const void* IdentityKey() const override { return bar_.get(); }

    static std::span<const MemberEntry<BarObj>> Members() {
        static const MemberEntry<BarObj> members[] = {
            {u"Name", kBarName, &BarObj::Name},
            {u"NameLocal", kBarNameLocal, &BarObj::NameLocal},
            {u"Type", kBarType, &BarObj::Type},
            {u"Controls", kControls, &BarObj::Controls},
        };
        return members;
    }

  private:
    InvokeResult Name(Args) { return Ok(Variant(bar_->name)); }
    InvokeResult NameLocal(Args) { return Ok(Variant(bar_->nameLocal)); }
    InvokeResult Type(Args) { return Ok(Variant(bar_->type)); }
    InvokeResult Controls(Args) { return Ok(MakeControls(state_, bar_, bar_->controls)); }

    std::shared_ptr<CommandBarData> bar_;
};

class BarsObj : public SimObject<BarsObj> {
  public:
    explicit BarsObj(std::shared_ptr<SimState> state)
        : SimObject(std::move(state), ObjectKind::CommandBars) {}
    const void* IdentityKey() const override { return state_->commandBars.get(); }

    static std::span<const MemberEntry<BarsObj>> Members() {
        static const MemberEntry<BarsObj> members[] = {
            {u"Count", kBarsCount, &BarsObj::Count},
            {u"Item", kBarsItem, &BarsObj::Item},
            {u"FindControl", kBarsFindControl, &BarsObj::FindControl},
        };
        return members;
    }

  private:
    const std::vector<std::shared_ptr<CommandBarData>>& Bars() const {
        return state_->commandBars->bars;
    }
    InvokeResult Count(Args) { return Ok(Variant(static_cast<std::int32_t>(Bars().size()))); }

    // Item(index from 1, or the bar's name).
    InvokeResult Item(Args args) {
        // A name matches ignoring ASCII case. An unknown name fails with kInvalidArg, unlike
        // CollectionObj, which fails with kExcelError.
        if (Arg(args, 0).IsString()) {
            for (const auto& bar : Bars()) {
                if (SameNameIgnoringCase(bar->name, Arg(args, 0).AsString())) {
                    return Ok(gridmate::MakeDispatch<BarObj>(state_, bar));
                }
            }
            return Fail(hr::kInvalidArg);
        }
        // Positions start at 1. A missing index reads as 0 and fails.
        std::int32_t index = 0;
        if (!OptInt(args, 0, 0, index) || index < 1 ||
            index > static_cast<std::int32_t>(Bars().size())) {
            return Fail(hr::kInvalidArg);
        }
        return Ok(
            gridmate::MakeDispatch<BarObj>(state_, Bars()[static_cast<std::size_t>(index - 1)]));
    }

    // FindControl(Type, Id, Tag, Visible, Recursive): the first control with the id; Nothing
    // when there is none. Only the id is looked at.
    InvokeResult FindControl(Args args) {
        std::int32_t id = 0;
        // Id is the second argument (index 1). A missing Id reads as 0.
        if (!OptInt(args, 1, 0, id)) {
            return Fail(hr::kTypeMismatch);
        }
        std::shared_ptr<CommandBarControlData> found;
        // search takes itself as an argument because a lambda cannot name itself. It goes
        // depth-first, each control before its children, so the first match in bar order, then
        // menu order, wins.
        const auto search = [&](const ControlList& list, const auto& self) -> bool {
            for (const auto& control : list) {
                if (control->id == id) {
                    found = control;
                    return true;
                }
                if (self(control->controls, self)) {
                    return true;
                }
            }
            return false;
        };
        for (const auto& bar : Bars()) {
            if (search(bar->controls, search)) {
                return Ok(MakeControl(state_, found));
            }
        }
        // No control in any bar has the id: the answer is Nothing, not a failure.
        return Nothing();
    }
};

}  // namespace

// Every CommandBars object reads the one catalogue in state_->commandBars. Objects made from it
// share its data rather than copying it.
DispatchRef MakeCommandBars(const std::shared_ptr<SimState>& state) {
    return gridmate::MakeDispatch<BarsObj>(state);
}

}  // namespace xlsim
