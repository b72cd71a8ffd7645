#include "gridmate/core/automation/variant.h"

#include <cmath>
#include <limits>

#include "gridmate/core/automation/dispatch_object.h"

namespace gridmate {

namespace {

// Namespace-scope empties that AsString, AsObject and AsArray return by reference for a variant of
// another kind, so the returned reference outlives the call.
const std::u16string kEmptyString;
const DispatchRef kEmptyObject;
const VariantArray kEmptyArray;

}  // namespace

// No bounds check: row must lie in [0, rows), column in [0, columns), and items must hold rows *
// columns entries. Storage is row-major, so in a 2 x 2 array At(1, 0) is items[2].
const Variant& VariantArray::At(std::int32_t row, std::int32_t column) const {
    return items[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                 static_cast<std::size_t>(column)];
}

Variant& VariantArray::At(std::int32_t row, std::int32_t column) {
    return items[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                 static_cast<std::size_t>(column)];
}

// Always an Object variant, even for an empty handle, which stands for Nothing.
Variant::Variant(DispatchRef object) : kind_(Kind::Object), object_(std::move(object)) {}

Variant Variant::Null() {
    Variant v;
    v.kind_ = Kind::Null;
    return v;
}

Variant Variant::Date(double oleDate) {
    Variant v;
    v.kind_ = Kind::Date;
    v.double_ = oleDate;
    return v;
}

Variant Variant::Error(HResult scode) {
    Variant v;
    v.kind_ = Kind::Error;
    v.error_ = scode;
    return v;
}

Variant Variant::Array(VariantArray array) {
    Variant v;
    v.kind_ = Kind::Array;
    v.array_ = std::make_shared<VariantArray>(std::move(array));
    return v;
}

double Variant::AsDouble() const {
    double d = 0;
    return (kind_ == Kind::Int || kind_ == Kind::Double || kind_ == Kind::Date) && ToDouble(d) ? d
                                                                                               : 0;
}

const std::u16string& Variant::AsString() const {
    return kind_ == Kind::String ? string_ : kEmptyString;
}

const DispatchRef& Variant::AsObject() const {
    return kind_ == Kind::Object ? object_ : kEmptyObject;
}

const VariantArray& Variant::AsArray() const {
    // Copies of a variant share one VariantArray through array_; for any kind but Array the shared
    // empty array comes back.
    return kind_ == Kind::Array && array_ ? *array_ : kEmptyArray;
}

bool Variant::ToDouble(double& out) const {
    switch (kind_) {
        case Kind::Bool:
            // Automation's VARIANT_TRUE is -1, so true converts to -1.0.
            out = bool_ ? -1.0 : 0.0;
            return true;
        case Kind::Int:
            out = int_;
            return true;
        case Kind::Double:
        case Kind::Date:
            out = double_;
            return true;
        default:
            return false;
    }
}

bool Variant::ToInt(std::int32_t& out) const {
    double d = 0;
    // NaN and infinities are rejected before rounding, as casting them to an integer would be
    // undefined.
    if (!ToDouble(d) || !std::isfinite(d)) {
        return false;
    }
    const double rounded = std::nearbyint(d);  // default rounding is half to even
    // The range check runs on the rounded value, so 2147483647.4 passes as 2147483647 while 3e10
    // fails and leaves out untouched.
    if (rounded < std::numeric_limits<std::int32_t>::min() ||
        rounded > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    out = static_cast<std::int32_t>(rounded);
    return true;
}

bool operator==(const Variant& a, const Variant& b) {
    if (a.kind_ != b.kind_) {
        return false;
    }
    switch (a.kind_) {
        case Variant::Kind::Empty:
        case Variant::Kind::Null:
            return true;
        case Variant::Kind::Bool:
            return a.bool_ == b.bool_;
        case Variant::Kind::Int:
            return a.int_ == b.int_;
        case Variant::Kind::Double:
        case Variant::Kind::Date:
            // Plain double comparison: NaN never equals itself, and 0.0 equals -0.0.
            return a.double_ == b.double_;
        case Variant::Kind::String:
            return a.string_ == b.string_;
        case Variant::Kind::Error:
            return a.error_ == b.error_;
        case Variant::Kind::Object:
            return a.object_.SameObject(b.object_);
        case Variant::Kind::Array: {
            const VariantArray& x = a.AsArray();
            const VariantArray& y = b.AsArray();
            // Arrays compare by shape and then item by item through this operator, so nested
            // arrays are compared recursively.
            return x.rows == y.rows && x.columns == y.columns && x.items == y.items;
        }
    }
    return false;
}

ClockTime ClockTimeOfOleDate(double oleDate) {
    ClockTime t;
    if (!std::isfinite(oleDate)) {
        return t;
    }
    // Round to the second first, so 0.999999 shows as the next day's 00:00:00, not 23:59:60.
    double fraction = std::fabs(oleDate - std::trunc(oleDate));
    // Example: -1.25 has fraction 0.25, which is 21600 seconds and gives 06:00:00.
    long long seconds = std::llround(fraction * 86400.0);
    // The fraction is below 1, so only exactly 86400 can reach here; the date part is not
    // advanced, since only clock parts are returned.
    if (seconds >= 86400) {
        seconds = 0;
    }
    t.hour = static_cast<int>(seconds / 3600);
    t.minute = static_cast<int>(seconds / 60 % 60);
    t.second = static_cast<int>(seconds % 60);
    return t;
}

bool CalendarDateOfOleDate(double oleDate, CalendarDate& out) {
    // OLE dates run from 100-01-01 (-657434) to 9999-12-31 (2958465).
    if (!std::isfinite(oleDate) || oleDate < -657434.0 || oleDate >= 2958466.0) {
        return false;
    }
    // Days since 1899-12-30; the date part truncates toward zero for negative dates.
    const long long days = static_cast<long long>(std::trunc(oleDate));
    // Civil-from-days (proleptic Gregorian), with 1970-01-01 as day 0.
    long long z = days - 25569 + 719468;
    // Floor division by the 146097 days of a 400-year Gregorian cycle. doe is the day within that
    // cycle, yoe the year within it, and doy the day of a year that starts on March 1, so February
    // and its leap day fall last.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the next civil year, because the computed year runs from
    // March.
    const long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    out.year = static_cast<int>(y);
    out.month = static_cast<int>(m);
    out.day = static_cast<int>(d);
    return true;
}

std::u16string AsciiToU16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    // The unsigned char cast keeps bytes 0x80 to 0xFF as U+0080 to U+00FF instead of
    // sign-extending them.
    for (char c : text) {
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string U16ToAscii(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        // Each code unit is handled on its own, so a surrogate pair becomes two '?'.
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
}

}  // namespace gridmate
