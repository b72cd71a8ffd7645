// Conversions between gridmate::Variant and VARIANT.
//
// Conversions from VARIANT fold the types Excel may send into the nearest portable kind:
//   VT_I1, VT_I2, VT_I4, VT_INT, VT_UI1, VT_UI2            -> Int
//   VT_UI4, VT_UINT, VT_I8, VT_UI8                          -> Int inside the 32-bit range, else
//                                                              Double (exact up to 2^53)
//   VT_R4, VT_R8                                            -> Double
//   VT_CY (fixed point, 4 decimals), VT_DECIMAL              -> Double, the nearest one
//   VT_DISPATCH                                             -> Object, through the bridge
//   VT_UNKNOWN                                              -> Object when it answers IDispatch
//   SAFEARRAY of any of these, or of VARIANT, 1 or 2 dims   -> Array (1 dim: a single row)
//   VT_BYREF of any of these                                -> the value referred to
// Anything else (VT_RECORD, arrays of 3 dimensions, ...) is DISP_E_BADVARTYPE.
// Arrays go to Excel as VT_ARRAY | VT_VARIANT with lower bounds 1, as Excel itself returns them.
#pragma once

#include <oaidl.h>
#include <windows.h>

#include "gridmate/core/automation/variant.h"
#include "gridmate/core/automation/win/com_ptr.h"

namespace gridmate {

// Converts a portable value into out (cleared first). Objects that came from the bridge go back as
// their own IDispatch; other portable objects have no COM form and give DISP_E_TYPEMISMATCH.
// A malformed array (items not rows * columns) gives E_INVALIDARG. out is empty on failure.
HResult ToVariant(const Variant& in, win::UniqueVariant& out);

// Converts a VARIANT (read only, not cleared) into a portable value; see the table above.
// out is Empty on failure.
HResult FromVariant(const VARIANT& in, Variant& out);

// Stores value into the storage a by-reference VARIANT (VT_BYREF | type) points to, converted to
// that storage's type, releasing what the storage held before. The storage is left as it was when
// the value does not convert.
HResult WriteByReference(const VARIANT& reference, const Variant& value);

}  // namespace gridmate
