// Variant: the value type of the automation interface (the portable image of a VARIANT).
//
// Mapping to OLE Automation, for the Windows bridge:
//   Kind::Empty   <-> VT_EMPTY
//   Kind::Null    <-> VT_NULL
//   Kind::Bool    <-> VT_BOOL (VARIANT_TRUE / VARIANT_FALSE)
//   Kind::Int     <-> VT_I4; the bridge also folds VT_I1, VT_I2, VT_UI1, VT_UI2, VT_INT into it
//   Kind::Double  <-> VT_R8; also VT_R4, VT_CY (converted), VT_DECIMAL (converted)
//   Kind::Date    <-> VT_DATE (an OLE date: days since 1899-12-30, time as the fraction)
//   Kind::String  <-> VT_BSTR (UTF-16 code units, a null BSTR reads as the empty string)
//   Kind::Error   <-> VT_ERROR (an SCODE; DISP_E_PARAMNOTFOUND marks a missing optional argument)
//   Kind::Object  <-> VT_DISPATCH (or VT_UNKNOWN answering IDispatch); a null pointer is an
//                     Object variant holding an empty handle ("Nothing")
//   Kind::Array   <-> VT_ARRAY | VT_VARIANT with two dimensions; the SAFEARRAY's lower bounds are
//                     dropped (Excel uses 1), items are addressed from 0 here. A one-dimensional
//                     array becomes a single row.
// VT_BYREF values are dereferenced by the bridge; event arguments that Excel passes by reference
// (the cancel flags) are written back from the span the sink received.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gridmate/core/automation/dispatch_ref.h"

namespace gridmate {

inline constexpr bool Succeeded(HResult hr) {
    return hr >= 0;
}
inline constexpr bool Failed(HResult hr) {
    return hr < 0;
}

// Status codes used by the automation layer and its hosts. Values are those of the platform.
namespace hr {
inline constexpr HResult kOk = 0;
inline constexpr HResult kFalse = 1;
inline constexpr HResult kNotImplemented = static_cast<HResult>(0x80004001u);
inline constexpr HResult kNoInterface = static_cast<HResult>(0x80004002u);
inline constexpr HResult kPointer = static_cast<HResult>(0x80004003u);
inline constexpr HResult kFail = static_cast<HResult>(0x80004005u);
inline constexpr HResult kInvalidArg = static_cast<HResult>(0x80070057u);
inline constexpr HResult kMemberNotFound = static_cast<HResult>(0x80020003u);
inline constexpr HResult kParamNotFound = static_cast<HResult>(0x80020004u);
inline constexpr HResult kTypeMismatch = static_cast<HResult>(0x80020005u);
inline constexpr HResult kUnknownName = static_cast<HResult>(0x80020006u);
inline constexpr HResult kException = static_cast<HResult>(0x80020009u);
inline constexpr HResult kOverflow = static_cast<HResult>(0x8002000Au);
inline constexpr HResult kBadParamCount = static_cast<HResult>(0x8002000Eu);
// What Excel answers when a method of its object model fails ("error 1004").
inline constexpr HResult kExcelError = static_cast<HResult>(0x800A03ECu);
}  // namespace hr

class Variant;

// A two-dimensional array of variants, stored row by row.
struct VariantArray {
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::vector<Variant> items;  // rows * columns entries

    const Variant& At(std::int32_t row, std::int32_t column) const;  // 0-based
    Variant& At(std::int32_t row, std::int32_t column);
};

class Variant {
  public:
    enum class Kind { Empty, Null, Bool, Int, Double, Date, String, Error, Object, Array };

    Variant() = default;
    Variant(bool value) : kind_(Kind::Bool), bool_(value) {}
    Variant(std::int32_t value) : kind_(Kind::Int), int_(value) {}
    Variant(double value) : kind_(Kind::Double), double_(value) {}
    Variant(std::u16string value) : kind_(Kind::String), string_(std::move(value)) {}
    Variant(std::u16string_view value) : kind_(Kind::String), string_(value) {}
    Variant(const char16_t* value) : kind_(Kind::String), string_(value) {}
    Variant(DispatchRef object);
    // Avoids the surprising bool conversion of other pointers.
    Variant(const char*) = delete;

    static Variant Null();
    static Variant Date(double oleDate);
    static Variant Error(HResult scode);
    // The value that stands for an optional argument left out (VT_ERROR DISP_E_PARAMNOTFOUND).
    static Variant Missing() { return Error(hr::kParamNotFound); }
    static Variant Array(VariantArray array);

    Kind kind() const { return kind_; }
    bool IsEmpty() const { return kind_ == Kind::Empty; }
    bool IsNull() const { return kind_ == Kind::Null; }
    bool IsBool() const { return kind_ == Kind::Bool; }
    bool IsInt() const { return kind_ == Kind::Int; }
    bool IsDouble() const { return kind_ == Kind::Double; }
    bool IsDate() const { return kind_ == Kind::Date; }
    bool IsString() const { return kind_ == Kind::String; }
    bool IsError() const { return kind_ == Kind::Error; }
    bool IsMissing() const { return kind_ == Kind::Error && error_ == hr::kParamNotFound; }
    bool IsObject() const { return kind_ == Kind::Object; }
    bool IsArray() const { return kind_ == Kind::Array; }
    // Int or Double (not Date, not Bool).
    bool IsNumber() const { return kind_ == Kind::Int || kind_ == Kind::Double; }

    // Accessors give a neutral value when the kind differs; callers check the kind first.
    bool AsBool() const { return kind_ == Kind::Bool && bool_; }
    std::int32_t AsInt() const { return kind_ == Kind::Int ? int_ : 0; }
    // The number of an Int, Double or Date; 0 otherwise.
    double AsDouble() const;
    const std::u16string& AsString() const;
    HResult AsError() const { return kind_ == Kind::Error ? error_ : hr::kOk; }
    const DispatchRef& AsObject() const;
    const VariantArray& AsArray() const;

    // Numeric conversion as automation coercion does it for Bool, Int, Double and Date
    // (true is -1); false for every other kind.
    bool ToDouble(double& out) const;
    // As ToDouble, then rounded half to even and checked against the 32-bit range.
    bool ToInt(std::int32_t& out) const;

    friend bool operator==(const Variant& a, const Variant& b);

  private:
    Kind kind_ = Kind::Empty;
    bool bool_ = false;
    std::int32_t int_ = 0;
    double double_ = 0;  // Double and Date
    HResult error_ = 0;
    std::u16string string_;
    DispatchRef object_;
    std::shared_ptr<VariantArray> array_;
};

// The clock parts of an OLE date, taken from its fraction of a day (the date part is ignored;
// the fraction counts from midnight also for dates before 1899-12-30).
struct ClockTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
};
ClockTime ClockTimeOfOleDate(double oleDate);

// The calendar date of an OLE date; false outside years 100 to 9999.
struct CalendarDate {
    int year = 0;
    int month = 0;
    int day = 0;
};
bool CalendarDateOfOleDate(double oleDate, CalendarDate& out);

// Text helpers for the UTF-16 texts of the automation layer.
std::u16string AsciiToU16(std::string_view text);
std::string U16ToAscii(std::u16string_view text);  // non-ASCII units become '?'

}  // namespace gridmate
