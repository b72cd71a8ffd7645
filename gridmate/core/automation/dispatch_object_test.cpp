/*
 * Tests DispatchRef over two in-memory fakes derived from RefCountedDispatchObject. Probe counts
 * its live instances through an int owned by the test and records the id, kind and arguments of
 * its last Invoke. This lets the tests check reference counting and the argument order that Get,
 * Put and Call produce. Properties answers a fixed result per id, so GetInt, GetDouble and GetText
 * can be checked against success, failure, wrong type and out-of-range values.
 */
#include "gridmate/core/automation/dispatch_object.h"

#include <gtest/gtest.h>

#include <vector>

namespace gridmate {
namespace {

// Records its calls and counts live instances so leaks and double releases show.
class Probe : public RefCountedDispatchObject {
  public:
    // The counter belongs to the test. Incrementing it here and decrementing it in the destructor
    // makes a deletion through Release visible as a change in live.
    explicit Probe(int* live) : live_(live) { ++*live_; }
    ~Probe() override { --*live_; }

    InvokeResult Invoke(DispId id, InvokeKind kind, std::span<const Variant> args) override {
        lastId = id;
        lastKind = kind;
        lastArgs.assign(args.begin(), args.end());
        // Id 99 is the failing member, used to check that a failure status reaches the caller
        // unchanged.
        if (id == 99) {
            return {hr::kExcelError, {}};
        }
        // Returning the argument count gives every successful call an Int result, which is never
        // an object.
        return {hr::kOk, Variant(static_cast<std::int32_t>(args.size()))};
    }
    IdResult GetIdOfName(std::u16string_view name) override {
        // Only "Value" resolves, to id 6; any other name answers kUnknownName.
        if (name == u"Value") {
            return {hr::kOk, 6};
        }
        return {hr::kUnknownName, 0};
    }

    DispId lastId = 0;
    InvokeKind lastKind = InvokeKind::Method;
    std::vector<Variant> lastArgs;

  private:
    int* live_;
};

// Follows one object through a copy, a move, Reset and a Variant. live stays at 1 while any of a,
// c or held owns a reference, and drops to 0 only when the scope ends and the variant goes.
TEST(DispatchRefTest, LastReferenceDeletesTheObject) {
    int live = 0;
    {
        DispatchRef a = MakeDispatch<Probe>(&live);
        EXPECT_EQ(live, 1);
        DispatchRef b = a;
        DispatchRef c = std::move(b);
        EXPECT_FALSE(b);
        a.Reset();
        EXPECT_EQ(live, 1);
        Variant held(c);
        c = DispatchRef();
        EXPECT_EQ(live, 1);  // still held by the variant
    }
    EXPECT_EQ(live, 0);
}

// Assigning through an alias reaches the this == &other guard; live staying at 1 shows that no
// reference was lost or added.
TEST(DispatchRefTest, SelfAssignmentKeepsTheObject) {
    int live = 0;
    DispatchRef a = MakeDispatch<Probe>(&live);
    DispatchRef& alias = a;
    a = alias;
    EXPECT_TRUE(a);
    EXPECT_EQ(live, 1);
}

// Every entry point on a default-constructed handle answers kPointer instead of dereferencing
// null.
TEST(DispatchRefTest, EmptyHandleFailsEveryCallQuietly) {
    DispatchRef none;
    EXPECT_EQ(none.Get(6).status, hr::kPointer);
    EXPECT_EQ(none.Put(6, Variant(1)).status, hr::kPointer);
    EXPECT_EQ(none.Call(0xEB).status, hr::kPointer);
    EXPECT_EQ(none.GetIdOfName(u"Value").status, hr::kPointer);
    EXPECT_EQ(none.IdentityKey(), nullptr);
    EXPECT_FALSE(none.Get(6).Object());
}

TEST(DispatchRefTest, PutPassesTheValueLast) {
    int live = 0;
    DispatchRef ref = MakeDispatch<Probe>(&live);
    // The raw Probe is read to see what it recorded, while ref keeps it alive.
    auto* probe = static_cast<Probe*>(ref.get());
    // One positional Missing plus the value: Probe must see [Missing, "new"], with the value last.
    ref.Put(6, Variant(u"new"), {Variant::Missing()});
    EXPECT_EQ(probe->lastKind, InvokeKind::PropertyPut);
    ASSERT_EQ(probe->lastArgs.size(), 2u);
    EXPECT_TRUE(probe->lastArgs[0].IsMissing());
    EXPECT_EQ(probe->lastArgs[1], Variant(u"new"));

    ref.Call(0xAA, {Variant(2), Variant(3)});
    EXPECT_EQ(probe->lastKind, InvokeKind::Method);
    EXPECT_EQ(probe->lastArgs[0], Variant(2));
    EXPECT_EQ(probe->lastArgs[1], Variant(3));
}

TEST(DispatchRefTest, FailureStatusAndObjectOfNonObjectResult) {
    int live = 0;
    DispatchRef ref = MakeDispatch<Probe>(&live);
    InvokeResult failed = ref.Get(99);
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.status, hr::kExcelError);
    EXPECT_FALSE(ref.Get(1).Object());  // an Int result is no object
}

// Answers a fixed value for each property; id 9 fails although it carries a number.
class Properties : public RefCountedDispatchObject {
  public:
    // Id 9 carries a number alongside a failure status, which shows that the readers go by status
    // and not by whether a value is present. Id 8 falls to the default and gives an empty Variant.
    InvokeResult Invoke(DispId id, InvokeKind, std::span<const Variant>) override {
        switch (id) {
            case 1:
                return {hr::kOk, Variant(7)};
            case 2:
                return {hr::kOk, Variant(2.5)};
            case 3:
                return {hr::kOk, Variant(u"Sheet1")};
            case 4:
                return {hr::kOk, Variant(1e12)};
            case 9:
                return {hr::kExcelError, Variant(5)};
            default:
                return {hr::kOk, {}};
        }
    }
    IdResult GetIdOfName(std::u16string_view) override { return {hr::kUnknownName, 0}; }
};

TEST(DispatchRefTest, ReadersGiveAPropertyOnlyWhenTheCallSucceedsAndTheValueFits) {
    const DispatchRef ref = MakeDispatch<Properties>();
    std::int32_t number = -1;
    EXPECT_TRUE(ref.GetInt(1, number));
    EXPECT_EQ(number, 7);
    EXPECT_TRUE(ref.GetInt(2, number));  // rounded half to even
    EXPECT_EQ(number, 2);
    // number is reset so that each following failure can be shown to leave out untouched at -1.
    number = -1;
    EXPECT_FALSE(ref.GetInt(3, number));  // a string
    EXPECT_FALSE(ref.GetInt(4, number));  // out of range
    EXPECT_FALSE(ref.GetInt(9, number));  // a failed call
    EXPECT_FALSE(DispatchRef().GetInt(1, number));
    EXPECT_EQ(number, -1);

    double value = -1;
    EXPECT_TRUE(ref.GetDouble(2, value));
    EXPECT_EQ(value, 2.5);
    EXPECT_TRUE(ref.GetDouble(1, value));
    EXPECT_EQ(value, 7.0);
    value = -1;
    EXPECT_FALSE(ref.GetDouble(3, value));
    EXPECT_FALSE(ref.GetDouble(9, value));
    EXPECT_FALSE(ref.GetDouble(8, value));  // empty
    EXPECT_EQ(value, -1);

    // Only a string result gives text: the Int at id 1, the failed call at id 9 and an empty
    // handle all give an empty string.
    EXPECT_EQ(ref.GetText(3), u"Sheet1");
    EXPECT_EQ(ref.GetText(1), u"");
    EXPECT_EQ(ref.GetText(9), u"");
    EXPECT_EQ(DispatchRef().GetText(3), u"");
}

// SameObject compares identity keys. A copy shares its object's key, while two Probes each use
// their own address, so they differ; Variant equality follows the same split.
TEST(DispatchRefTest, LateBindingAndIdentity) {
    int live = 0;
    DispatchRef a = MakeDispatch<Probe>(&live);
    DispatchRef b = MakeDispatch<Probe>(&live);
    EXPECT_EQ(a.GetIdOfName(u"Value").id, 6);
    EXPECT_EQ(a.GetIdOfName(u"Nope").status, hr::kUnknownName);
    DispatchRef a2 = a;
    EXPECT_TRUE(a.SameObject(a2));
    EXPECT_FALSE(a.SameObject(b));
    EXPECT_EQ(Variant(a), Variant(a2));
    EXPECT_NE(Variant(a), Variant(b));
}

// The base Advise, reached through get(), answers kNotImplemented and zeroes the cookie, which
// started at 7.
TEST(DispatchRefTest, DefaultAdviseIsNotImplemented) {
    int live = 0;
    DispatchRef a = MakeDispatch<Probe>(&live);
    std::uint32_t cookie = 7;
    EXPECT_EQ(a.get()->Advise(nullptr, cookie), hr::kNotImplemented);
    EXPECT_EQ(cookie, 0u);
}

}  // namespace
}  // namespace gridmate
