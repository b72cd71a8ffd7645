/*
 * Tests the conversions between portable Variants and COM VARIANTs, and tests the DispatchBridge
 * against a hand-written in-process automation object. TestObject implements IDispatch, a
 * connection point container and, after AnnounceSource, class information. OtherFace gives it a
 * second IDispatch pointer with the same identity, and EventPoint keeps the sinks connected to it.
 * BridgeTest wraps one TestObject per test and in TearDown checks that only the fixture's
 * reference, one live object and no sinks remain, so every test must give back what it took.
 * EventTest fires events at the object's sinks and watches them arrive in a RecordingSink.
 */
#include "gridmate/core/automation/win/dispatch_bridge.h"

#include <olectl.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "gridmate/core/automation/win/com_object_base.h"
#include "gridmate/core/automation/win/variant_conversion.h"

namespace gridmate {

// Readable values in test failures.
void PrintTo(const Variant& v, std::ostream* os) {
    *os << "Variant(kind " << static_cast<int>(v.kind());
    // gtest finds PrintTo through argument-dependent lookup, which is why it sits in the Variant's
    // namespace. Bool, Int, Double and Date all print through AsDouble, and a Bool adds its truth
    // value after the number.
    switch (v.kind()) {
        case Variant::Kind::Bool:
        case Variant::Kind::Int:
        case Variant::Kind::Double:
        case Variant::Kind::Date:
            *os << ", " << v.AsDouble() << (v.IsBool() ? (v.AsBool() ? " true" : " false") : "");
            break;
        case Variant::Kind::String:
            *os << ", \"" << U16ToAscii(v.AsString()) << "\"";
            break;
        case Variant::Kind::Error:
            *os << ", 0x" << std::hex << static_cast<std::uint32_t>(v.AsError()) << std::dec;
            break;
        case Variant::Kind::Array:
            *os << ", " << v.AsArray().rows << " x " << v.AsArray().columns;
            break;
        default:
            break;
    }
    *os << ")";
}

namespace {

using win::ComObject;
using win::ComPart;
using win::ComPtr;
using win::Implements;
using win::UniqueBstr;
using win::UniqueVariant;

// A second dispatch interface of the test object and the source interface of its events.
constexpr IID kOtherIid = {0x6f1c2a10, 0x0b7e, 0x4c55, {0x9a, 0x5b, 0x2d, 0x7e, 0x91, 0xc3, 0, 1}};
constexpr IID kEventsIid = {0x6f1c2a10, 0x0b7e, 0x4c55, {0x9a, 0x5b, 0x2d, 0x7e, 0x91, 0xc3, 0, 2}};

// GetIDsOfNames maps the names to these ids and Invoke switches on them. The letters give the call
// kinds each member accepts: g for get, p for put, m for method.
enum Member : DISPID {
    kValue = 1,      // g/p: any VARIANT, kept as given
    kDescribe = 2,   // m (a, [b], [c]): "vt:text" of each argument in order, "missing" if left out
    kMatrix = 3,     // g: 2 x 3 array, rows from 5, columns from -1; cell = row * 10 + column
    kFail = 4,       // m (mode): the failures of FailMode
    kChild = 5,      // g: a new object
    kAsUnknown = 6,  // g: the object's second interface as VT_UNKNOWN
};
// TestObject's Invoke does not know this id. It is only sent to the sinks through Fire.
constexpr DISPID kBeforeClose = 0x60A;  // event (book, cancel by reference)

// The modes are 0 to 4 and reach Fail as a VT_I4 argument. kBareException has no case of its own
// and falls to Fail's default branch.
enum FailMode : LONG { kScode, kDeferred, kWCode, kPlainFailure, kBareException };

// Raised and lowered by TestObject's constructor and destructor. Tests check it to see that child
// objects are freed with their last handle.
int g_liveObjects = 0;
// Reset in SetUp and checked in FailuresReportTheirStatus, to prove that the bridge ran the
// deferred fill-in.
bool g_deferredFillInCalled = false;

// The scode is only there after this runs, so the bridge reports hr::kExcelError for kDeferred
// only if it calls the fill-in. The description BSTR written here is freed by the bridge's
// ExceptionInfo.
HRESULT STDAPICALLTYPE FillInLater(EXCEPINFO* info) {
    g_deferredFillInCalled = true;
    info->scode = static_cast<SCODE>(0x800A03ECu);
    info->bstrDescription = SysAllocString(L"Filled in later");
    return S_OK;
}

// COM objects are deleted by their own Release, never through an interface pointer, so the
// interfaces' non-virtual destructors are harmless.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class TestObject;

// The object's second dispatch interface: another pointer with the same COM identity.
class OtherFace final : public ComPart<Implements<IDispatch, &IID_IDispatch>> {
  public:
    // Every method forwards to the owner, so calls and QueryInterface land on the same object. Its
    // pointer still differs from the owner's IDispatch pointer, as IdentityComesFromIUnknown
    // asserts.
    explicit OtherFace(TestObject& owner);
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override;

  private:
    // The face is a member of its owner, so this reference lives exactly as long as the face.
    TestObject& owner_;
};

// The connection point of the events; keeps the sinks it was given.
class EventPoint final : public ComPart<Implements<IConnectionPoint, &IID_IConnectionPoint>> {
  public:
    explicit EventPoint(TestObject& owner);
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
        *iid = kEventsIid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer**) override;
    // The cookie starts at 1 and only grows, so a successful Advise never reports 0.
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
        // As real sources do, the sink must answer the source interface.
        ComPtr<IDispatch> events;
        if (FAILED(sink->QueryInterface(kEventsIid, reinterpret_cast<void**>(events.Receive())))) {
            return CONNECT_E_CANNOTCONNECT;
        }
        *cookie = next_++;
        // The map keeps a reference on each sink. TearDown's check that the map is empty therefore
        // proves every connection was undone.
        sinks.emplace(*cookie, events);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
        // erase returns the number of entries removed: 1 for a live cookie, 0 for an unknown or
        // already removed one.
        return sinks.erase(cookie) == 1 ? S_OK : CONNECT_E_NOCONNECTION;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }

    // Public so that tests can count the connections and Fire can walk them.
    std::map<DWORD, ComPtr<IDispatch>> sinks;

  private:
    TestObject& owner_;
    DWORD next_ = 1;
};

// Enumerates the single connection point.
class PointEnumerator final
    : public ComObject<Implements<IEnumConnectionPoints, &IID_IEnumConnectionPoints>> {
  public:
    // ComPtr's pointer constructor takes a reference on the point for the enumerator's lifetime.
    explicit PointEnumerator(IConnectionPoint* point) : point_(point) {}
    // Hands out the single point once, with a reference for the caller. Next(1) gives S_OK the
    // first time and then S_FALSE, with 0 fetched, because given falls short of count; that is how
    // the bridge sees there is only one point.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, IConnectionPoint** out, ULONG* fetched) override {
        ULONG given = 0;
        if (count > 0 && !done_) {
            out[0] = point_.Get();
            out[0]->AddRef();
            done_ = true;
            given = 1;
        }
        if (fetched != nullptr) {
            *fetched = given;
        }
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
    // Lets the same point be handed out again.
    HRESULT STDMETHODCALLTYPE Reset() override {
        done_ = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumConnectionPoints** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }

  private:
    ComPtr<IConnectionPoint> point_;
    bool done_ = false;
};

// A hand-written automation object that counts its references and checks how it is called.
class TestObject final
    : public ComObject<Implements<IDispatch, &IID_IDispatch>,
                       Implements<IConnectionPointContainer, &IID_IConnectionPointContainer>,
                       Implements<IProvideClassInfo2>> {
  public:
    // The counter lets tests check that children made by kChild are freed with their last handle.
    TestObject() { ++g_liveObjects; }
    ~TestObject() override { --g_liveObjects; }

    // The count as ComObject keeps it, cast to LONG so it compares directly in EXPECT_EQ.
    LONG refs() const { return static_cast<LONG>(RefCount()); }
    // Names the event source through IProvideClassInfo2 and hides the connection point list.
    void AnnounceSource() { announcesSource_ = true; }
    EventPoint& point() { return point_; }
    IDispatch* other() { return &other_; }
    // The VARIANT last stored through a put of kValue.
    const VARIANT& stored() const { return value_.Get(); }

    // Calls every sink with the arguments given last-first, as rgvarg holds them.
    HRESULT Fire(DISPID event, std::vector<VARIANT>& reversedArgs) {
        HRESULT hr = S_OK;
        // hr ends up as the result of the last sink called. The tests connect one sink at a time,
        // so it is that sink's result.
        for (auto& [cookie, sink] : point_.sinks) {
            // The fields are rgvarg, rgdispidNamedArgs, cArgs and cNamedArgs: no named arguments
            // are passed, and neither a result nor exception info is asked for.
            DISPPARAMS params{reversedArgs.data(), nullptr, static_cast<UINT>(reversedArgs.size()),
                              0};
            hr = sink->Invoke(event, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                              nullptr, nullptr, nullptr);
        }
        return hr;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        *info = nullptr;
        return E_NOTIMPL;
    }
    // Only single-name lookups are answered. An unknown name gets DISPID_UNKNOWN and
    // DISP_E_UNKNOWNNAME, which the bridge hands back as its status.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        static const std::map<std::wstring, DISPID> kNames = {
            {L"Value", kValue}, {L"Describe", kDescribe}, {L"Matrix", kMatrix},
            {L"Fail", kFail},   {L"Child", kChild},       {L"AsUnknown", kAsUnknown}};
        if (count != 1) {
            return DISP_E_UNKNOWNNAME;
        }
        const auto found = kNames.find(names[0]);
        ids[0] = found != kNames.end() ? found->second : DISPID_UNKNOWN;
        return found != kNames.end() ? S_OK : DISP_E_UNKNOWNNAME;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT*) override {
        // Checks the shape of the call. A put must carry exactly the DISPID_PROPERTYPUT named
        // argument, and no other kind may carry named arguments, so a bridge that got this wrong
        // sees DISP_E_PARAMNOTFOUND.
        const bool put = flags == DISPATCH_PROPERTYPUT;
        const bool named = params->cNamedArgs == 1 && params->rgdispidNamedArgs != nullptr &&
                           params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
        if (put != named || (params->cNamedArgs > 0 && !put)) {
            return DISP_E_PARAMNOTFOUND;
        }
        // Calls other than puts must supply a result VARIANT, and the members below write into it
        // without checking.
        if (!put && result == nullptr) {
            return E_POINTER;
        }
        switch (id) {
            case kValue:
                // The old value is cleared first, and VariantCopy then takes its own copy of
                // strings, arrays and references. The caller's argument can therefore be cleared
                // safely after the call.
                if (put && params->cArgs == 1) {
                    value_.Reset();
                    return VariantCopy(value_.Mutable(), &params->rgvarg[0]);
                }
                // A get copies out, so the stored value stays for later gets.
                if (flags == DISPATCH_PROPERTYGET && params->cArgs == 0) {
                    return VariantCopy(result, value_.Mutable());
                }
                return DISP_E_BADPARAMCOUNT;
            case kDescribe:
                if (flags != DISPATCH_METHOD) {
                    return DISP_E_MEMBERNOTFOUND;
                }
                return Describe(*params, *result);
            case kMatrix:
                if (flags != DISPATCH_PROPERTYGET) {
                    return DISP_E_MEMBERNOTFOUND;
                }
                return Matrix(*result);
            case kFail:
                // The mode must arrive as exactly VT_I4, so this also checks that the bridge sends
                // an int32 as VT_I4.
                if (flags != DISPATCH_METHOD || params->cArgs != 1 ||
                    params->rgvarg[0].vt != VT_I4) {
                    return DISP_E_BADPARAMCOUNT;
                }
                return Fail(params->rgvarg[0].lVal, exception);
            // The new object's reference is detached into the result for the caller to own. kChild
            // does not look at the call kind.
            case kChild:
                result->vt = VT_DISPATCH;
                result->pdispVal = win::MakeComObject<TestObject>().Detach();
                return S_OK;
            // The interface given out is the second face. The reference the result carries is
            // taken on the object itself, whose lifetime the face shares as a member.
            case kAsUnknown:
                result->vt = VT_UNKNOWN;
                result->punkVal = &other_;
                AddRef();
                return S_OK;
            default:
                return DISP_E_MEMBERNOTFOUND;
        }
    }

    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override {
        *info = nullptr;
        return E_NOTIMPL;
    }
    // Only the default source dispatch IID is answered, and it names kEventsIid.
    HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override {
        if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
            return E_INVALIDARG;
        }
        *guid = kEventsIid;
        return S_OK;
    }

    // Once the source is announced, enumeration fails. A successful Advise then proves the bridge
    // took the class-information route.
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override {
        if (announcesSource_) {
            *out = nullptr;
            return E_NOTIMPL;
        }
        *out = win::MakeComObject<PointEnumerator>(&point_).Detach();
        return S_OK;
    }
    // Only the events IID has a point, so asking for kOtherIid fails with CONNECT_E_NOCONNECTION,
    // as ConnectionsCloseWithTheirHandle expects.
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
        if (!IsEqualIID(iid, kEventsIid)) {
            *out = nullptr;
            return CONNECT_E_NOCONNECTION;
        }
        *out = &point_;
        // The reference handed out through out belongs to the caller.
        point_.AddRef();
        return S_OK;
    }

  private:
    // The second face and the class information (when announced) besides the listed interfaces.
    IUnknown* FindInterface(REFIID iid) override {
        // kOtherIid gives the second face. The class-information interfaces exist only after
        // AnnounceSource; before that null tells QueryInterface they are absent. Everything else
        // goes to ComObject's lookup of the listed interfaces.
        if (IsEqualIID(iid, kOtherIid)) {
            return &other_;
        }
        if (IsEqualIID(iid, IID_IProvideClassInfo2) || IsEqualIID(iid, IID_IProvideClassInfo)) {
            return announcesSource_ ? static_cast<IProvideClassInfo2*>(this) : nullptr;
        }
        return ComObject::FindInterface(iid);
    }

    // Accepts 1 to 3 arguments. Each is printed as its vt number, a colon and its text from
    // VariantChangeType. Worked example: VT_I4 1 gives "3:1", VT_BSTR "x" gives "8:x", VT_R8 2.5
    // gives "5:2.5", and a VT_ERROR holding DISP_E_PARAMNOTFOUND gives "missing".
    static HRESULT Describe(const DISPPARAMS& params, VARIANT& result) {
        if (params.cArgs < 1 || params.cArgs > 3) {
            return DISP_E_BADPARAMCOUNT;
        }
        std::wstring text;
        for (UINT i = 0; i < params.cArgs; ++i) {
            // rgvarg holds the arguments last first, so reading from its end gives declared order,
            // with i = 0 the first argument.
            VARIANT& arg = params.rgvarg[params.cArgs - 1 - i];
            if (i > 0) {
                text += L",";
            }
            if (arg.vt == VT_ERROR && arg.scode == DISP_E_PARAMNOTFOUND) {
                text += L"missing";
                continue;
            }
            UniqueVariant converted;
            if (FAILED(VariantChangeType(converted.Mutable(), &arg, 0, VT_BSTR))) {
                return DISP_E_TYPEMISMATCH;
            }
            text += std::to_wstring(arg.vt) + L":" + converted.Get().bstrVal;
        }
        result.vt = VT_BSTR;
        // The length is given explicitly, so the BSTR has exactly the text's length.
        result.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return S_OK;
    }

    static HRESULT Matrix(VARIANT& result) {
        // Each SAFEARRAYBOUND is {element count, lower bound}: two rows from 5 and three columns
        // from -1. The cell at (5, -1) is 49 and the one at (6, 1) is 61.
        SAFEARRAYBOUND bounds[2] = {{2, 5}, {3, -1}};
        SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
        for (LONG row = 5; row <= 6; ++row) {
            for (LONG column = -1; column <= 1; ++column) {
                LONG index[2] = {row, column};
                VARIANT cell;
                VariantInit(&cell);
                cell.vt = VT_I4;
                cell.lVal = row * 10 + column;
                // SafeArrayPutElement copies the cell, and a VT_I4 cell owns nothing, so it needs
                // no clearing.
                SafeArrayPutElement(array, index, &cell);
            }
        }
        result.vt = VT_ARRAY | VT_VARIANT;
        result.parray = array;
        return S_OK;
    }

    // A null exception pointer is refused, so the bridge must always pass an EXCEPINFO.
    static HRESULT Fail(LONG mode, EXCEPINFO* exception) {
        if (exception == nullptr) {
            return E_POINTER;
        }
        switch (mode) {
            case kScode:
                // Fills in the scode and two strings, which the bridge must free.
                exception->scode = static_cast<SCODE>(0x800A03ECu);
                exception->bstrSource = SysAllocString(L"Test");
                exception->bstrDescription = SysAllocString(L"Cannot do that");
                return DISP_E_EXCEPTION;
            case kDeferred:
                // Leaves scode at 0 until the fill-in runs.
                exception->pfnDeferredFillIn = &FillInLater;
                return DISP_E_EXCEPTION;
            case kWCode:
                // Sets only wCode, so the status must come from wCode; the help file string must
                // still be freed.
                exception->wCode = 1004;
                exception->bstrHelpFile = SysAllocString(L"help");
                return DISP_E_EXCEPTION;
            case kPlainFailure:
                // A plain failure without DISP_E_EXCEPTION: the exception info is not consulted.
                return E_FAIL;
            default:
                // Fills nothing in, so the bridge falls back to DISP_E_EXCEPTION itself.
                return DISP_E_EXCEPTION;
        }
    }

    bool announcesSource_ = false;
    // Both parts are built with a reference to this object and live exactly as long as it does.
    OtherFace other_{*this};
    EventPoint point_{*this};
    UniqueVariant value_;
};

OtherFace::OtherFace(TestObject& owner) : ComPart(static_cast<IDispatch&>(owner)), owner_(owner) {}
// Every interface of the object, so that the identity is the object's.
HRESULT OtherFace::QueryInterface(REFIID iid, void** out) {
    // Forwarded so that the face answers every interface of the object and gives the object's
    // IUnknown.
    return owner_.QueryInterface(iid, out);
}
HRESULT OtherFace::GetTypeInfoCount(UINT* count) {
    return owner_.GetTypeInfoCount(count);
}
HRESULT OtherFace::GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) {
    return owner_.GetTypeInfo(index, lcid, info);
}
HRESULT OtherFace::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) {
    return owner_.GetIDsOfNames(iid, names, count, lcid, ids);
}
HRESULT OtherFace::Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                          VARIANT* result, EXCEPINFO* exception, UINT* argError) {
    return owner_.Invoke(id, iid, lcid, flags, params, result, exception, argError);
}

EventPoint::EventPoint(TestObject& owner)
    : ComPart(static_cast<IDispatch&>(owner)), owner_(owner) {}
HRESULT EventPoint::GetConnectionPointContainer(IConnectionPointContainer** out) {
    *out = &owner_;
    // The reference handed out through out belongs to the caller.
    owner_.AddRef();
    return S_OK;
}

// A portable object of another implementation, which has no COM form.
class PortableObject final : public RefCountedDispatchObject {
  public:
    // It has no COM form. The tests use it to make conversions fail and to show that
    // UnwrapDispatch gives null for foreign objects.
    InvokeResult Invoke(DispId, InvokeKind, std::span<const Variant>) override { return {}; }
    IdResult GetIdOfName(std::u16string_view) override { return {hr::kUnknownName, 0}; }
};

// Records the events it hears and may change their arguments.
class RecordingSink final : public IEventSink {
  public:
    struct Event {
        DispId id = 0;
        std::vector<Variant> args;
    };

    void OnEvent(DispId event, std::span<Variant> args) override {
        // The arguments are copied before change runs, so each record holds the values as they
        // arrived. change edits the live span, and the tests see those edits reach by-reference
        // storage.
        events.push_back({event, {args.begin(), args.end()}});
        if (change) {
            change(args);
        }
    }

    std::vector<Event> events;
    std::function<void(std::span<Variant>)> change;
};

VariantArray Grid(std::int32_t rows, std::int32_t columns, std::vector<Variant> items) {
    // Items are listed row by row: Grid(2, 3, {11, 12, 13, 21, 22, 23}) has 21 in its second row,
    // first column.
    return VariantArray{rows, columns, std::move(items)};
}

// Every portable kind that has a COM form, with awkward values.
std::vector<Variant> SampleValues() {
    // The list covers the least int32, a 6-unit string with an embedded NUL, a non-ASCII letter
    // and a surrogate pair, an empty string, Missing, an empty handle, a 0 x 0 array and an array
    // nested in a cell.
    return {Variant(),
            Variant::Null(),
            Variant(true),
            Variant(false),
            Variant(std::int32_t{-2147483647 - 1}),
            Variant(std::int32_t{42}),
            Variant(-0.25),
            Variant(1e300),
            Variant::Date(45000.75),
            Variant(u""),
            Variant(std::u16string(u"a\0b\u00e9\U0001F600", 6)),
            Variant::Error(hr::kExcelError),
            Variant::Missing(),
            Variant(DispatchRef()),
            Variant::Array(Grid(2, 2, {Variant(1), Variant(u"x"), Variant(), Variant(true)})),
            Variant::Array(Grid(1, 3, {Variant(2.5), Variant::Error(7), Variant::Null()})),
            Variant::Array(Grid(0, 0, {})),
            Variant::Array(Grid(1, 1, {Variant::Array(Grid(1, 1, {Variant(9)}))}))};
}

std::string Show(const Variant& v) {
    // Labels a failing value by its kind number and its string form.
    return "kind " + std::to_string(static_cast<int>(v.kind())) + " " + U16ToAscii(v.AsString());
}

class ComTest : public ::testing::Test {
  protected:
    // Each test runs in its own single-threaded apartment on the test thread, and the destructor
    // balances it.
    ComTest() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComTest() override { CoUninitialize(); }
};

// A test object held by the fixture; every test must hand back the references it took.
class BridgeTest : public ComTest {
  protected:
    void SetUp() override { g_deferredFillInCalled = false; }
    void TearDown() override {
        // The handle is dropped first, so the bridge's reference goes and only held_'s reference
        // should remain.
        ref_.Reset();
        EXPECT_EQ(object_->refs(), 1);
        EXPECT_EQ(g_liveObjects, 1);
        EXPECT_TRUE(object_->point().sinks.empty());
    }

    // Declaration order matters: held_ must exist before object_ and ref_ are set from it. ref_
    // adds the bridge's reference, so the count is 2 while a test runs.
    ComPtr<TestObject> held_ = win::MakeComObject<TestObject>();
    TestObject* object_ = held_.Get();
    DispatchRef ref_ = WrapDispatch(object_);
};

TEST_F(ComTest, ToVariantGivesTheAutomationForms) {
    UniqueVariant v;
    ASSERT_EQ(ToVariant(Variant(true), v), S_OK);
    EXPECT_EQ(v.Get().vt, VT_BOOL);
    EXPECT_EQ(v.Get().boolVal, VARIANT_TRUE);
    ASSERT_EQ(ToVariant(Variant(false), v), S_OK);
    EXPECT_EQ(v.Get().boolVal, VARIANT_FALSE);
    ASSERT_EQ(ToVariant(Variant(std::int32_t{-7}), v), S_OK);
    EXPECT_EQ(v.Get().vt, VT_I4);
    EXPECT_EQ(v.Get().lVal, -7);
    ASSERT_EQ(ToVariant(Variant::Date(2.5), v), S_OK);
    EXPECT_EQ(v.Get().vt, VT_DATE);
    EXPECT_EQ(v.Get().date, 2.5);
    // Missing travels as VT_ERROR with DISP_E_PARAMNOTFOUND, the form IDispatch uses for a
    // left-out optional argument.
    ASSERT_EQ(ToVariant(Variant::Missing(), v), S_OK);
    EXPECT_EQ(v.Get().vt, VT_ERROR);
    EXPECT_EQ(v.Get().scode, DISP_E_PARAMNOTFOUND);
    // An empty handle becomes VT_DISPATCH with a null pointer, not VT_EMPTY.
    ASSERT_EQ(ToVariant(Variant(DispatchRef()), v), S_OK);
    EXPECT_EQ(v.Get().vt, VT_DISPATCH);
    EXPECT_EQ(v.Get().pdispVal, nullptr);

    // Embedded NULs and surrogate pairs stay: the BSTR has the string's length.
    const std::u16string text(u"a\0b\U0001F600", 5);
    ASSERT_EQ(ToVariant(Variant(text), v), S_OK);
    ASSERT_EQ(v.Get().vt, VT_BSTR);
    // The 5 UTF-16 units are a, NUL, b and the two halves of the surrogate pair.
    ASSERT_EQ(SysStringLen(v.Get().bstrVal), 5u);
    EXPECT_EQ(std::u16string(v.Get().bstrVal, v.Get().bstrVal + 5), text);

    // Arrays go out with lower bounds 1, the first dimension being the row.
    ASSERT_EQ(ToVariant(Variant::Array(Grid(2, 3,
                                            {Variant(11), Variant(12), Variant(13), Variant(21),
                                             Variant(22), Variant(u"end")})),
                        v),
              S_OK);
    ASSERT_EQ(v.Get().vt, VT_ARRAY | VT_VARIANT);
    SAFEARRAY* array = v.Get().parray;
    ASSERT_EQ(SafeArrayGetDim(array), 2u);
    LONG lower = 0;
    LONG upper = 0;
    // SafeArrayGetLBound numbers dimensions from 1: dimension 1 holds the rows (1 to 2) and
    // dimension 2 the columns (1 to 3).
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 2);
    SafeArrayGetLBound(array, 2, &lower);
    SafeArrayGetUBound(array, 2, &upper);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 3);
    // Only columns 1 and 2 are read in this loop, since row 2's third cell holds the string; it is
    // checked on its own below.
    for (LONG row = 1; row <= 2; ++row) {
        for (LONG column = 1; column <= 2; ++column) {
            LONG index[2] = {row, column};
            UniqueVariant cell;
            ASSERT_EQ(SafeArrayGetElement(array, index, cell.Mutable()), S_OK);
            EXPECT_EQ(cell.Get().vt, VT_I4);
            EXPECT_EQ(cell.Get().lVal, row * 10 + column) << row << "," << column;
        }
    }
    LONG last[2] = {2, 3};
    UniqueVariant cell;
    ASSERT_EQ(SafeArrayGetElement(array, last, cell.Mutable()), S_OK);
    EXPECT_EQ(cell.Get().vt, VT_BSTR);
}

TEST_F(ComTest, ToVariantRefusesWhatHasNoComForm) {
    UniqueVariant v;
    EXPECT_EQ(ToVariant(Variant(MakeDispatch<PortableObject>()), v), DISP_E_TYPEMISMATCH);
    // After each refusal the target must still be VT_EMPTY.
    EXPECT_EQ(v.Get().vt, VT_EMPTY);
    // Items that do not fill rows * columns.
    EXPECT_EQ(ToVariant(Variant::Array(Grid(2, 2, {Variant(1)})), v), E_INVALIDARG);
    EXPECT_EQ(v.Get().vt, VT_EMPTY);
    // A failing cell fails the whole array, and nothing is left half made.
    EXPECT_EQ(
        ToVariant(
            Variant::Array(Grid(
                1, 2, {Variant(u"kept until failure"), Variant(MakeDispatch<PortableObject>())})),
            v),
        DISP_E_TYPEMISMATCH);
    EXPECT_EQ(v.Get().vt, VT_EMPTY);
}

TEST_F(ComTest, EveryKindRoundTripsThroughVariant) {
    for (const Variant& value : SampleValues()) {
        UniqueVariant v;
        ASSERT_EQ(ToVariant(value, v), S_OK) << Show(value);
        // back starts as a non-empty string, so a FromVariant that wrote nothing would fail the
        // comparison.
        Variant back(u"not written");
        ASSERT_EQ(FromVariant(v.Get(), back), S_OK) << Show(value);
        EXPECT_EQ(back, value) << Show(value);
    }
}

// Builds a VARIANT of type vt whose value is set by fill.
template <typename Fill>
UniqueVariant Make(VARTYPE vt, Fill fill) {
    UniqueVariant v;
    // fill writes the union member first and vt is set after it. The result owns whatever fill put
    // in and clears it when it goes.
    fill(*v.Mutable());
    v.Mutable()->vt = vt;
    return v;
}

TEST_F(ComTest, FromVariantFoldsOtherTypesIntoTheNearestKind) {
    DECIMAL decimal{};
    VarDecFromR8(-2.5, &decimal);
    struct Case {
        const char* name;
        UniqueVariant in;
        Variant expected;
    };
    // Worked examples: integers that fit in int32 become Int, while larger unsigned and 64-bit
    // values become Double. CY 123456 is 12.3456 because currency is scaled by 10000. A BOOL of 1
    // rather than VARIANT_TRUE still reads as true.
    Case cases[] = {
        {"I1", Make(VT_I1, [](VARIANT& v) { v.cVal = -5; }), Variant(-5)},
        {"UI1", Make(VT_UI1, [](VARIANT& v) { v.bVal = 200; }), Variant(200)},
        {"I2", Make(VT_I2, [](VARIANT& v) { v.iVal = -30000; }), Variant(-30000)},
        {"UI2", Make(VT_UI2, [](VARIANT& v) { v.uiVal = 65535; }), Variant(65535)},
        {"INT", Make(VT_INT, [](VARIANT& v) { v.intVal = -9; }), Variant(-9)},
        {"UI4 small", Make(VT_UI4, [](VARIANT& v) { v.ulVal = 2147483647u; }), Variant(2147483647)},
        {"UI4 large", Make(VT_UI4, [](VARIANT& v) { v.ulVal = 4000000000u; }),
         Variant(4000000000.0)},
        {"UINT large", Make(VT_UINT, [](VARIANT& v) { v.uintVal = 2147483648u; }),
         Variant(2147483648.0)},
        {"I8 small", Make(VT_I8, [](VARIANT& v) { v.llVal = -2147483648LL; }),
         Variant(std::int32_t{-2147483647 - 1})},
        {"I8 large", Make(VT_I8, [](VARIANT& v) { v.llVal = -2147483649LL; }),
         Variant(-2147483649.0)},
        {"UI8", Make(VT_UI8, [](VARIANT& v) { v.ullVal = 1ULL << 40; }), Variant(1099511627776.0)},
        {"R4", Make(VT_R4, [](VARIANT& v) { v.fltVal = 1.5f; }), Variant(1.5)},
        {"CY", Make(VT_CY, [](VARIANT& v) { v.cyVal.int64 = 123456; }), Variant(12.3456)},
        {"DECIMAL", Make(VT_DECIMAL, [&](VARIANT& v) { v.decVal = decimal; }), Variant(-2.5)},
        {"BOOL 1", Make(VT_BOOL, [](VARIANT& v) { v.boolVal = 1; }), Variant(true)},
        {"null BSTR", Make(VT_BSTR, [](VARIANT& v) { v.bstrVal = nullptr; }), Variant(u"")},
        {"missing", Make(VT_ERROR, [](VARIANT& v) { v.scode = DISP_E_PARAMNOTFOUND; }),
         Variant::Missing()},
        {"null unknown", Make(VT_UNKNOWN, [](VARIANT& v) { v.punkVal = nullptr; }),
         Variant(DispatchRef())},
    };
    for (const Case& c : cases) {
        Variant out;
        ASSERT_EQ(FromVariant(c.in.Get(), out), S_OK) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
        // The kind is compared as well as the value, so that 2147483647 from VT_UI4 must stay an
        // Int.
        EXPECT_EQ(out.kind(), c.expected.kind()) << c.name;
    }
}

TEST_F(ComTest, FromVariantReadsThroughReferences) {
    LONG number = 17;
    VARIANT_BOOL flag = VARIANT_TRUE;
    UniqueBstr text(SysAllocString(L"by ref"));
    BSTR textValue = text.Get();
    UniqueVariant inner = Make(VT_R8, [](VARIANT& v) { v.dblVal = 0.5; });
    DECIMAL decimal{};
    VarDecFromR8(7.25, &decimal);
    // A one-dimensional VT_I4 array with lower bound 0 holding 100 and 101, expected back as a 1 x
    // 2 grid.
    SAFEARRAY* vector = SafeArrayCreateVector(VT_I4, 0, 2);
    // ownedVector destroys the array at the end. The case below passes the address of the pointer,
    // as VT_BYREF | VT_ARRAY requires.
    win::UniqueSafeArray ownedVector(vector);
    for (LONG i = 0; i < 2; ++i) {
        LONG value = 100 + i;
        SafeArrayPutElement(vector, &i, &value);
    }

    struct Case {
        const char* name;
        VARTYPE vt;
        void* target;
        Variant expected;
    };
    const Case cases[] = {
        {"I4", VT_I4, &number, Variant(17)},
        {"BOOL", VT_BOOL, &flag, Variant(true)},
        {"BSTR", VT_BSTR, &textValue, Variant(u"by ref")},
        {"VARIANT", VT_VARIANT, inner.Mutable(), Variant(0.5)},
        {"DECIMAL", VT_DECIMAL, &decimal, Variant(7.25)},
        {"array", VT_ARRAY | VT_I4, &vector,
         Variant::Array(Grid(1, 2, {Variant(100), Variant(101)}))},
    };
    for (const Case& c : cases) {
        // The reference VARIANT is not cleared: a by-reference VARIANT does not own what it points
        // at.
        VARIANT reference;
        VariantInit(&reference);
        reference.vt = VT_BYREF | c.vt;
        reference.byref = c.target;
        Variant out;
        ASSERT_EQ(FromVariant(reference, out), S_OK) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST_F(ComTest, FromVariantReadsArraysOfAnyBoundsAndCellType) {
    // 2-D, rows 5..6 and columns -1..1, filled through the index API.
    SAFEARRAYBOUND bounds[2] = {{2, 5}, {3, -1}};
    UniqueVariant matrix;
    matrix.Mutable()->vt = VT_ARRAY | VT_BSTR;
    matrix.Mutable()->parray = SafeArrayCreate(VT_BSTR, 2, bounds);
    for (LONG row = 5; row <= 6; ++row) {
        for (LONG column = -1; column <= 1; ++column) {
            LONG index[2] = {row, column};
            UniqueBstr cell(SysAllocString(std::to_wstring(row * 10 + column).c_str()));
            SafeArrayPutElement(matrix.Get().parray, index, cell.Get());
        }
    }
    Variant out;
    ASSERT_EQ(FromVariant(matrix.Get(), out), S_OK);
    ASSERT_TRUE(out.IsArray());
    EXPECT_EQ(out, Variant::Array(Grid(2, 3,
                                       {Variant(u"49"), Variant(u"50"), Variant(u"51"),
                                        Variant(u"59"), Variant(u"60"), Variant(u"61")})));

    // 1-D with a lower bound of 3: a single row.
    UniqueVariant vector;
    vector.Mutable()->vt = VT_ARRAY | VT_VARIANT;
    vector.Mutable()->parray = SafeArrayCreateVector(VT_VARIANT, 3, 2);
    for (LONG i = 3; i <= 4; ++i) {
        // i / 2.0 gives 1.5 and 2.0 for indexes 3 and 4, so a bound of 3 must still map to the
        // first column.
        UniqueVariant cell = Make(VT_R8, [i](VARIANT& v) { v.dblVal = i / 2.0; });
        SafeArrayPutElement(vector.Get().parray, &i, cell.Mutable());
    }
    ASSERT_EQ(FromVariant(vector.Get(), out), S_OK);
    EXPECT_EQ(out, Variant::Array(Grid(1, 2, {Variant(1.5), Variant(2.0)})));

    // No elements at all.
    UniqueVariant none;
    none.Mutable()->vt = VT_ARRAY | VT_VARIANT;
    // A zero-length vector reads as one row with no columns.
    none.Mutable()->parray = SafeArrayCreateVector(VT_VARIANT, 1, 0);
    ASSERT_EQ(FromVariant(none.Get(), out), S_OK);
    EXPECT_EQ(out, Variant::Array(Grid(1, 0, {})));
}

TEST_F(ComTest, FromVariantRejectsWhatHasNoPortableForm) {
    // Three dimensions of one element each. Arrays of more than two dimensions are refused with
    // DISP_E_BADVARTYPE.
    SAFEARRAYBOUND cube[3] = {{1, 0}, {1, 0}, {1, 0}};
    UniqueVariant threeDimensions;
    threeDimensions.Mutable()->vt = VT_ARRAY | VT_VARIANT;
    threeDimensions.Mutable()->parray = SafeArrayCreate(VT_VARIANT, 3, cube);
    VARIANT nullReference;
    VariantInit(&nullReference);
    nullReference.vt = VT_BYREF | VT_I4;
    nullReference.byref = nullptr;
    VARIANT bareVariant;
    VariantInit(&bareVariant);
    bareVariant.vt = VT_VARIANT;
    // A connection point answers IUnknown but not IDispatch.
    const ComPtr<TestObject> held = win::MakeComObject<TestObject>();
    TestObject* object = held.Get();
    VARIANT unknown;
    VariantInit(&unknown);
    unknown.vt = VT_UNKNOWN;
    unknown.punkVal = &object->point();
    VARIANT record;
    VariantInit(&record);
    record.vt = VT_RECORD;

    struct Case {
        const char* name;
        const VARIANT& in;
        HResult expected;
    };
    const Case cases[] = {
        {"3 dimensions", threeDimensions.Get(), DISP_E_BADVARTYPE},
        {"null reference", nullReference, E_POINTER},
        {"bare VT_VARIANT", bareVariant, DISP_E_BADVARTYPE},
        {"unknown without IDispatch", unknown, DISP_E_TYPEMISMATCH},
        {"record", record, DISP_E_BADVARTYPE},
    };
    for (const Case& c : cases) {
        Variant out(u"not cleared");
        EXPECT_EQ(FromVariant(c.in, out), c.expected) << c.name;
        EXPECT_TRUE(out.IsEmpty()) << c.name;
    }
    // The count is back at 1, so the conversion gave back any reference it took while asking the
    // point for IDispatch.
    EXPECT_EQ(object->refs(), 1);
}

TEST_F(BridgeTest, EveryKindRoundTripsThroughARealCall) {
    // Object values are checked both alone and inside an array cell.
    DispatchRef child = ref_.Get(kChild).Object();
    ASSERT_TRUE(child);
    std::vector<Variant> values = SampleValues();
    values.push_back(Variant(child));
    values.push_back(Variant::Array(Grid(1, 2, {Variant(child), Variant(3)})));
    for (const Variant& value : values) {
        ASSERT_EQ(ref_.Put(kValue, value).status, S_OK) << Show(value);
        const InvokeResult got = ref_.Get(kValue);
        ASSERT_EQ(got.status, S_OK) << Show(value);
        EXPECT_EQ(got.value, value) << Show(value);
    }
    // The object got the VARIANT forms themselves.
    ASSERT_EQ(ref_.Put(kValue, Variant(true)).status, S_OK);
    EXPECT_EQ(object_->stored().vt, VT_BOOL);
    EXPECT_EQ(object_->stored().boolVal, VARIANT_TRUE);
    ASSERT_EQ(ref_.Put(kValue, Variant(child)).status, S_OK);
    ASSERT_EQ(object_->stored().vt, VT_DISPATCH);
    // Adopt, because UnwrapDispatch already returned a reference for the caller.
    ComPtr<IDispatch> raw = ComPtr<IDispatch>::Adopt(UnwrapDispatch(child));
    EXPECT_EQ(object_->stored().pdispVal, raw.Get());
    // Putting an empty value releases the stored child, which TearDown's count of one live object
    // requires.
    ASSERT_EQ(ref_.Put(kValue, Variant()).status, S_OK);
}

TEST_F(BridgeTest, ArgumentsGoInOrderWithMissingOnesMarked) {
    struct Case {
        std::vector<Variant> args;
        std::u16string expected;
    };
    // The numbers are vt codes: 3 is VT_I4, 8 VT_BSTR, 11 VT_BOOL and 5 VT_R8.
    const Case cases[] = {
        {{Variant(1)}, u"3:1"},
        {{Variant(1), Variant::Missing(), Variant(u"x")}, u"3:1,missing,8:x"},
        {{Variant(u"a"), Variant(u"b"), Variant::Missing()}, u"8:a,8:b,missing"},
        {{Variant(true), Variant(2.5)}, u"11:-1,5:2.5"},  // VARIANT_TRUE is -1
    };
    for (const Case& c : cases) {
        const InvokeResult result = ref_.Invoke(kDescribe, InvokeKind::Method, c.args);
        ASSERT_EQ(result.status, S_OK);
        EXPECT_EQ(result.value, Variant(c.expected)) << U16ToAscii(result.value.AsString());
    }
}

TEST_F(BridgeTest, ArraysWithOtherLowerBoundsStartAtZero) {
    const InvokeResult result = ref_.Get(kMatrix);
    ASSERT_EQ(result.status, S_OK);
    const VariantArray& array = result.value.AsArray();
    ASSERT_EQ(array.rows, 2);
    ASSERT_EQ(array.columns, 3);
    for (std::int32_t row = 0; row < 2; ++row) {
        for (std::int32_t column = 0; column < 3; ++column) {
            // The object's rows start at 5 and its columns at -1, so cell (0, 0) is 5 * 10 - 1 =
            // 49.
            EXPECT_EQ(array.At(row, column), Variant((row + 5) * 10 + column - 1))
                << row << "," << column;
        }
    }
}

TEST_F(BridgeTest, FailuresReportTheirStatus) {
    struct Case {
        FailMode mode;
        HResult expected;
    };
    const Case cases[] = {
        {kScode, hr::kExcelError},  {kDeferred, hr::kExcelError},
        {kWCode, hr::kExcelError},  // wCode 1004 is the same error as scode 0x800A03EC
        {kPlainFailure, hr::kFail}, {kBareException, hr::kException},
    };
    for (const Case& c : cases) {
        const InvokeResult result = ref_.Call(kFail, {Variant(std::int32_t{c.mode})});
        EXPECT_EQ(result.status, c.expected) << c.mode;
        EXPECT_TRUE(result.value.IsEmpty()) << c.mode;
    }
    // Proves that the kDeferred case reached its status through the fill-in rather than any other
    // way.
    EXPECT_TRUE(g_deferredFillInCalled);

    // An id the object does not know passes its DISP_E_MEMBERNOTFOUND through as the status.
    EXPECT_EQ(ref_.Get(0x7777).status, hr::kMemberNotFound);
    // A put needs its value; the object is not even called without one.
    EXPECT_EQ(ref_.Invoke(kValue, InvokeKind::PropertyPut, {}).status, hr::kBadParamCount);
    // An argument without a COM form stops the call before it is made.
    EXPECT_EQ(ref_.Put(kValue, Variant(MakeDispatch<PortableObject>())).status,
              DISP_E_TYPEMISMATCH);
    // The stored value is still empty: neither failing put reached the object.
    EXPECT_TRUE(object_->stored().vt == VT_EMPTY);
}

TEST_F(BridgeTest, NamesGiveTheirIds) {
    IdResult id = ref_.GetIdOfName(u"Describe");
    EXPECT_EQ(id.status, S_OK);
    EXPECT_EQ(id.id, kDescribe);
    id = ref_.GetIdOfName(u"Nonesuch");
    // The object's DISP_E_UNKNOWNNAME comes back unchanged.
    EXPECT_EQ(id.status, hr::kUnknownName);
}

TEST_F(BridgeTest, ChildObjectsAreReleasedWithTheirLastHandle) {
    {
        const InvokeResult result = ref_.Get(kChild);
        ASSERT_EQ(result.status, S_OK);
        DispatchRef child = result.Object();
        ASSERT_TRUE(child);
        // The child is a second TestObject, freed when the handles in this block go.
        EXPECT_EQ(g_liveObjects, 2);
        EXPECT_FALSE(child.SameObject(ref_));
        ASSERT_EQ(child.Put(kValue, Variant(u"child")).status, S_OK);
        EXPECT_EQ(child.Get(kValue).value, Variant(u"child"));
        // Handing the child back to COM and wrapping it again keeps it alive and the same.
        IDispatch* raw = UnwrapDispatch(child);
        ASSERT_NE(raw, nullptr);
        // The new wrapper takes a reference of its own, so releasing raw straight after leaves
        // again usable.
        DispatchRef again = WrapDispatch(raw);
        raw->Release();
        EXPECT_TRUE(again.SameObject(child));
    }
    // Only the fixture's object is left, so every handle to the child released it.
    EXPECT_EQ(g_liveObjects, 1);
}

TEST_F(BridgeTest, IdentityComesFromIUnknown) {
    IDispatch* other = object_->other();
    ASSERT_NE(static_cast<void*>(other), static_cast<void*>(static_cast<IDispatch*>(object_)));
    DispatchRef second = WrapDispatch(other);
    // Two separate wrappers, yet they compare as the same object because both reach the same
    // IUnknown.
    EXPECT_NE(second.get(), ref_.get());
    EXPECT_TRUE(second.SameObject(ref_));
    EXPECT_EQ(Variant(second), Variant(ref_));

    // An IUnknown result that answers IDispatch is the same object too.
    const InvokeResult unknown = ref_.Get(kAsUnknown);
    ASSERT_EQ(unknown.status, S_OK);
    // The VT_UNKNOWN result is the second face; it answers IDispatch, so it converts to a handle
    // with the object's identity.
    EXPECT_TRUE(unknown.Object().SameObject(ref_));

    const DispatchRef child = ref_.Get(kChild).Object();
    EXPECT_FALSE(child.SameObject(ref_));
}

TEST_F(BridgeTest, UnwrapGivesTheWrappedPointerWithAReference) {
    const LONG before = object_->refs();
    IDispatch* raw = UnwrapDispatch(ref_);
    EXPECT_EQ(raw, static_cast<IDispatch*>(object_));
    // Exactly one reference was added for the caller.
    EXPECT_EQ(object_->refs(), before + 1);
    raw->Release();
    EXPECT_EQ(UnwrapDispatch(DispatchRef()), nullptr);
    // A foreign portable object has no IDispatch underneath it.
    EXPECT_EQ(UnwrapDispatch(MakeDispatch<PortableObject>()), nullptr);
    EXPECT_FALSE(WrapDispatch(nullptr));
}

class EventTest : public BridgeTest {
  protected:
    // WorkbookBeforeClose-like: (book, cancel by reference), fired by the object.
    HRESULT FireBeforeClose(IDispatch* book, VARIANT_BOOL& cancel) {
        // rgvarg holds the arguments last first: args[0] is the by-reference cancel and args[1]
        // the book, which is borrowed without a reference.
        std::vector<VARIANT> args(2);
        VariantInit(&args[0]);
        args[0].vt = VT_BYREF | VT_BOOL;
        args[0].pboolVal = &cancel;
        VariantInit(&args[1]);
        args[1].vt = VT_DISPATCH;
        args[1].pdispVal = book;
        return object_->Fire(kBeforeClose, args);
    }

    // Recorded arguments hold references of their own.
    void TearDown() override {
        // The recorded handles must be dropped before BridgeTest::TearDown counts references.
        sink_->events.clear();
        BridgeTest::TearDown();
    }

    std::shared_ptr<RecordingSink> sink_ = std::make_shared<RecordingSink>();
};

TEST_F(EventTest, EventsReachTheSinkAndCancelComesBack) {
    std::uint32_t cookie = 0;
    // No source is named and no class information is announced, so this Advise succeeds through
    // enumerating the single point.
    ASSERT_EQ(ref_.get()->Advise(sink_, cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    ASSERT_EQ(object_->point().sinks.size(), 1u);

    // args[1] is cancel in declared order. Setting it to true reaches the caller's VARIANT_BOOL as
    // VARIANT_TRUE.
    sink_->change = [](std::span<Variant> args) { args[1] = Variant(true); };
    VARIANT_BOOL cancel = VARIANT_FALSE;
    EXPECT_EQ(FireBeforeClose(object_->other(), cancel), S_OK);
    EXPECT_EQ(cancel, VARIANT_TRUE);
    ASSERT_EQ(sink_->events.size(), 1u);
    EXPECT_EQ(sink_->events[0].id, kBeforeClose);
    ASSERT_EQ(sink_->events[0].args.size(), 2u);
    // The book was fired as the second face, yet it arrives with the wrapped object's identity.
    EXPECT_TRUE(sink_->events[0].args[0].AsObject().SameObject(ref_));
    EXPECT_EQ(sink_->events[0].args[1], Variant(false));  // as it arrived

    EXPECT_EQ(ref_.get()->Unadvise(cookie), S_OK);
    EXPECT_TRUE(object_->point().sinks.empty());
    // The cookie is already gone, so the bridge refuses it.
    EXPECT_EQ(ref_.get()->Unadvise(cookie), CONNECT_E_NOCONNECTION);
}

TEST_F(EventTest, ByReferenceArgumentsAreWrittenBackInTheirOwnType) {
    // A second wrapper that names the events IID, so Advise goes straight to FindConnectionPoint.
    DispatchRef events = WrapDispatch(object_, kEventsIid);
    std::uint32_t cookie = 0;
    ASSERT_EQ(events.get()->Advise(sink_, cookie), S_OK);

    VARIANT_BOOL flag = VARIANT_FALSE;
    LONG number = 5;
    BSTR text = SysAllocString(L"old");
    UniqueVariant any = Make(VT_I4, [](VARIANT& v) { v.lVal = 1; });
    // Declared order (flag, number, text, any); rgvarg holds them last first.
    const VARTYPE types[] = {VT_VARIANT, VT_BSTR, VT_I4, VT_BOOL};
    void* const targets[] = {any.Mutable(), &text, &number, &flag};
    std::vector<VARIANT> args(4);
    for (std::size_t i = 0; i < args.size(); ++i) {
        VariantInit(&args[i]);
        args[i].vt = VT_BYREF | types[i];
        args[i].byref = targets[i];
    }

    // Worked example: 1 goes into the VT_BOOL as true, 7.6 into the VT_I4 as 8, and the VT_BYREF |
    // VT_VARIANT target takes the new string with its own type, VT_BSTR.
    sink_->change = [](std::span<Variant> values) {
        values[0] = Variant(std::int32_t{1});
        values[1] = Variant(7.6);
        values[2] = Variant(u"new");
        values[3] = Variant(u"text");
    };
    EXPECT_EQ(object_->Fire(kBeforeClose, args), S_OK);
    // text now holds the BSTR the event wrote, and textOwner frees it when the test ends.
    UniqueBstr textOwner(text);
    EXPECT_EQ(flag, VARIANT_TRUE);
    EXPECT_EQ(number, 8);
    EXPECT_EQ(std::wstring(text), L"new");
    ASSERT_EQ(any.Get().vt, VT_BSTR);
    EXPECT_EQ(std::wstring(any.Get().bstrVal), L"text");
    ASSERT_EQ(sink_->events.size(), 1u);
    EXPECT_EQ(sink_->events[0].args,
              (std::vector<Variant>{Variant(false), Variant(5), Variant(u"old"), Variant(1)}));

    // Arguments the sink left alone are not touched: the string is the very same BSTR.
    sink_->change = nullptr;
    const BSTR before = text;
    EXPECT_EQ(object_->Fire(kBeforeClose, args), S_OK);
    // The pointer is unchanged, so an argument the sink left alone was not rewritten.
    EXPECT_EQ(text, before);

    // A value the storage cannot take fails the event and leaves the storage as it was.
    sink_->change = [](std::span<Variant> values) { values[1] = Variant(u"not a number"); };
    // The text cannot go into a VT_I4, so the event fails and number keeps its 8.
    EXPECT_EQ(object_->Fire(kBeforeClose, args), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(number, 8);

    EXPECT_EQ(events.get()->Unadvise(cookie), S_OK);
}

TEST_F(EventTest, TheDefaultSourceIsFoundThroughClassInfo) {
    // Hides enumeration, so a working connection proves the IProvideClassInfo2 route.
    object_->AnnounceSource();
    std::uint32_t cookie = 0;
    ASSERT_EQ(ref_.get()->Advise(sink_, cookie), S_OK);
    VARIANT_BOOL cancel = VARIANT_FALSE;
    EXPECT_EQ(FireBeforeClose(object_->other(), cancel), S_OK);
    EXPECT_EQ(sink_->events.size(), 1u);
    EXPECT_EQ(ref_.get()->Unadvise(cookie), S_OK);
}

TEST_F(EventTest, ASinkThatThrowsFailsOnlyTheEvent) {
    std::uint32_t cookie = 0;
    ASSERT_EQ(ref_.get()->Advise(sink_, cookie), S_OK);
    sink_->change = [](std::span<Variant>) { throw std::runtime_error("sink failed"); };
    VARIANT_BOOL cancel = VARIANT_FALSE;
    // The sink's exception becomes E_UNEXPECTED for the firing object. Nothing is written back, so
    // cancel stays false.
    EXPECT_EQ(FireBeforeClose(object_->other(), cancel), E_UNEXPECTED);
    EXPECT_EQ(cancel, VARIANT_FALSE);
    EXPECT_EQ(ref_.get()->Unadvise(cookie), S_OK);
}

TEST_F(EventTest, ConnectionsCloseWithTheirHandle) {
    {
        // The connection belongs to this handle alone; when the handle goes at the end of the
        // block, the bridge's destructor cuts it.
        DispatchRef events = WrapDispatch(object_, kEventsIid);
        std::uint32_t cookie = 0;
        ASSERT_EQ(events.get()->Advise(sink_, cookie), S_OK);
        EXPECT_EQ(object_->point().sinks.size(), 1u);
    }
    EXPECT_TRUE(object_->point().sinks.empty());

    // Starts at 7 to show that a failing Advise sets the cookie to 0.
    std::uint32_t cookie = 7;
    EXPECT_EQ(WrapDispatch(object_, kOtherIid).get()->Advise(sink_, cookie),
              CONNECT_E_NOCONNECTION);
    EXPECT_EQ(cookie, 0u);
    // A null sink is refused before any connection point is looked for.
    EXPECT_EQ(ref_.get()->Advise(nullptr, cookie), E_POINTER);
    EXPECT_TRUE(sink_->events.empty());
}

}  // namespace
}  // namespace gridmate
