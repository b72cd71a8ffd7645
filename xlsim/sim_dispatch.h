// How a simulated object answers a call (internal to xlsim): the base of every object, its table
// of members, and the readers of arguments and makers of results the members share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "gridmate/core/automation/excel_dispids.h"
#include "xlsim/excel_sim.h"

namespace xlsim {

namespace xl = gridmate::excel;
namespace hr = gridmate::hr;
using gridmate::IdResult;
using gridmate::InvokeKind;
using gridmate::InvokeResult;
using gridmate::VariantArray;
using Args = std::span<const Variant>;

// Members the add-in reaches by name only (GetIdOfName), so their ids are xlsim's own.
inline constexpr DispId kNumberFormatLocal = 0x449;
inline constexpr DispId kWorksheetFunction = 0x5A0;
inline constexpr DispId kWorksheetFunctionText = 0x5F6;

// ---- arguments ----

// The argument at i, Missing when there are fewer.
const Variant& Arg(Args args, std::size_t i);
// The value of a property put: its last argument.
const Variant& PutArg(Args args);
// True when the argument at i is given (neither Missing nor Empty).
bool Present(Args args, std::size_t i);
// Optional arguments: out is the fallback when the argument is not given; false when it is given
// but cannot be read as the type. OptInt also reads a text of decimal digits.
bool OptInt(Args args, std::size_t i, std::int32_t fallback, std::int32_t& out);
bool OptDouble(Args args, std::size_t i, double fallback, double& out);
bool OptBool(Args args, std::size_t i, bool fallback, bool& out);

// ---- results ----

inline InvokeResult Ok(Variant v = {}) {
    return {hr::kOk, std::move(v)};
}
inline InvokeResult Fail(HResult status = hr::kExcelError) {
    return {status, {}};
}
inline InvokeResult NoMember() {
    return Fail(hr::kMemberNotFound);
}
inline InvokeResult Nothing() {
    return Ok(Variant(DispatchRef()));
}

// ---- shared by several objects ----

// Names of members, sheets and workbooks compare without regard to ASCII case, as in Excel.
bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b);

// Adds an area to the areas of a range made from others (EntireRow, EntireColumn): repeated or
// contained areas are dropped and neighbours that form a rectangle with the previous area are
// joined.
void AddArea(std::vector<CellRect>& areas, const CellRect& a);
// Adds an area to the areas of a Union: Excel keeps the areas it is given, overlapping, contained
// or repeated ones too (their cells count twice), and only joins an area to the previous one when
// the two form a rectangle.
void AddUnionArea(std::vector<CellRect>& areas, const CellRect& a);

// ---- the objects ----

// One member of an object: its name for late binding, its DISPID and what answers it. A property
// get and a method call are answered alike, as Excel does; put is empty for a read-only member.
template <typename Self>
struct MemberEntry {
    const char16_t* name;
    DispId id;
    InvokeResult (Self::*get)(Args);
    InvokeResult (Self::*put)(Args) = nullptr;  // the new value is the last argument
};

// The base of every simulated object. Self lists its members in a static Members(); every call is
// counted (and may be made to fail) before a member answers it.
template <typename Self>
class SimObject : public gridmate::RefCountedDispatchObject {
  public:
    SimObject(std::shared_ptr<SimState> state, ObjectKind kind)
        : state_(std::move(state)), kind_(kind) {}

    InvokeResult Invoke(DispId id, InvokeKind kind, Args args) final {
        if (auto failure = state_->EnterCall(kind_, id, kind == InvokeKind::PropertyPut)) {
            return Fail(*failure);
        }
        return Dispatch(id, kind == InvokeKind::PropertyPut, args);
    }

    IdResult GetIdOfName(std::u16string_view name) final {
        for (const MemberEntry<Self>& m : Self::Members()) {
            if (SameNameIgnoringCase(m.name, name)) {
                return {hr::kOk, m.id};
            }
        }
        return {hr::kUnknownName, 0};
    }

  protected:
    // Answers a counted call from the member table; an object overrides it to refuse calls first.
    virtual InvokeResult Dispatch(DispId id, bool put, Args args) {
        for (const MemberEntry<Self>& m : Self::Members()) {
            if (m.id == id) {
                const auto answer = put ? m.put : m.get;
                return answer ? (static_cast<Self&>(*this).*answer)(args) : NoMember();
            }
        }
        return NoMember();
    }

    std::shared_ptr<SimState> state_;
    ObjectKind kind_;
};

}  // namespace xlsim
