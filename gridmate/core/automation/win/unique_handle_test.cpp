/*
 * Checks UniqueHandle's ownership rules with a traits type whose handles are plain ints and whose
 * Close records each value in g_closed, so every test can compare the exact closes it expects.
 */
#include "gridmate/core/automation/win/unique_handle.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace gridmate::win {
namespace {

// Handles are numbers here; -1 is "none" (as INVALID_HANDLE_VALUE is for files), so 0 is a real
// handle. Every close is recorded.
std::vector<int> g_closed;

struct NumberTraits {
    using Type = int;
    static Type Invalid() noexcept { return -1; }
    static void Close(Type handle) noexcept { g_closed.push_back(handle); }
};
using UniqueNumber = UniqueHandle<NumberTraits>;

// Copying is disabled and the bool conversion is explicit, so an owner cannot be duplicated or
// silently used as a number.
static_assert(!std::is_copy_constructible_v<UniqueNumber>);
static_assert(!std::is_copy_assignable_v<UniqueNumber>);
static_assert(!std::is_convertible_v<UniqueNumber, bool>);

class UniqueHandleTest : public ::testing::Test {
  protected:
    // g_closed is shared by all tests, so it is emptied before each one.
    void SetUp() override { g_closed.clear(); }
};

// Only the zero handle is closed at scope end: the default owner holds -1, and Close is never
// called with -1.
TEST_F(UniqueHandleTest, ClosesItsHandleOnceWhenItGoes) {
    {
        UniqueNumber empty;
        EXPECT_FALSE(empty);
        UniqueNumber zero(0);
        EXPECT_TRUE(zero);
        EXPECT_EQ(zero.Get(), 0);
    }
    EXPECT_EQ(g_closed, std::vector<int>{0});
}

TEST_F(UniqueHandleTest, MovingHandsTheHandleOver) {
    {
        UniqueNumber first(1);
        UniqueNumber second(std::move(first));
        EXPECT_FALSE(first);  // a moved-from owner is empty
        EXPECT_EQ(second.Get(), 1);

        UniqueNumber third(3);
        third = std::move(second);  // closes 3, takes 1
        EXPECT_EQ(g_closed, std::vector<int>{3});
        EXPECT_EQ(third.Get(), 1);
        // A self-move-assignment must keep the handle, neither closing it nor emptying the owner.
        auto& self = third;
        third = std::move(self);
        EXPECT_EQ(third.Get(), 1);
    }
    EXPECT_EQ(g_closed, (std::vector<int>{3, 1}));
}

TEST_F(UniqueHandleTest, ResetReceiveAndDetach) {
    struct Case {
        std::string name;
        void (*act)(UniqueNumber&);
        std::vector<int> closedByAct;
        int heldAfter;
    };
    const Case cases[] = {
        {"Reset to another", [](UniqueNumber& h) { h.Reset(8); }, {7}, 8},
        {"Reset to none", [](UniqueNumber& h) { h.Reset(); }, {7}, -1},
        {"Receive", [](UniqueNumber& h) { *h.Receive() = 9; }, {7}, 9},
        {"Detach", [](UniqueNumber& h) { EXPECT_EQ(h.Detach(), 7); }, {}, -1},
    };
    for (const Case& c : cases) {
        g_closed.clear();
        {
            UniqueNumber handle(7);
            c.act(handle);
            EXPECT_EQ(g_closed, c.closedByAct) << c.name;
            EXPECT_EQ(handle.Get(), c.heldAfter) << c.name;
        }
        // An owner still holding a handle after act closes it when it goes. The final list is
        // therefore act's closes plus heldAfter, unless heldAfter is -1; after Detach there is
        // nothing left to close.
        std::vector<int> closedAtEnd = c.closedByAct;
        if (c.heldAfter != -1) {
            closedAtEnd.push_back(c.heldAfter);
        }
        EXPECT_EQ(g_closed, closedAtEnd) << c.name;
    }
}

}  // namespace
}  // namespace gridmate::win
