// A test's changes to a guarded key are undone, whatever they were, and nothing else is touched.
#include "testing/win/registry_restore.h"

#include <gtest/gtest.h>

#include <string>

namespace gridmate::testing {
namespace {

// Scratch keys of this program, below the parent the other registry tests use.
const std::wstring kParent = L"Software\\Veltrum\\GridmateTests";

// Each UTF-16 unit is cut down to a char, which is enough for the ASCII paths and values in
// failure messages.
std::string Narrow(const std::set<std::wstring>& lines) {
    std::string out;
    for (const std::wstring& line : lines) {
        out += std::string(line.begin(), line.end()) + "\n";
    }
    return out;
}

void SetString(const std::wstring& path, const wchar_t* name, const std::wstring& text) {
    // The size includes the terminating null, as REG_SZ data carries it. The ASSERT returns only
    // from this helper, not from the calling test.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), name, REG_SZ, text.c_str(),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

void SetDword(const std::wstring& path, const wchar_t* name, DWORD value) {
    ASSERT_EQ(
        RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), name, REG_DWORD, &value, sizeof(value)),
        ERROR_SUCCESS);
}

bool Exists(const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

// The counts start at 1 so that a failed query leaves the key in place.
void DeleteIfEmpty(const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return;
    }
    DWORD subkeys = 1;
    DWORD values = 1;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                     nullptr, nullptr, nullptr);
    RegCloseKey(key);
    if (subkeys == 0 && values == 0) {
        RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
    }
}

// Each test works in a scratch key of its own, removed afterwards with the parents left empty.
class RegistryRestoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The scratch name holds the process id, so this clears only a key left by an earlier run
        // that had the same id.
        RegDeleteTreeW(HKEY_CURRENT_USER, scratch_.c_str());  // left over from a killed run
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, scratch_.c_str());
        // The scratch parent is tried before its own parent, because the outer key can only go
        // once the inner one has.
        DeleteIfEmpty(kParent);
        DeleteIfEmpty(L"Software\\Veltrum");
    }

    const std::wstring scratch_ = kParent + L"\\restore-" + std::to_wstring(GetCurrentProcessId());
};

TEST_F(RegistryRestoreTest, EveryKindOfChangeIsUndone) {
    const std::wstring key = scratch_ + L"\\Settings";
    // A null name sets the key's default value.
    SetString(key, nullptr, L"default");
    SetString(key, L"Name", L"kept");
    SetDword(key, L"Count", 7);
    SetDword(key + L"\\Toolbar", L"ShowDataShowPane", 0);
    SetString(key + L"\\Toolbar\\Deeper", L"Text", L"deep");
    SetString(key + L"\\Gone", L"Text", L"removed by the test");
    // A zero-length binary value tests the empty-data path of both copying and writing back.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"Empty", REG_BINARY, nullptr, 0),
              ERROR_SUCCESS);
    const std::set<std::wstring> before = RegistryLines(HKEY_CURRENT_USER, key);
    // The setup gives 4 key lines (Settings, Toolbar, Deeper, Gone) and 7 value lines, 11 in all,
    // so fewer than 10 means it did not take.
    ASSERT_GE(before.size(), 10u);
    {
        ScopedRegistryRestore guard(HKEY_CURRENT_USER, key);
        SetString(key, nullptr, L"changed");
        SetDword(key, L"Count", 8);
        SetDword(key, L"Added", 1);
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"Name");
        SetDword(key + L"\\Toolbar", L"ShowDataShowPane", 1);
        SetDword(key + L"\\New\\Deep", L"Value", 1);
        RegDeleteTreeW(HKEY_CURRENT_USER, (key + L"\\Gone").c_str());
        // The tree must differ here, so that equality afterwards shows the guard restored it and
        // not that nothing changed.
        ASSERT_NE(RegistryLines(HKEY_CURRENT_USER, key), before);
    }
    // The guard's scope has ended, so this reads the tree after the destructor has run.
    const std::set<std::wstring> after = RegistryLines(HKEY_CURRENT_USER, key);
    EXPECT_EQ(after, before) << "now:\n" << Narrow(after) << "was:\n" << Narrow(before);
}

TEST_F(RegistryRestoreTest, AKeyThatWasMissingGoesWithTheParentsMadeForIt) {
    // The Sibling value makes scratch_ exist before the guard, so only Made, Made\On and
    // Made\On\The are recorded as missing parents.
    SetString(scratch_, L"Sibling", L"stays");
    const std::wstring key = scratch_ + L"\\Made\\On\\The\\Way";
    {
        ScopedRegistryRestore guard(HKEY_CURRENT_USER, key);
        SetDword(key + L"\\Toolbar", L"ShowHighLightCell", 1);
        // This value keeps Made non-empty, so cleanup removes The and On but must stop at Made.
        SetString(scratch_ + L"\\Made", L"Value", L"in a parent that was made");
    }
    EXPECT_FALSE(Exists(key));
    EXPECT_FALSE(Exists(scratch_ + L"\\Made\\On"));
    // A parent that holds something the test put there stays, and so does what existed before.
    EXPECT_TRUE(Exists(scratch_ + L"\\Made"));
    // The two lines are Made's own path and its Value line.
    EXPECT_EQ(RegistryLines(HKEY_CURRENT_USER, scratch_ + L"\\Made").size(), 2u);
    EXPECT_TRUE(Exists(scratch_));
}

TEST_F(RegistryRestoreTest, AKeyThatWasMissingAndStaysMissingChangesNothing) {
    SetString(scratch_, L"Sibling", L"stays");
    const std::set<std::wstring> before = RegistryLines(HKEY_CURRENT_USER, scratch_);
    { ScopedRegistryRestore guard(HKEY_CURRENT_USER, scratch_ + L"\\Never\\Made"); }
    EXPECT_EQ(RegistryLines(HKEY_CURRENT_USER, scratch_), before);
}

}  // namespace
}  // namespace gridmate::testing
