/*
 * Converts values in both directions between COM VARIANTs and the add-in's Variant. Reading goes
 * from FromVariant to ReadVariant, which strips VT_BYREF and VT_ARRAY and hands the raw storage to
 * ReadValue or ReadArray. These recurse back through ReadVariant for VARIANT cells, each level
 * adding one to a depth capped at kMaxDepth. Writing goes from ToVariant to WriteVariant, which
 * fills an empty VARIANT and turns every array into a two-dimensional SAFEARRAY of VARIANT.
 * WriteByReference stores a Variant into the target of a VT_BYREF VARIANT, and the public entry
 * points turn any exception into E_OUTOFMEMORY.
 */
#include "gridmate/core/automation/win/variant_conversion.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "gridmate/core/automation/win/dispatch_bridge.h"

namespace gridmate {
namespace {

using win::ComPtr;
using win::UniqueSafeArray;
using win::UniqueVariant;

// Bounds the nesting of references and arrays, so a malformed VARIANT cannot exhaust the stack.
constexpr int kMaxDepth = 32;

// Copies the bytes out instead of dereferencing, so a SAFEARRAY cell or byref target needs no
// alignment and breaks no aliasing rule.
template <typename T>
T Load(const void* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Bytes one value of type vt takes in a SAFEARRAY or behind a VT_BYREF pointer; 0 for types
// without a portable image.
std::size_t ValueSize(VARTYPE vt) {
    // Must agree with ReadValue. ReadArray refuses any cell type that gives 0 here, and
    // WriteByReference copies exactly this many bytes into a target.
    switch (vt) {
        case VT_I1:
        case VT_UI1:
            return 1;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            return 2;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
        case VT_ERROR:
            return 4;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_CY:
        case VT_DATE:
            return 8;
        case VT_BSTR:
            return sizeof(BSTR);
        case VT_DISPATCH:
        case VT_UNKNOWN:
            return sizeof(IUnknown*);
        case VT_DECIMAL:
            return sizeof(DECIMAL);
        case VT_VARIANT:
            return sizeof(VARIANT);
        default:
            return 0;
    }
}

// Where a VARIANT keeps its value: DECIMAL overlays the whole VARIANT, the rest share the union.
const void* ValueAddress(const VARIANT& v) {
    return v.vt == VT_DECIMAL ? static_cast<const void*>(&v.decVal)
                              : static_cast<const void*>(&v.llVal);
}

// A signed 64-bit value stays Int when it fits in 32 bits and becomes Double otherwise: -5 stays
// Int, while 3000000000 becomes Double. Past 2^53 the Double is no longer exact.
Variant FromWide(long long value) {
    if (value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max()) {
        return Variant(static_cast<std::int32_t>(value));
    }
    return Variant(static_cast<double>(value));
}

// Only values up to 2147483647 stay Int, because Int is signed 32-bit; 4294967295 from a VT_UI4
// becomes a Double.
Variant FromWideUnsigned(unsigned long long value) {
    if (value <= static_cast<unsigned long long>(std::numeric_limits<std::int32_t>::max())) {
        return Variant(static_cast<std::int32_t>(value));
    }
    return Variant(static_cast<double>(value));
}

// A null dispatch gives an empty DispatchRef and S_OK. An empty result for a non-null pointer
// counts as a failed allocation.
HResult FromDispatch(IDispatch* dispatch, Variant& out) {
    DispatchRef ref = WrapDispatch(dispatch);
    if (dispatch != nullptr && !ref) {
        return E_OUTOFMEMORY;
    }
    out = Variant(std::move(ref));
    return S_OK;
}

// Only objects that answer QueryInterface for IDispatch can be kept; anything else is
// DISP_E_TYPEMISMATCH. A null pointer becomes an empty object.
HResult FromUnknown(IUnknown* unknown, Variant& out) {
    if (unknown == nullptr) {
        out = Variant(DispatchRef());
        return S_OK;
    }
    ComPtr<IDispatch> dispatch;
    if (FAILED(
            unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.Receive()))) ||
        !dispatch) {
        return DISP_E_TYPEMISMATCH;
    }
    return FromDispatch(dispatch.Get(), out);
}

// Keeps a SAFEARRAY's data locked while it is read or filled.
class ArrayData {
  public:
    // array_ is set only when access succeeded. The destructor therefore unlocks only what was
    // locked, and ok() tells whether bytes() may be used.
    explicit ArrayData(SAFEARRAY* array) {
        if (SUCCEEDED(SafeArrayAccessData(array, &data_))) {
            array_ = array;
        }
    }
    ~ArrayData() {
        if (array_ != nullptr) {
            SafeArrayUnaccessData(array_);
        }
    }
    ArrayData(const ArrayData&) = delete;
    ArrayData& operator=(const ArrayData&) = delete;

    bool ok() const { return array_ != nullptr; }
    std::byte* bytes() const { return static_cast<std::byte*>(data_); }

  private:
    SAFEARRAY* array_ = nullptr;
    void* data_ = nullptr;
};

HResult ReadVariant(const VARIANT& in, int depth, Variant& out);

// Reads one value of type vt stored at data (a SAFEARRAY cell or the target of a VT_BYREF).
HResult ReadValue(VARTYPE vt, const void* data, int depth, Variant& out) {
    // Integer types narrower than 32 bits, signed or not, fit Int exactly. Only unsigned 32-bit
    // values and 64-bit values go through the range checks.
    switch (vt) {
        case VT_BOOL:
            out = Variant(Load<VARIANT_BOOL>(data) != VARIANT_FALSE);
            return S_OK;
        case VT_I1:
            out = Variant(static_cast<std::int32_t>(Load<signed char>(data)));
            return S_OK;
        case VT_UI1:
            out = Variant(static_cast<std::int32_t>(Load<unsigned char>(data)));
            return S_OK;
        case VT_I2:
            out = Variant(static_cast<std::int32_t>(Load<SHORT>(data)));
            return S_OK;
        case VT_UI2:
            out = Variant(static_cast<std::int32_t>(Load<USHORT>(data)));
            return S_OK;
        case VT_I4:
        case VT_INT:
            out = Variant(static_cast<std::int32_t>(Load<LONG>(data)));
            return S_OK;
        case VT_UI4:
        case VT_UINT:
            out = FromWideUnsigned(Load<ULONG>(data));
            return S_OK;
        case VT_I8:
            out = FromWide(Load<LONGLONG>(data));
            return S_OK;
        case VT_UI8:
            out = FromWideUnsigned(Load<ULONGLONG>(data));
            return S_OK;
        case VT_R4:
            out = Variant(static_cast<double>(Load<float>(data)));
            return S_OK;
        case VT_R8:
            out = Variant(Load<double>(data));
            return S_OK;
        case VT_CY: {
            double value = 0;
            const HRESULT hr = VarR8FromCy(Load<CY>(data), &value);
            if (FAILED(hr)) {
                return hr;
            }
            out = Variant(value);
            return S_OK;
        }
        case VT_DECIMAL: {
            DECIMAL decimal = Load<DECIMAL>(data);
            double value = 0;
            const HRESULT hr = VarR8FromDec(&decimal, &value);
            if (FAILED(hr)) {
                return hr;
            }
            out = Variant(value);
            return S_OK;
        }
        case VT_DATE:
            out = Variant::Date(Load<DATE>(data));
            return S_OK;
        case VT_BSTR: {
            const BSTR text = Load<BSTR>(data);
            // SysStringLen keeps embedded NULs; a null BSTR has length 0.
            out = text != nullptr ? Variant(std::u16string(text, text + SysStringLen(text)))
                                  : Variant(std::u16string());
            return S_OK;
        }
        case VT_ERROR:
            out = Variant::Error(static_cast<HResult>(Load<SCODE>(data)));
            return S_OK;
        case VT_DISPATCH:
            return FromDispatch(Load<IDispatch*>(data), out);
        case VT_UNKNOWN:
            return FromUnknown(Load<IUnknown*>(data), out);
        case VT_VARIANT:
            // Here data points at a whole VARIANT (an array cell or a VT_BYREF|VT_VARIANT target),
            // so reading it counts as one more level.
            return ReadVariant(*static_cast<const VARIANT*>(data), depth + 1, out);
        default:
            return DISP_E_BADVARTYPE;
    }
}

// Counts the elements along one 1-based dimension. The count is worked in 64 bits so that upper -
// lower + 1 cannot overflow: bounds 1..0 give 0 elements, and an extent below zero or above
// INT32_MAX is refused.
HResult ArrayExtent(SAFEARRAY* array, UINT dimension, std::int32_t& count) {
    LONG lower = 0;
    LONG upper = 0;
    HRESULT hr = SafeArrayGetLBound(array, dimension, &lower);
    if (SUCCEEDED(hr)) {
        hr = SafeArrayGetUBound(array, dimension, &upper);
    }
    if (FAILED(hr)) {
        return hr;
    }
    const long long extent = static_cast<long long>(upper) - lower + 1;
    if (extent < 0 || extent > std::numeric_limits<std::int32_t>::max()) {
        return DISP_E_BADVARTYPE;
    }
    count = static_cast<std::int32_t>(extent);
    return S_OK;
}

// A SAFEARRAY of one or two dimensions with cells of type vt. Lower bounds are dropped. Cells lie
// in column-major order: the first dimension (the row) varies fastest.
HResult ReadArray(SAFEARRAY* array, VARTYPE vt, int depth, Variant& out) {
    VariantArray result;
    if (array == nullptr) {
        out = Variant::Array(std::move(result));
        return S_OK;
    }
    const UINT dimensions = SafeArrayGetDim(array);
    const std::size_t size = ValueSize(vt);
    // Cells are addressed by the size of vt, so cbElements must match it exactly. A mismatch, an
    // unknown cell type or more than two dimensions is refused, and a zero-dimension array reads
    // as empty.
    if (dimensions > 2 || size == 0 || array->cbElements != size) {
        return DISP_E_BADVARTYPE;
    }
    if (dimensions == 0) {
        out = Variant::Array(std::move(result));
        return S_OK;
    }
    HRESULT hr = S_OK;
    if (dimensions == 1) {
        result.rows = 1;
        hr = ArrayExtent(array, 1, result.columns);
    } else {
        hr = ArrayExtent(array, 1, result.rows);
        if (SUCCEEDED(hr)) {
            hr = ArrayExtent(array, 2, result.columns);
        }
    }
    if (FAILED(hr)) {
        return hr;
    }
    const std::size_t rows = static_cast<std::size_t>(result.rows);
    const std::size_t columns = static_cast<std::size_t>(result.columns);
    result.items.resize(rows * columns);
    // An array with no cells is never locked.
    if (!result.items.empty()) {
        ArrayData data(array);
        if (!data.ok()) {
            return E_UNEXPECTED;
        }
        for (std::size_t c = 0; c < columns; ++c) {
            for (std::size_t r = 0; r < rows; ++r) {
                // The SAFEARRAY is column-major but items is row-major. With 2 rows and 3 columns,
                // the cell at row 1, column 0 lies at byte offset 1 * size and lands in items[3].
                hr = ReadValue(vt, data.bytes() + (c * rows + r) * size, depth + 1,
                               result.items[r * columns + c]);
                if (FAILED(hr)) {
                    return hr;
                }
            }
        }
    }
    out = Variant::Array(std::move(result));
    return S_OK;
}

HResult ReadVariant(const VARIANT& in, int depth, Variant& out) {
    // depth counts each array, reference and nested VARIANT passed through. Beyond kMaxDepth the
    // input is refused instead of being recursed into.
    if (depth > kMaxDepth) {
        return DISP_E_BADVARTYPE;
    }
    const VARTYPE vt = in.vt;
    // byref points at storage of the target type. For a by-reference array that storage holds a
    // SAFEARRAY pointer, which is loaded first.
    if ((vt & VT_BYREF) != 0) {
        if (in.byref == nullptr) {
            return E_POINTER;
        }
        const VARTYPE target = static_cast<VARTYPE>(vt & ~VT_BYREF);
        if ((target & VT_ARRAY) != 0) {
            return ReadArray(Load<SAFEARRAY*>(in.byref), static_cast<VARTYPE>(target & VT_TYPEMASK),
                             depth + 1, out);
        }
        return ReadValue(target, in.byref, depth + 1, out);
    }
    if ((vt & VT_ARRAY) != 0) {
        return ReadArray(in.parray, static_cast<VARTYPE>(vt & VT_TYPEMASK), depth + 1, out);
    }
    switch (vt) {
        case VT_EMPTY:
            out = Variant();
            return S_OK;
        case VT_NULL:
            out = Variant::Null();
            return S_OK;
        case VT_VARIANT:  // only meaningful by reference or as an array cell
            return DISP_E_BADVARTYPE;
        default:
            return ReadValue(vt, ValueAddress(in), depth, out);
    }
}

HResult MakeBstr(std::u16string_view text, BSTR& out) {
    // Refuses lengths whose byte count plus a terminator would not fit in a UINT.
    // SysAllocStringLen with nullptr leaves the characters unset, so all of them are copied in
    // next.
    if (text.size() > std::numeric_limits<UINT>::max() / sizeof(OLECHAR) - 1) {
        return E_OUTOFMEMORY;
    }
    BSTR b = SysAllocStringLen(nullptr, static_cast<UINT>(text.size()));
    if (b == nullptr) {
        return E_OUTOFMEMORY;
    }
    std::copy(text.begin(), text.end(), b);
    out = b;
    return S_OK;
}

// v must start as VT_EMPTY: the Empty case writes nothing, and no case clears what v held before.
// Each case sets vt only once nothing more can fail, so a failure leaves v's type unchanged.
HResult WriteVariant(const Variant& in, VARIANT& v) {
    switch (in.kind()) {
        case Variant::Kind::Empty:
            return S_OK;
        case Variant::Kind::Null:
            v.vt = VT_NULL;
            return S_OK;
        case Variant::Kind::Bool:
            v.vt = VT_BOOL;
            v.boolVal = in.AsBool() ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        case Variant::Kind::Int:
            v.vt = VT_I4;
            v.lVal = in.AsInt();
            return S_OK;
        case Variant::Kind::Double:
            v.vt = VT_R8;
            v.dblVal = in.AsDouble();
            return S_OK;
        case Variant::Kind::Date:
            v.vt = VT_DATE;
            v.date = in.AsDouble();
            return S_OK;
        case Variant::Kind::String: {
            BSTR text = nullptr;
            const HRESULT hr = MakeBstr(in.AsString(), text);
            if (SUCCEEDED(hr)) {
                v.vt = VT_BSTR;
                v.bstrVal = text;
            }
            return hr;
        }
        case Variant::Kind::Error:
            v.vt = VT_ERROR;
            v.scode = in.AsError();
            return S_OK;
        case Variant::Kind::Object: {
            // An empty object is written as VT_DISPATCH with a null pointer. A non-empty object
            // that UnwrapDispatch cannot turn into an IDispatch is a type mismatch.
            const DispatchRef& object = in.AsObject();
            IDispatch* dispatch = nullptr;
            if (object) {
                dispatch = UnwrapDispatch(object);
                if (dispatch == nullptr) {
                    return DISP_E_TYPEMISMATCH;
                }
            }
            v.vt = VT_DISPATCH;
            v.pdispVal = dispatch;
            return S_OK;
        }
        case Variant::Kind::Array: {
            const VariantArray& array = in.AsArray();
            // Negative sizes, or a size that does not match items, are refused, since At below
            // would otherwise reach outside items.
            if (array.rows < 0 || array.columns < 0 ||
                array.items.size() != static_cast<std::size_t>(array.rows) *
                                          static_cast<std::size_t>(array.columns)) {
                return E_INVALIDARG;
            }
            // Lower bounds 1, as Excel's own arrays have them.
            SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(array.rows), 1},
                                        {static_cast<ULONG>(array.columns), 1}};
            // The array is always two-dimensional, rows then columns, even for a single row. With
            // 0 rows it has no cells and is handed out unfilled.
            UniqueSafeArray result(SafeArrayCreate(VT_VARIANT, 2, bounds));
            if (!result.Get()) {
                return E_OUTOFMEMORY;
            }
            if (!array.items.empty()) {
                ArrayData data(result.Get());
                if (!data.ok()) {
                    return E_UNEXPECTED;
                }
                // The cells start as VT_EMPTY, so they are filled without clearing.
                VARIANT* cells = reinterpret_cast<VARIANT*>(data.bytes());
                const std::size_t rows = static_cast<std::size_t>(array.rows);
                for (std::int32_t c = 0; c < array.columns; ++c) {
                    for (std::int32_t r = 0; r < array.rows; ++r) {
                        const std::size_t cell =
                            static_cast<std::size_t>(c) * rows + static_cast<std::size_t>(r);
                        const HRESULT hr = WriteVariant(array.At(r, c), cells[cell]);
                        // On this early return the partly filled array is still held by result;
                        // Detach hands the array to v only after every cell is written.
                        if (FAILED(hr)) {
                            return hr;
                        }
                    }
                }
            }
            v.vt = VT_ARRAY | VT_VARIANT;
            v.parray = result.Detach();
            return S_OK;
        }
    }
    return DISP_E_BADVARTYPE;
}

}  // namespace

// ToVariant first turns value into a VARIANT, which is then placed by target type. A VARIANT
// target is cleared and replaced. An array target accepts only a VARIANT array and has its old
// array destroyed. Any other target gets the value converted by VariantChangeType, has its old
// string or interface freed, and receives the new value's bytes.
HResult WriteByReference(const VARIANT& reference, const Variant& value) {
    if (reference.byref == nullptr) {
        return E_POINTER;
    }
    UniqueVariant converted;
    HRESULT hr = ToVariant(value, converted);
    if (FAILED(hr)) {
        return hr;
    }
    const VARTYPE target = static_cast<VARTYPE>(reference.vt & ~VT_BYREF);
    if (target == VT_VARIANT) {
        VARIANT* cell = static_cast<VARIANT*>(reference.byref);
        VariantClear(cell);
        converted.MoveTo(*cell);
        return S_OK;
    }
    if ((target & VT_ARRAY) != 0) {
        if (target != (VT_ARRAY | VT_VARIANT) || converted.Get().vt != (VT_ARRAY | VT_VARIANT)) {
            return DISP_E_TYPEMISMATCH;
        }
        SAFEARRAY** cell = static_cast<SAFEARRAY**>(reference.byref);
        if (*cell != nullptr) {
            SafeArrayDestroy(*cell);
        }
        VARIANT raw;
        converted.MoveTo(raw);
        *cell = raw.parray;
        return S_OK;
    }
    const std::size_t size = ValueSize(target);
    if (size == 0) {
        return DISP_E_BADVARTYPE;
    }
    UniqueVariant typed;
    // The conversion happens before the old value is freed, so a failed conversion leaves the
    // target untouched.
    hr = VariantChangeType(typed.Mutable(), converted.Mutable(), 0, target);
    if (FAILED(hr)) {
        return hr;
    }
    if (target == VT_BSTR) {
        SysFreeString(Load<BSTR>(reference.byref));
    } else if (target == VT_DISPATCH || target == VT_UNKNOWN) {
        if (IUnknown* old = Load<IUnknown*>(reference.byref)) {
            old->Release();
        }
    }
    // The storage takes over what the converted value owned.
    VARIANT raw;
    typed.MoveTo(raw);
    // Only size bytes are copied; for example, a VT_BYREF|VT_I2 target receives 2 bytes.
    std::memcpy(reference.byref, ValueAddress(raw), size);
    return S_OK;
}

// out is reset first so that WriteVariant starts from a VT_EMPTY VARIANT. On any failure out is
// reset again, so no partial value is returned.
HResult ToVariant(const Variant& in, win::UniqueVariant& out) {
    out.Reset();
    HRESULT hr = E_OUTOFMEMORY;
    try {
        hr = WriteVariant(in, *out.Mutable());
    } catch (...) {
        hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
        out.Reset();
    }
    return hr;
}

// The value is built in a local and moved into out only on success. On failure or exception out
// becomes an empty Variant, never part of a result.
HResult FromVariant(const VARIANT& in, Variant& out) {
    HRESULT hr = E_OUTOFMEMORY;
    try {
        Variant value;
        hr = ReadVariant(in, 0, value);
        out = SUCCEEDED(hr) ? std::move(value) : Variant();
    } catch (...) {
        out = Variant();
        hr = E_OUTOFMEMORY;
    }
    return hr;
}

}  // namespace gridmate
