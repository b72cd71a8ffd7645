/*
 * Implements the small COM objects the simulated host passes to an add-in: a ribbon that records
 * each redraw or tab request it receives, a control that reports its id, context and tag, and an
 * add-in object with no members. OfficeObject supplies the shared IDispatch name lookup, mapping a
 * name to a DISPID through a fixed table that each class passes to its constructor. Each class's
 * Invoke checks the call kind and argument count, then forwards to the matching vtable method.
 * RibbonUi's late-bound calls convert their arguments to BSTRs first, so a caller may pass numbers
 * or any other VARIANT that has a string form.
 */
#include "xlsim/win/office_objects.h"

#include <cwchar>
#include <new>
#include <utility>

namespace xlsim::host {

namespace {

using gridmate::win::ComPtr;
using gridmate::win::UniqueVariant;

// DISPIDs that RibbonUi::Invoke switches on; ids 1 to 6 must stay in step with its range check and
// its argument-count rule.
constexpr MemberName kRibbonUiMembers[] = {
    {L"Invalidate", 1},  {L"InvalidateControl", 2}, {L"InvalidateControlMso", 3},
    {L"ActivateTab", 4}, {L"ActivateTabMso", 5},    {L"ActivateTabQ", 6},
};
// Property DISPIDs that RibbonControl::Invoke answers: 1 is Id, 2 is Context and 3 is Tag.
constexpr MemberName kRibbonControlMembers[] = {{L"Id", 1}, {L"Context", 2}, {L"Tag", 3}};

// The positional arguments of a late-bound call as strings, first argument first.
HRESULT StringArguments(DISPPARAMS* params, UINT expected, std::vector<UniqueVariant>& out,
                        UINT* argError) {
    // A null DISPPARAMS counts as a call with no arguments, so it passes only when expected is
    // zero, and rgvarg is then never read.
    const UINT count = params != nullptr ? params->cArgs : 0;
    // Named arguments are refused because no member here takes any.
    if (params != nullptr && params->cNamedArgs != 0) {
        return DISP_E_NONAMEDARGS;
    }
    if (count != expected) {
        return DISP_E_BADPARAMCOUNT;
    }
    out.clear();
    out.resize(count);
    for (UINT i = 0; i < count; ++i) {
        // IDispatch stores arguments right to left, so the first argument sits in the last slot:
        // for ActivateTabQ(L"T", L"ns") cArgs is 2, and rgvarg[1] holds L"T", which becomes
        // out[0].
        const UINT slot = count - 1 - i;
        // Each argument is coerced into a BSTR held by out, and the caller's VARIANTs are left as
        // they are; a type with no string form fails here.
        const HRESULT hr = VariantChangeType(out[i].Mutable(), &params->rgvarg[slot], 0, VT_BSTR);
        if (FAILED(hr)) {
            // argError reports the rgvarg index, as IDispatch defines it, not the position in out.
            if (argError != nullptr) {
                *argError = slot;
            }
            return DISP_E_TYPEMISMATCH;
        }
    }
    return S_OK;
}

// The explicit length keeps embedded null characters, and an empty text still yields a zero-length
// BSTR.
HRESULT CopyString(const std::wstring& text, BSTR* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

// ---- OfficeObject ---------------------------------------------------------------------------

template <typename Interface>
IUnknown* OfficeObject<Interface>::FindInterface(REFIID iid) {
    // The interface's own IID is answered with the object itself; every other IID, IUnknown
    // included, is left to the base class lookup.
    if (IsEqualIID(iid, iid_)) {
        return static_cast<Interface*>(this);
    }
    return gridmate::win::ComObject<gridmate::win::Implements<Interface>>::FindInterface(iid);
}

template <typename Interface>
HRESULT STDMETHODCALLTYPE OfficeObject<Interface>::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = 0;
    return S_OK;
}

template <typename Interface>
HRESULT STDMETHODCALLTYPE OfficeObject<Interface>::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    // No type information is offered, matching the zero from GetTypeInfoCount; the out pointer is
    // still set to null.
    if (info != nullptr) {
        *info = nullptr;
    }
    return E_NOTIMPL;
}

template <typename Interface>
HRESULT STDMETHODCALLTYPE OfficeObject<Interface>::GetIDsOfNames(REFIID iid, LPOLESTR* names,
                                                                 UINT count, LCID, DISPID* ids) {
    if (!IsEqualIID(iid, IID_NULL)) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    if (names == nullptr || ids == nullptr || count == 0) {
        return E_INVALIDARG;
    }
    // All ids start as DISPID_UNKNOWN so that entries the loop does not set read as unknown.
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
    }
    for (const MemberName& member : members_) {
        // Names match regardless of case. Only names[0], the member, is resolved; further names
        // would be argument names, which these members do not accept, so the member id is still
        // returned but with DISP_E_UNKNOWNNAME.
        if (names[0] != nullptr && _wcsicmp(names[0], member.name) == 0) {
            ids[0] = member.id;
            return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
        }
    }
    return DISP_E_UNKNOWNNAME;
}

// The member templates are defined only in this file, so every interface the classes below use is
// instantiated here.
template class OfficeObject<office::IRibbonUI>;
template class OfficeObject<office::IRibbonControl>;
template class OfficeObject<IDispatch>;

// ---- RibbonUi -------------------------------------------------------------------------------

RibbonUi::RibbonUi() : OfficeObject(office::kIidRibbonUi, kRibbonUiMembers) {}

ComPtr<RibbonUi> RibbonUi::Create() {
    // new (std::nothrow) yields null instead of throwing when memory runs out, so callers must
    // check the result.
    return ComPtr<RibbonUi>(new (std::nothrow) RibbonUi());
}

HRESULT STDMETHODCALLTYPE RibbonUi::Invoke(DISPID id, REFIID iid, LCID, WORD flags,
                                           DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                           UINT* argError) {
    if (!IsEqualIID(iid, IID_NULL)) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    if (result != nullptr) {
        VariantInit(result);
    }
    // Every member is a method, so property gets and puts are refused.
    if ((flags & DISPATCH_METHOD) == 0) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (id < 1 || id > 6) {
        return DISP_E_MEMBERNOTFOUND;
    }
    // Invalidate takes no argument, ActivateTabQ takes two and the others take one; a wrong count
    // returns DISP_E_BADPARAMCOUNT before anything is recorded.
    const UINT expected = id == 1 ? 0 : id == 6 ? 2 : 1;
    std::vector<UniqueVariant> args;
    if (const HRESULT hr = StringArguments(params, expected, args, argError); FAILED(hr)) {
        return hr;
    }
    // args holds exactly the expected number of entries here, so the indexes below are in range.
    switch (id) {
        case 1:
            return Invalidate();
        case 2:
            return InvalidateControl(args[0].Get().bstrVal);
        case 3:
            return InvalidateControlMso(args[0].Get().bstrVal);
        case 4:
            return ActivateTab(args[0].Get().bstrVal);
        case 5:
            return ActivateTabMso(args[0].Get().bstrVal);
        default:
            return ActivateTabQ(args[0].Get().bstrVal, args[1].Get().bstrVal);
    }
}

// Builds the entry as the method name, followed by a space and the argument when one is given:
// L"InvalidateControl" with L"B1" becomes L"InvalidateControl B1". A non-null empty BSTR still
// adds the space.
HRESULT RibbonUi::Record(const wchar_t* method, BSTR argument) {
    try {
        std::wstring call = method;
        if (argument != nullptr) {
            call += L' ';
            call.append(argument, SysStringLen(argument));
        }
        calls_.push_back(std::move(call));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE RibbonUi::Invalidate() {
    const HRESULT hr = Record(L"Invalidate", nullptr);
    // The listener runs only after the call is recorded, and it receives an empty id, which stands
    // for the whole ribbon.
    if (SUCCEEDED(hr) && invalidated_) {
        invalidated_(std::wstring());
    }
    return hr;
}
HRESULT STDMETHODCALLTYPE RibbonUi::InvalidateControl(BSTR controlId) {
    const HRESULT hr = Record(L"InvalidateControl", controlId);
    // A null or empty control id is recorded but not passed on, since the listener would read an
    // empty id as a whole-ribbon invalidate.
    if (SUCCEEDED(hr) && invalidated_ && controlId != nullptr && SysStringLen(controlId) != 0) {
        invalidated_(std::wstring(controlId, SysStringLen(controlId)));
    }
    return hr;
}
HRESULT STDMETHODCALLTYPE RibbonUi::InvalidateControlMso(BSTR controlId) {
    // The Mso and tab calls are only recorded; none of them reaches the listener.
    return Record(L"InvalidateControlMso", controlId);
}
HRESULT STDMETHODCALLTYPE RibbonUi::ActivateTab(BSTR controlId) {
    return Record(L"ActivateTab", controlId);
}
HRESULT STDMETHODCALLTYPE RibbonUi::ActivateTabMso(BSTR controlId) {
    return Record(L"ActivateTabMso", controlId);
}
HRESULT STDMETHODCALLTYPE RibbonUi::ActivateTabQ(BSTR controlId, BSTR) {
    // Only the first argument is recorded; the namespace is ignored.
    return Record(L"ActivateTabQ", controlId);
}

// ---- RibbonControl --------------------------------------------------------------------------

RibbonControl::RibbonControl(std::wstring id, ComPtr<IDispatch> context, std::wstring tag)
    : OfficeObject(office::kIidRibbonControl, kRibbonControlMembers),
      id_(std::move(id)),
      context_(std::move(context)),
      tag_(std::move(tag)) {}

ComPtr<RibbonControl> RibbonControl::Create(std::wstring id, ComPtr<IDispatch> context,
                                            std::wstring tag) {
    return ComPtr<RibbonControl>(
        new (std::nothrow) RibbonControl(std::move(id), std::move(context), std::move(tag)));
}

HRESULT STDMETHODCALLTYPE RibbonControl::Invoke(DISPID id, REFIID iid, LCID, WORD flags,
                                                DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                                UINT*) {
    if (!IsEqualIID(iid, IID_NULL)) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    if (result != nullptr) {
        VariantInit(result);
    }
    // Id, Context and Tag are read-only properties, so only a property get of ids 1 to 3 is
    // answered.
    if ((flags & DISPATCH_PROPERTYGET) == 0 || id < 1 || id > 3) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (params != nullptr && params->cArgs != 0) {
        return DISP_E_BADPARAMCOUNT;
    }
    // A property get needs somewhere to put the value.
    if (result == nullptr) {
        return E_INVALIDARG;
    }
    // The VARIANT takes ownership of the AddRef'd pointer that get_Context returns, so clearing
    // the result releases it.
    if (id == 2) {
        V_VT(result) = VT_DISPATCH;
        return get_Context(&V_DISPATCH(result));
    }
    V_VT(result) = VT_BSTR;
    return id == 1 ? get_Id(&V_BSTR(result)) : get_Tag(&V_BSTR(result));
}

HRESULT STDMETHODCALLTYPE RibbonControl::get_Id(BSTR* id) {
    return CopyString(id_, id);
}

HRESULT STDMETHODCALLTYPE RibbonControl::get_Context(IDispatch** context) {
    if (context == nullptr) {
        return E_POINTER;
    }
    *context = context_.Get();
    if (*context != nullptr) {
        (*context)->AddRef();
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE RibbonControl::get_Tag(BSTR* tag) {
    return CopyString(tag_, tag);
}

// ---- ComAddIn -------------------------------------------------------------------------------

ComAddIn::ComAddIn() : OfficeObject(office::kIidComAddIn, {}) {}

ComPtr<ComAddIn> ComAddIn::Create() {
    return ComPtr<ComAddIn>(new (std::nothrow) ComAddIn());
}

HRESULT STDMETHODCALLTYPE ComAddIn::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result,
                                           EXCEPINFO*, UINT*) {
    // The add-in's object has no members, so every late-bound call fails once the result is
    // emptied; its GetIDsOfNames also finds no name, because its member table is empty.
    if (result != nullptr) {
        VariantInit(result);
    }
    return DISP_E_MEMBERNOTFOUND;
}

}  // namespace xlsim::host
