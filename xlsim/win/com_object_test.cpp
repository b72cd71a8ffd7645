// The COM objects over xlsim, seen from a COM client: the same answers as the portable objects,
// stable identity, application events through the connection point, and no leaked objects.
#include "xlsim/win/com_object.h"

#include <olectl.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/automation/win/com_object_base.h"
#include "gridmate/core/automation/win/dispatch_bridge.h"
#include "xlsim/excel_sim.h"

namespace xlsim::com {
namespace {

namespace xl = gridmate::excel;
namespace hr = gridmate::hr;
using gridmate::DispatchRef;
using gridmate::InvokeKind;
using gridmate::InvokeResult;
using gridmate::Variant;
using gridmate::win::ComPtr;
using gridmate::win::UniqueVariant;

// What one Invoke gave, with the arguments in declared order.
struct RawResult {
    // HRESULT that Invoke itself returned; an Excel error shows here as DISP_E_EXCEPTION, with the
    // detail left in scode.
    HRESULT status = S_OK;
    UniqueVariant value;
    // Copied from the EXCEPINFO after the call; it stays 0 when Invoke filled in no exception.
    SCODE scode = 0;
    // Starts at the largest UINT so a test can tell whether Invoke wrote an argument position at
    // all.
    UINT argError = 0xFFFFFFFF;
};

// Calls IDispatch::Invoke as a plain COM client would. The portable arguments are converted into
// owned, which keeps each converted VARIANT alive until Invoke returns. list only holds shallow
// copies of them, laid out last-first as rgvarg requires: for args {a, b, c}, list is {c, b, a}.
// With namedPut false, a put is sent with no named argument, so a test can check that the object
// refuses it.
RawResult RawInvoke(IDispatch* object, DISPID id, WORD flags, std::vector<Variant> args,
                    bool namedPut = true) {
    std::vector<UniqueVariant> owned(args.size());
    std::vector<VARIANT> list(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A failed conversion is reported but the call still goes ahead, with whatever owned[i]
        // then holds.
        EXPECT_EQ(ToComVariant(args[i], owned[i]), S_OK);
        list[args.size() - 1 - i] = owned[i].Get();
    }
    // put is a local so that rgdispidNamedArgs still points at it while Invoke runs.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{list.data(), nullptr, static_cast<UINT>(list.size()), 0};
    if ((flags & DISPATCH_PROPERTYPUT) != 0 && namedPut) {
        params.rgdispidNamedArgs = &put;
        params.cNamedArgs = 1;
    }
    RawResult out;
    EXCEPINFO exception{};
    // The result is received straight into the UniqueVariant, which frees it when the RawResult
    // goes away.
    out.status = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                                out.value.Receive(), &exception, &out.argError);
    out.scode = exception.scode;
    // The three EXCEPINFO strings belong to the caller once Invoke returns; SysFreeString does
    // nothing with a null BSTR, so an untouched EXCEPINFO is fine too.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    return out;
}

// Fetches a member as either a property get or a method, as late-bound clients do, and returns it
// only when the result is an object. Any other result, such as Empty or a failed call, gives an
// empty pointer after the status check has recorded the failure.
ComPtr<IDispatch> RawObject(IDispatch* object, DISPID id, std::vector<Variant> args = {}) {
    RawResult r = RawInvoke(object, id, DISPATCH_PROPERTYGET | DISPATCH_METHOD, std::move(args));
    EXPECT_EQ(r.status, S_OK);
    if (r.value.Get().vt != VT_DISPATCH) {
        return {};
    }
    return ComPtr<IDispatch>(r.value.Get().pdispVal);
}

// The IUnknown obtained through QueryInterface is COM's identity of an object: two interface
// pointers are the same object exactly when these pointers are equal. If QueryInterface fails, the
// result stays empty.
ComPtr<IUnknown> Identity(IDispatch* object) {
    ComPtr<IUnknown> unknown;
    object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(unknown.Receive()));
    return unknown;
}

// A text that tells values apart, objects by their name or address. Built by appending: GCC 12
// warns falsely about "literal" + std::string at -O3.
std::string Describe(const Variant& v) {
    // Objects are told apart first by asking for their name. Workbooks and sheets give "object
    // Book1.xlsx" or "object Sheet1". When that get fails, as it does for a range, the address is
    // used: "object at $B$2:$C$3". Arrays list their items recursively after the word "array".
    std::string out;
    switch (v.kind()) {
        case Variant::Kind::Object:
            if (!v.AsObject()) {
                out = "Nothing";
            } else if (InvokeResult name = v.AsObject().Get(xl::workbook::kName); name.ok()) {
                out.append("object ").append(gridmate::U16ToAscii(name.value.AsString()));
            } else {
                out.append("object at ")
                    .append(gridmate::U16ToAscii(
                        v.AsObject().Get(xl::range::kAddress).value.AsString()));
            }
            break;
        case Variant::Kind::Array:
            out = "array";
            for (const Variant& item : v.AsArray().items) {
                out.append(" ").append(Describe(item));
            }
            break;
        case Variant::Kind::Empty:
            out = "Empty";
            break;
        case Variant::Kind::Bool:
            out = v.AsBool() ? "True" : "False";
            break;
        case Variant::Kind::Int:
            out.append("Int ").append(std::to_string(v.AsInt()));
            break;
        case Variant::Kind::Double:
            out.append("Double ").append(std::to_string(v.AsDouble()));
            break;
        case Variant::Kind::Date:
            // Dates are printed through their double value, keeping them apart from Double by the
            // prefix alone.
            out.append("Date ").append(std::to_string(v.AsDouble()));
            break;
        case Variant::Kind::String:
            out.append("String ").append(gridmate::U16ToAscii(v.AsString()));
            break;
        case Variant::Kind::Error:
            out.append("Error ").append(std::to_string(v.AsError()));
            break;
        case Variant::Kind::Null:
            out = "Null";
            break;
    }
    return out;
}

// Each test gets a fresh simulated Excel with one workbook and two sheets. The constructor fills
// them before SetUp: A1 is 0.5 shown as "0.00%" so that Value and Text differ, C3 holds a formula
// with a cached result, and Sheet2!A1 tells the sheets apart.
class ComObjectTest : public ::testing::Test {
  protected:
    ComObjectTest()
        : book_(excel_.AddWorkbook(u"Book1.xlsx")),
          sheet1_(book_.AddSheet(u"Sheet1")),
          sheet2_(book_.AddSheet(u"Sheet2")) {
        sheet1_.SetValue(u"A1", Variant(0.5)).SetNumberFormat(u"A1", u"0.00%");
        sheet1_.SetValue(u"B2", Variant(u"text"));
        sheet1_.SetFormula(u"C3", u"=A1*2", Variant(1.0));
        sheet2_.SetValue(u"A1", Variant(7));
    }
    void SetUp() override {
        // The COM objects are apartment objects of the host thread, so each test runs in a
        // single-threaded apartment.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // Taken after the fixture is built and COM is initialised, so only objects made during the
        // test body count against it.
        baseline_ = LiveComObjects();
    }
    void TearDown() override {
        // Every COM object a test made is gone once the test has let go of it.
        EXPECT_EQ(LiveComObjects(), baseline_);
        CoUninitialize();
    }

    ExcelSim excel_;
    // These references are initialised from excel_ in declaration order, so excel_ must stay
    // declared before them.
    Workbook& book_;
    Sheet& sheet1_;
    Sheet& sheet2_;
    std::size_t baseline_ = 0;
};

// The way to a target object from the Application: property gets with their arguments.
struct Step {
    // The member to get at this step, with the arguments it is given.
    DISPID id;
    std::vector<Variant> args;
};

// Follows each step by a property get, so an empty path returns the starting object itself. The
// "bad reference" and "unknown member" cases use this to invoke on the Application directly.
DispatchRef Walk(DispatchRef object, const std::vector<Step>& path) {
    for (const Step& step : path) {
        object = object.Invoke(step.id, InvokeKind::PropertyGet, step.args).Object();
    }
    return object;
}

// Every case is walked and invoked twice: once on the portable Application, and once through COM
// with the bridge as client. The status and the described value must match, including failures
// such as a missing member, a put on a get-only member, an Excel error and a Nothing result.
TEST_F(ComObjectTest, AnswersAsThePortableObjects) {
    struct Case {
        const char* what;
        std::vector<Step> path;
        DISPID id;
        InvokeKind kind;
        std::vector<Variant> args;
    };
    const Case cases[] = {
        {"sheet name",
         {{xl::application::kActiveSheet, {}}},
         xl::worksheet::kName,
         InvokeKind::PropertyGet,
         {}},
        {"workbook full name",
         {{xl::application::kActiveWorkbook, {}}},
         xl::workbook::kFullName,
         InvokeKind::PropertyGet,
         {}},
        {"cell value",
         {{xl::application::kRange, {Variant(u"A1")}}},
         xl::range::kValue,
         InvokeKind::PropertyGet,
         {}},
        {"formatted text",
         {{xl::application::kRange, {Variant(u"A1")}}},
         xl::range::kText,
         InvokeKind::PropertyGet,
         {}},
        {"formula",
         {{xl::application::kRange, {Variant(u"C3")}}},
         xl::range::kFormula,
         InvokeKind::PropertyGet,
         {}},
        {"array of values",
         {{xl::application::kRange, {Variant(u"A1:C3")}}},
         xl::range::kValue,
         InvokeKind::PropertyGet,
         {}},
        {"address with arguments",
         {{xl::application::kRange, {Variant(u"B2:C3")}}},
         xl::range::kAddress,
         InvokeKind::PropertyGet,
         {Variant(false), Variant(false)}},
        {"row",
         {{xl::application::kRange, {Variant(u"B7")}}},
         xl::range::kRow,
         InvokeKind::PropertyGet,
         {}},
        {"returned range",
         {{xl::application::kRange, {Variant(u"B2")}}},
         xl::range::kOffset,
         InvokeKind::PropertyGet,
         {Variant(2), Variant(3)}},
        {"item by name",
         {{xl::application::kActiveWorkbook, {}}, {xl::workbook::kWorksheets, {}}},
         xl::collection::kItem,
         InvokeKind::PropertyGet,
         {Variant(u"Sheet2")}},
        {"method",
         {{xl::application::kActiveWorkbook, {}}},
         xl::workbook::kActivate,
         InvokeKind::Method,
         {}},
        {"Nothing",
         {{xl::application::kRange, {Variant(u"A1")}}},
         xl::range::kComment,
         InvokeKind::PropertyGet,
         {}},
        {"Excel's error",
         {{xl::application::kRange, {Variant(u"A1")}}},
         xl::range::kSpecialCells,
         InvokeKind::Method,
         {Variant(xl::cell_type::kComments)}},
        {"bad reference",
         {},
         xl::application::kRange,
         InvokeKind::PropertyGet,
         {Variant(u"no such place")}},
        {"unknown member", {}, 0x7777, InvokeKind::PropertyGet, {}},
        {"put on a get-only member",
         {{xl::application::kRange, {Variant(u"A1")}}},
         xl::range::kRow,
         InvokeKind::PropertyPut,
         {Variant(3)}},
    };
    const DispatchRef portableApp = excel_.Application();
    ComPtr<IDispatch> com = ComApplicationOf(portableApp, nullptr);
    ASSERT_TRUE(com);
    // The bridge is the client here: it is what the add-in reaches Excel through.
    const DispatchRef comApp = gridmate::WrapDispatch(com.Get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both walks start from their own Application, one portable and one over COM, and follow
        // the same path.
        const DispatchRef direct = Walk(portableApp, c.path);
        const DispatchRef viaCom = Walk(comApp, c.path);
        // Both routes must agree on whether the target exists before their answers can be
        // compared.
        ASSERT_EQ(static_cast<bool>(direct), static_cast<bool>(viaCom));
        const InvokeResult expected = direct.Invoke(c.id, c.kind, c.args);
        const InvokeResult answered = viaCom.Invoke(c.id, c.kind, c.args);
        // Failure statuses must survive the round trip through COM and the bridge unchanged, not
        // only successes.
        EXPECT_EQ(answered.status, expected.status);
        // Describe lets returned objects be compared by name or address, since the two routes hand
        // back different handles.
        EXPECT_EQ(Describe(answered.value), Describe(expected.value));
    }
}

// A put made through raw COM must change the simulated cell, read back through the portable range.
// A put whose value is not named DISPID_PROPERTYPUT must fail and leave the cell alone.
TEST_F(ComObjectTest, PutsReachTheWorkbook) {
    ComPtr<IDispatch> app = ComApplicationOf(excel_.Application(), nullptr);
    ComPtr<IDispatch> range = RawObject(app.Get(), xl::application::kRange, {Variant(u"D4")});
    ASSERT_TRUE(range);
    EXPECT_EQ(RawInvoke(range.Get(), xl::range::kValue, DISPATCH_PROPERTYPUT, {Variant(42)}).status,
              S_OK);
    // The stored 42 reads back as a double, so AsDouble is used to compare it.
    EXPECT_EQ(excel_.RangeObject(sheet1_, u"D4").Get(xl::range::kValue).value.AsDouble(), 42);

    // A put must name its value as DISPID_PROPERTYPUT.
    EXPECT_EQ(
        RawInvoke(range.Get(), xl::range::kValue, DISPATCH_PROPERTYPUT, {Variant(1)}, false).status,
        DISP_E_PARAMNOTFOUND);
    // The refused put did not write its 1 into D4.
    EXPECT_EQ(excel_.RangeObject(sheet1_, u"D4").Get(xl::range::kValue).value.AsDouble(), 42);
}

// Errors that Excel itself raises come back as DISP_E_EXCEPTION with kExcelError in the EXCEPINFO.
// Errors in the call itself, such as an unknown member, a bad argument type or a named argument,
// come back as the HRESULT with no exception.
TEST_F(ComObjectTest, ExcelErrorsComeAsExceptionsAndCallErrorsDirectly) {
    ComPtr<IDispatch> app = ComApplicationOf(excel_.Application(), nullptr);
    RawResult bad = RawInvoke(app.Get(), xl::application::kRange, DISPATCH_PROPERTYGET,
                              {Variant(u"no such place")});
    EXPECT_EQ(bad.status, DISP_E_EXCEPTION);
    EXPECT_EQ(bad.scode, hr::kExcelError);

    // The fault injected into ActiveSheet must also surface as an exception. It is cleared right
    // away so that later calls in this test are unaffected.
    excel_.FailMember(ObjectKind::Application, xl::application::kActiveSheet);
    RawResult failed =
        RawInvoke(app.Get(), xl::application::kActiveSheet, DISPATCH_PROPERTYGET, {});
    EXPECT_EQ(failed.status, DISP_E_EXCEPTION);
    EXPECT_EQ(failed.scode, hr::kExcelError);
    excel_.ClearFaults();

    EXPECT_EQ(RawInvoke(app.Get(), 0x7777, DISPATCH_PROPERTYGET, {}).status, DISP_E_MEMBERNOTFOUND);

    // An argument without a portable form is reported with its place in rgvarg.
    VARIANT args[2];
    // Both VARIANTs start out as VT_EMPTY, so nothing stray is read from them.
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    V_VT(&args[0]) = VT_BSTR;
    V_BSTR(&args[0]) = nullptr;
    // rgvarg[1] is the first declared argument, since rgvarg runs last-first. VT_FILETIME has no
    // portable form, so argError must come back as 1: the position in rgvarg, not in declared
    // order.
    V_VT(&args[1]) = VT_FILETIME;
    DISPPARAMS params{args, nullptr, 2, 0};
    // Starts at 99 so the check proves Invoke wrote the position.
    UINT argError = 99;
    EXPECT_EQ(app->Invoke(xl::application::kRange, IID_NULL, LOCALE_USER_DEFAULT,
                          DISPATCH_PROPERTYGET, &params, nullptr, nullptr, &argError),
              DISP_E_BADVARTYPE);
    EXPECT_EQ(argError, 1u);

    // Named arguments other than a put's value are not understood.
    DISPID named = 1;
    // rgvarg[1] is made convertible again so that only the named argument can cause the failure.
    V_VT(&args[1]) = VT_BSTR;
    V_BSTR(&args[1]) = nullptr;
    // Named DISPID 1 is not DISPID_PROPERTYPUT, so the call must be refused with
    // DISP_E_NONAMEDARGS even though it is a get.
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
    EXPECT_EQ(app->Invoke(xl::application::kRange, IID_NULL, LOCALE_USER_DEFAULT,
                          DISPATCH_PROPERTYGET, &params, nullptr, nullptr, nullptr),
              DISP_E_NONAMEDARGS);
}

// Names resolve case-insensitively to xlsim's DISPIDs. An unknown member gives DISP_E_UNKNOWNNAME
// and DISPID_UNKNOWN. A parameter name after a known member also gives DISP_E_UNKNOWNNAME, yet the
// member's own DISPID is still filled in.
TEST_F(ComObjectTest, NamesResolveAsXlsimKnowsThem) {
    ComPtr<IDispatch> app = ComApplicationOf(excel_.Application(), nullptr);
    struct Case {
        std::vector<const wchar_t*> names;
        HRESULT status;
        DISPID first;
    };
    const Case cases[] = {
        {{L"ActiveSheet"}, S_OK, xl::application::kActiveSheet},
        {{L"activesheet"}, S_OK, xl::application::kActiveSheet},
        {{L"NoSuchMember"}, DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
        {{L"Range", L"Cell1"}, DISP_E_UNKNOWNNAME, xl::application::kRange},
    };
    for (const Case& c : cases) {
        std::vector<LPOLESTR> names;
        for (const wchar_t* name : c.names) {
            names.push_back(const_cast<LPOLESTR>(name));
        }
        // Preset to 12345 so that every slot must be written by GetIDsOfNames, including those it
        // does not resolve.
        std::vector<DISPID> ids(names.size(), 12345);
        EXPECT_EQ(app->GetIDsOfNames(IID_NULL, names.data(), static_cast<UINT>(names.size()),
                                     LOCALE_USER_DEFAULT, ids.data()),
                  c.status);
        // For {"Range", "Cell1"}, ids[0] is kRange even though the call as a whole fails.
        EXPECT_EQ(ids[0], c.first);
        for (std::size_t i = 1; i < ids.size(); ++i) {
            EXPECT_EQ(ids[i], DISPID_UNKNOWN);
        }
    }
}

// Repeated requests for one portable object give one COM object. ComApplicationOf and ComObjectOf
// return the same pointer for the Application. Two gets of ActiveSheet compare equal by IUnknown.
// The active workbook and Workbooks(1) are one object and differ from the sheet.
TEST_F(ComObjectTest, TheSameObjectHasTheSameIdentity) {
    ComPtr<IDispatch> app = ComApplicationOf(excel_.Application(), nullptr);
    EXPECT_EQ(ComApplicationOf(excel_.Application(), nullptr).Get(), app.Get());
    EXPECT_EQ(ComObjectOf(excel_.Application()).Get(), app.Get());

    ComPtr<IDispatch> sheet = RawObject(app.Get(), xl::application::kActiveSheet);
    ComPtr<IDispatch> again = RawObject(app.Get(), xl::application::kActiveSheet);
    ASSERT_TRUE(sheet && again);
    EXPECT_EQ(Identity(sheet.Get()).Get(), Identity(again.Get()).Get());

    ComPtr<IDispatch> workbook = RawObject(app.Get(), xl::application::kActiveWorkbook);
    ComPtr<IDispatch> books = RawObject(app.Get(), xl::application::kWorkbooks);
    ComPtr<IDispatch> first = RawObject(books.Get(), xl::collection::kItem, {Variant(1)});
    EXPECT_EQ(Identity(workbook.Get()).Get(), Identity(first.Get()).Get());
    EXPECT_NE(Identity(workbook.Get()).Get(), Identity(sheet.Get()).Get());

    // Through the bridge, as the add-in compares them.
    const DispatchRef viaBridge = gridmate::WrapDispatch(app.Get());
    // The bridge's SameObject must reach the same answer when comparing the two wrapped sheets.
    EXPECT_TRUE(viaBridge.Get(xl::application::kActiveSheet)
                    .Object()
                    .SameObject(viaBridge.Get(xl::application::kActiveSheet).Object()));
}

// Ranges that come back through COM are handed to Union as arguments. FromComVariant turns them
// back into the simulated ranges, so xlsim can join them into "$A$1,$C$3" rather than rejecting
// them as foreign objects.
TEST_F(ComObjectTest, ObjectsHandedBackAreTheSimulatedOnes) {
    ComPtr<IDispatch> app = ComApplicationOf(excel_.Application(), nullptr);
    const DispatchRef viaBridge = gridmate::WrapDispatch(app.Get());
    DispatchRef a1 = viaBridge.Get(xl::application::kRange, {Variant(u"A1")}).Object();
    DispatchRef c3 = viaBridge.Get(xl::application::kRange, {Variant(u"C3")}).Object();
    InvokeResult joined = viaBridge.Call(xl::application::kUnion, {Variant(a1), Variant(c3)});
    ASSERT_TRUE(joined.ok());
    EXPECT_EQ(joined.Object().Get(xl::range::kAddress).value.AsString(), u"$A$1,$C$3");
}

// Only the Application answers the _Application IID and IConnectionPointContainer; a workbook
// answers neither. The container knows no other source interface, and its enumeration yields
// exactly one connection point: the application events. The second Next returns S_FALSE.
TEST_F(ComObjectTest, OnlyTheApplicationIsExcelWithEvents) {
    ComPtr<IDispatch> app = ComApplicationOf(excel_.Application(), nullptr);
    ComPtr<IDispatch> workbook = RawObject(app.Get(), xl::application::kActiveWorkbook);
    EXPECT_TRUE(app.As<IDispatch>(kIidApplication));
    EXPECT_TRUE(app.As<IConnectionPointContainer>(IID_IConnectionPointContainer));
    EXPECT_FALSE(workbook.As<IDispatch>(kIidApplication));
    EXPECT_FALSE(workbook.As<IConnectionPointContainer>(IID_IConnectionPointContainer));

    auto container = app.As<IConnectionPointContainer>(IID_IConnectionPointContainer);
    ComPtr<IConnectionPoint> other;
    EXPECT_EQ(container->FindConnectionPoint(IID_IPropertyNotifySink, other.Receive()),
              CONNECT_E_NOCONNECTION);
    ComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(container->EnumConnectionPoints(points.Receive()), S_OK);
    ComPtr<IConnectionPoint> only;
    ULONG fetched = 0;
    ASSERT_EQ(points->Next(1, only.Receive(), &fetched), S_OK);
    IID source{};
    EXPECT_EQ(only->GetConnectionInterface(&source), S_OK);
    EXPECT_TRUE(IsEqualIID(source, kIidApplicationEvents));
    ComPtr<IConnectionPoint> more;
    EXPECT_EQ(points->Next(1, more.Receive(), &fetched), S_FALSE);
}

// A COM sink as an add-in would connect it: records each call and may cancel.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class RecordingSink final : public gridmate::win::ComObject<
                                gridmate::win::Implements<IDispatch, &kIidApplicationEvents>> {
  public:
    // One event as the sink received it: its DISPID, the VARTYPE of each argument, and each
    // argument converted to portable form.
    struct Call {
        DISPID event;
        std::vector<VARTYPE> types;
        std::vector<Variant> args;  // declared order
    };

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    // rgvarg is walked from its last element down to index 0, so types and args end up in declared
    // order. When cancel is set, every by-reference Boolean is set to VARIANT_TRUE through its
    // pointer; that is how a Cancel flag reaches the raiser. The returned status lets a test make
    // a delivery fail and see it in the EventLog.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID event, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT*, EXCEPINFO*, UINT*) override {
        EXPECT_EQ(flags, DISPATCH_METHOD);
        Call call{event, {}, {}};
        for (UINT i = params->cArgs; i-- > 0;) {
            VARIANT& arg = params->rgvarg[i];
            call.types.push_back(arg.vt);
            Variant value;
            // The conversion status is ignored; value stays default-constructed if conversion
            // fails.
            FromComVariant(arg, value);
            call.args.push_back(value);
            if (cancel && arg.vt == (VT_BOOL | VT_BYREF)) {
                *arg.pboolVal = VARIANT_TRUE;
            }
        }
        calls.push_back(std::move(call));
        return status;
    }

    // Lets a test check that Unadvise released the connection point's reference to the sink.
    ULONG refs() const { return RefCount(); }

    bool cancel = false;
    HRESULT status = S_OK;
    std::vector<Call> calls;
};
#pragma GCC diagnostic pop

// Advising a sink on the connection point registers it with xlsim, so SinkCount goes to 1. Four
// user actions follow: a selection, a save and a close with cancel set, and a selection whose
// delivery fails. That yields four deliveries: two selection changes and one failure, the last.
// After Unadvise the sink gets nothing more and holds only the test's own reference.
TEST_F(ComObjectTest, EventsReachAComSinkAndCancelComesBack) {
    auto log = std::make_shared<EventLog>();
    ComPtr<IDispatch> app = ComApplicationOf(excel_.Application(), log);
    auto container = app.As<IConnectionPointContainer>(IID_IConnectionPointContainer);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(kIidApplicationEvents, point.Receive()), S_OK);
    const ComPtr<RecordingSink> sink = gridmate::win::MakeComObject<RecordingSink>();
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);
    EXPECT_EQ(excel_.SinkCount(), 1u);

    excel_.UserSelect(sheet1_, u"B2:C3");
    ASSERT_EQ(sink->calls.size(), 1u);
    EXPECT_EQ(sink->calls[0].event, xl::event::kSheetSelectionChange);
    // The selection event carries the sheet and the selected range, both as dispatch objects.
    EXPECT_EQ(sink->calls[0].types, (std::vector<VARTYPE>{VT_DISPATCH, VT_DISPATCH}));
    EXPECT_EQ(Describe(sink->calls[0].args[0]), "object Sheet1");
    EXPECT_EQ(Describe(sink->calls[0].args[1]), "object at $B$2:$C$3");

    sink->cancel = true;
    // The sink's VARIANT_TRUE through the by-reference argument cancels the save, so
    // UserSaveWorkbook reports false.
    EXPECT_FALSE(excel_.UserSaveWorkbook(book_));
    EXPECT_EQ(sink->calls.back().types,
              (std::vector<VARTYPE>{VT_DISPATCH, VT_BOOL, VT_BOOL | VT_BYREF}));
    // The close event has only the workbook and the by-reference flag; setting it cancels the
    // close as well.
    EXPECT_FALSE(excel_.UserCloseWorkbook(book_));
    EXPECT_EQ(sink->calls.back().types, (std::vector<VARTYPE>{VT_DISPATCH, VT_BOOL | VT_BYREF}));
    sink->cancel = false;
    sink->status = E_FAIL;
    excel_.UserSelect(sheet1_, u"A1");

    // Deliveries: selection (S_OK), save (S_OK), close (S_OK), selection (E_FAIL), which gives
    // Count 2 for selection changes and 1 failure.
    ASSERT_EQ(log->Deliveries().size(), 4u);
    EXPECT_EQ(log->Count(xl::event::kSheetSelectionChange), 2u);
    EXPECT_EQ(log->Failures(), 1u);
    EXPECT_EQ(log->Deliveries().back().status, E_FAIL);

    sink->calls.clear();
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    // A cookie already unadvised is unknown to the connection point.
    EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(excel_.SinkCount(), 0u);
    // A count of 1 is the test's own reference, so the connection point kept none after Unadvise.
    EXPECT_EQ(sink->refs(), 1u);
    excel_.UserSelect(sheet2_, u"A1");
    EXPECT_TRUE(sink->calls.empty());
}

// The add-in's road: the bridge advises a portable sink on the COM Application.
class CancellingSink final : public gridmate::IEventSink {
  public:
    // Writing into the span is how a portable sink sets a by-reference argument. For
    // WorkbookBeforeClose, args[1] is the Cancel flag after the workbook, and the bridge passes it
    // back to COM.
    void OnEvent(gridmate::DispId event, std::span<Variant> args) override {
        events.push_back(event);
        if (event == xl::event::kWorkbookBeforeClose) {
            args[1] = Variant(true);
        }
    }
    std::vector<gridmate::DispId> events;
};

// The bridge, wrapping the COM Application with the events IID, advises a portable sink through
// the connection point. Selecting on Sheet2 raises deactivate, activate and selection change, in
// that order. The sink's cancel stops the close. Once the bridge lets go, xlsim has no sinks left.
TEST_F(ComObjectTest, TheBridgeConnectsThroughTheConnectionPoint) {
    ComPtr<IDispatch> app = ComApplicationOf(excel_.Application(), nullptr);
    auto sink = std::make_shared<CancellingSink>();
    {
        const DispatchRef viaBridge = gridmate::WrapDispatch(app.Get(), kIidApplicationEvents);
        std::uint32_t cookie = 0;
        ASSERT_EQ(viaBridge.get()->Advise(sink, cookie), S_OK);
        excel_.UserSelect(sheet2_, u"A1");
        EXPECT_FALSE(excel_.UserCloseWorkbook(book_));
        EXPECT_EQ(sink->events,
                  (std::vector<gridmate::DispId>{
                      xl::event::kSheetDeactivate, xl::event::kSheetActivate,
                      xl::event::kSheetSelectionChange, xl::event::kWorkbookBeforeClose}));
        // Unadvise goes through the bridge while viaBridge still holds the COM Application.
        EXPECT_EQ(viaBridge.get()->Unadvise(cookie), S_OK);
    }
    EXPECT_EQ(excel_.SinkCount(), 0u);
}

// The count is taken with the Application alive, so it includes it. Ranges and their worksheets
// fetched through the bridge raise the count, and the count returns once the handles are dropped.
// Releasing the test's only reference to the Application must then return 0, so the object is gone
// before TearDown compares with the baseline.
TEST_F(ComObjectTest, ReleasedObjectsGoAndTheApplicationCountsBack) {
    ComPtr<IDispatch> app = ComApplicationOf(excel_.Application(), nullptr);
    const std::size_t withApplication = LiveComObjects();
    {
        const DispatchRef viaBridge = gridmate::WrapDispatch(app.Get());
        std::vector<DispatchRef> held;
        for (const char16_t* address : {u"A1", u"B2:C3", u"Sheet2!A1"}) {
            DispatchRef range = viaBridge.Get(xl::application::kRange, {Variant(address)}).Object();
            ASSERT_TRUE(range);
            // The worksheet of each range is held as well; "Sheet2!A1" yields a sheet other than
            // the active one.
            held.push_back(range.Get(xl::range::kWorksheet).Object());
            held.push_back(std::move(range));
        }
        // Only a rise is checked; how many objects the three ranges and their sheets add is left
        // open.
        EXPECT_GT(LiveComObjects(), withApplication);
    }
    EXPECT_EQ(LiveComObjects(), withApplication);
    // Detach hands over the reference so Release's return value can be checked; the ComPtr then no
    // longer releases it.
    IDispatch* raw = app.Detach();
    EXPECT_EQ(raw->Release(), 0u);
}

}  // namespace
}  // namespace xlsim::com
