/*
 * Tests the registry back end against the real HKEY_CURRENT_USER hive. Some values go in through
 * the settings store and are checked with direct registry reads (ReadRaw). Others are planted with
 * WriteRaw and read back through the store. The fixture clears the test program's own profile key
 * before and after each test, and prunes its parents once they are empty, so runs never see each
 * other's values. Dword and Utf16 build the little-endian bytes the registry holds for a number or
 * a text.
 */
#include "gridmate/core/settings/win/registry_settings_backend.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gridmate/core/automation/win/unique_handle.h"
#include "gridmate/core/settings/settings_store.h"

namespace gridmate {
namespace {

using Bytes = std::vector<std::uint8_t>;

// This test program is the module whose code runs, so its settings go under its own name and never
// touch those of the shipped modules.
constexpr wchar_t kProfileKey[] = L"Software\\Veltrum\\Excel\\gm_settings_test";

// Deletes the key only when it has no subkeys and no values, so a parent still holding other
// settings stays. A missing key or a failed query leaves everything as it is.
void DeleteKeyIfEmpty(const wchar_t* path) {
    win::UniqueRegistryKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, key.Receive()) !=
        ERROR_SUCCESS) {
        return;
    }
    DWORD subkeys = 0;
    DWORD values = 0;
    const LONG result = RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr,
                                         nullptr, &values, nullptr, nullptr, nullptr, nullptr);
    // The handle used for the query is closed before the key is deleted by path.
    key.Reset();
    if (result == ERROR_SUCCESS && subkeys == 0 && values == 0) {
        RegDeleteKeyW(HKEY_CURRENT_USER, path);
    }
}

// ASCII names for test messages.
std::string Narrow(std::wstring_view text) {
    return std::string(text.begin(), text.end());
}

std::wstring SubkeyOf(const wchar_t* section) {
    std::wstring path = kProfileKey;
    // An empty section means the profile key itself, with no trailing backslash.
    if (*section != L'\0') {
        path.append(L"\\").append(section);
    }
    return path;
}

// A value as it lies in the registry, read without the store.
struct RawValue {
    DWORD type = REG_NONE;
    Bytes bytes;
    bool operator==(const RawValue&) const = default;
};

std::optional<RawValue> ReadRaw(const wchar_t* section, const wchar_t* name) {
    const std::wstring path = SubkeyOf(section);
    DWORD size = 0;
    RawValue value;
    if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &value.type,
                     nullptr, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // Two spare bytes go beyond the reported size. The second call sets size to the bytes actually
    // returned, and the vector is cut to that.
    value.bytes.resize(size + 2);
    if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &value.type,
                     value.bytes.data(), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    value.bytes.resize(size);
    return value;
}

void WriteRaw(const wchar_t* section, const wchar_t* name, DWORD type, const Bytes& bytes) {
    win::UniqueRegistryKey key;
    // A failing ASSERT_EQ in this void helper leaves the helper only, not the whole test, when the
    // key cannot be made.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, SubkeyOf(section).c_str(), 0, nullptr, 0,
                              KEY_SET_VALUE, nullptr, key.Receive(), nullptr),
              ERROR_SUCCESS);
    const BYTE none = 0;
    // An empty value still passes a pointer, to the local none, with length 0.
    EXPECT_EQ(RegSetValueExW(key.Get(), name, 0, type, bytes.empty() ? &none : bytes.data(),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
}

// Little-endian, as REG_DWORD is held: 65280 gives {0x00, 0xFF, 0x00, 0x00}.
Bytes Dword(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

Bytes Utf16(std::u16string_view text, bool terminated = true) {
    Bytes bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    if (terminated) {
        bytes.insert(bytes.end(), {0, 0});
    }
    return bytes;
}

// Points the store at this module's own place in HKEY_CURRENT_USER and removes it afterwards.
class ModuleSettingsTest : public ::testing::Test {
  protected:
    ModuleSettingsTest() : scope_(CRegistrySettingsBackend::ForModule(u"Veltrum\\Excel")) {
        // Clearing first means values left by an earlier, interrupted run cannot make a test pass.
        RegDeleteTreeW(HKEY_CURRENT_USER, kProfileKey);
    }
    ~ModuleSettingsTest() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, kProfileKey);
        // Parents are pruned deepest first and only when empty, so other settings under them
        // survive.
        DeleteKeyIfEmpty(L"Software\\Veltrum\\Excel");
        DeleteKeyIfEmpty(L"Software\\Veltrum");
    }

    CSettingsStore& store_ = CSettingsStore::Instance();

  private:
    ScopedSettingsBackend scope_;
};

TEST(CurrentModuleProfileName, IsTheFileNameOfTheModuleWithoutExtension) {
    // Holds only when the test program's file is named gm_settings_test, as kProfileKey also
    // assumes.
    EXPECT_EQ(CurrentModuleProfileName(), u"gm_settings_test");
    const auto backend = CRegistrySettingsBackend::ForModule(u"Veltrum\\Excel");
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->Path(), u"Software\\Veltrum\\Excel\\gm_settings_test");
}

TEST(CurrentModuleProfileName, IsThatOfTheDllHoldingTheCode) {
    // The probe DLL works out its path in its own code. Getting its own name rather than the test
    // program's shows that the profile comes from the module holding the code, not from the
    // executable.
    const win::UniqueLibrary probe(LoadLibraryW(L"gm_settings_probe.dll"));
    ASSERT_TRUE(probe) << "error " << GetLastError();
    // Through void (*)() so the cast from FARPROC is not taken for a mistake.
    using ProbePath = int (*)(char16_t*, int);
    const auto probePath = reinterpret_cast<ProbePath>(
        reinterpret_cast<void (*)()>(GetProcAddress(probe.Get(), "GmSettingsProbePath")));
    ASSERT_NE(probePath, nullptr);
    char16_t path[256] = {};
    // The probe returns -1 when the path does not fit in the 256 units or there is none.
    const int length = probePath(path, 256);
    ASSERT_GT(length, 0);
    EXPECT_EQ(std::u16string_view(path, length), u"Software\\Veltrum\\Excel\\gm_settings_probe");
}

TEST_F(ModuleSettingsTest, ValuesLandUnderTheModuleKeyWithTheirRegistryTypes) {
    ASSERT_NE(store_.Backend(), nullptr);
    EXPECT_TRUE(store_.SetBool(u"Toolbar\\ShowHighLightCell", true));
    EXPECT_TRUE(store_.SetBool(u"Toolbar\\ShowDataShowPane", false));
    // -1 goes in as a REG_DWORD and is expected back as 0xFFFFFFFF.
    EXPECT_TRUE(store_.SetValue(u"FindDialog\\Type", -1));
    EXPECT_TRUE(store_.SetValue(u"HighLightCell\\Color", 65280));
    EXPECT_TRUE(store_.SetString(u"TextSettingDialog\\Extract", u"a\u00EB"));
    EXPECT_TRUE(store_.SetBlob(u"ExcelCommands\\AdditionShortcuts", Bytes{1, 2, 0xFF}));
    EXPECT_TRUE(store_.SetBlob(u"ExcelCommands\\Empty", Bytes{}));
    EXPECT_TRUE(store_.SetValue(u"A\\B\\C", 5));
    EXPECT_TRUE(store_.SetString(u"Section", u"unnamed"));
    EXPECT_TRUE(store_.SetValue(u"\\TopLevel", 6));

    struct Case {
        const wchar_t* section;
        const wchar_t* name;
        RawValue expected;
    };
    // The expectations traced from the writes: u"A\\B\\C" lands as section A with entry BC.
    // u"Section", with no backslash, becomes that section's unnamed value. u"\\TopLevel" has an
    // empty section, so it sits on the profile key itself. Strings carry their terminator.
    const Case cases[] = {
        {L"Toolbar", L"ShowHighLightCell", {REG_DWORD, Dword(1)}},
        {L"Toolbar", L"ShowDataShowPane", {REG_DWORD, Dword(0)}},
        {L"FindDialog", L"Type", {REG_DWORD, Dword(0xFFFFFFFF)}},
        {L"HighLightCell", L"Color", {REG_DWORD, Dword(65280)}},
        {L"TextSettingDialog", L"Extract", {REG_SZ, Utf16(u"a\u00EB")}},
        {L"ExcelCommands", L"AdditionShortcuts", {REG_BINARY, Bytes{1, 2, 0xFF}}},
        {L"ExcelCommands", L"Empty", {REG_BINARY, Bytes{}}},
        {L"A", L"BC", {REG_DWORD, Dword(5)}},
        {L"Section", L"", {REG_SZ, Utf16(u"unnamed")}},
        {L"", L"TopLevel", {REG_DWORD, Dword(6)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.section) + "\\" + Narrow(c.name));
        const auto raw = ReadRaw(c.section, c.name);
        ASSERT_TRUE(raw.has_value());
        EXPECT_EQ(raw->type, c.expected.type);
        EXPECT_EQ(raw->bytes, c.expected.bytes);
    }
    // The two-backslash key made no key of its own.
    EXPECT_FALSE(ReadRaw(L"A\\B", L"C").has_value());
}

TEST_F(ModuleSettingsTest, ValuesOfAnotherRegistryTypeReadAsAbsent) {
    WriteRaw(L"Hand", L"IntAsText", REG_SZ, Utf16(u"5"));
    WriteRaw(L"Hand", L"IntAsQword", REG_QWORD, Bytes{5, 0, 0, 0, 0, 0, 0, 0});
    WriteRaw(L"Hand", L"ShortDword", REG_DWORD, Bytes{5, 0});
    WriteRaw(L"Hand", L"TextAsDword", REG_DWORD, Dword(5));
    WriteRaw(L"Hand", L"TextAsExpand", REG_EXPAND_SZ, Utf16(u"%TEMP%"));
    WriteRaw(L"Hand", L"BlobAsText", REG_SZ, Utf16(u"\u0201"));

    // Each planted value has the wrong type or size for its reader, so integer, bool and blob
    // reads fall back to their defaults.
    EXPECT_EQ(store_.GetInt(u"Hand\\IntAsText", -1), -1);
    EXPECT_TRUE(store_.GetBool(u"Hand\\IntAsText", true));
    EXPECT_EQ(store_.GetInt(u"Hand\\IntAsQword", -1), -1);
    EXPECT_EQ(store_.GetInt(u"Hand\\ShortDword", -1), -1);
    // Here GetString is expected to return an empty string, not the default "x", when the type
    // does not match.
    EXPECT_EQ(store_.GetString(u"Hand\\TextAsDword", u"x"), u"");
    EXPECT_EQ(store_.GetString(u"Hand\\TextAsExpand", u"x"), u"");
    Bytes data;
    EXPECT_FALSE(store_.GetBlob(u"Hand\\BlobAsText", data));
}

TEST_F(ModuleSettingsTest, TextsWrittenByHandReadUpToTheirEnd) {
    WriteRaw(L"Hand", L"Unterminated", REG_SZ, Utf16(u"abc", false));
    WriteRaw(L"Hand", L"OddLength", REG_SZ, Bytes{'a', 0, 'b', 0, 'c'});
    WriteRaw(L"Hand", L"InnerNul", REG_SZ, Utf16(std::u16string_view(u"ab\0cd", 5)));
    WriteRaw(L"Hand", L"Empty", REG_SZ, Bytes{});

    // Traced through ReadString: 6 unterminated bytes give "abc", 5 bytes give 2 units "ab", and
    // the inner NUL cuts at "ab". 0 bytes, read into Query's one-byte buffer, give an empty text
    // that is returned instead of the default.
    EXPECT_EQ(store_.GetString(u"Hand\\Unterminated", u""), u"abc");
    EXPECT_EQ(store_.GetString(u"Hand\\OddLength", u""), u"ab");
    EXPECT_EQ(store_.GetString(u"Hand\\InnerNul", u""), u"ab");
    EXPECT_EQ(store_.GetString(u"Hand\\Empty", u"x"), u"");
}

TEST_F(ModuleSettingsTest, ASectionNameTheRegistryRefusesFailsQuietly) {
    // Registry key names are at most 255 characters.
    const std::u16string key = std::u16string(300, u'S') + u"\\Entry";
    // 300 characters exceed that limit, so creating the key fails, SetValue reports false and the
    // read falls back to the default.
    EXPECT_FALSE(store_.SetValue(key, 1));
    EXPECT_EQ(store_.GetInt(key, -1), -1);
}

}  // namespace
}  // namespace gridmate
