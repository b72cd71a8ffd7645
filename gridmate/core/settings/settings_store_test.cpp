/*
 * Checks CSettingsStore against each back end that SettingsTestBackends lists, and against a
 * memory back end directly. The table-driven test writes through one or two setters, then reads
 * the key back with every getter and compares the whole picture. That catches a value of the wrong
 * kind answering as well as a wrong value. Each table case runs on a fresh back end scoped inside
 * the fixture's one. Further tests cover key separation, setter results, behaviour without a back
 * end, reads going through to the back end, the kinds SetValue refuses, nested scopes, key
 * splitting and profile names.
 */
#include "gridmate/core/settings/settings_store.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "gridmate/core/settings/memory_settings_backend.h"
#include "testing/settings_test_backends.h"

namespace gridmate {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What every getter gives for one key, asked with two different defaults each. Comparing all of
// them shows both the stored value and that no other kind answers for it.
struct Observed {
    // Each pair of fields is asked with two different defaults, so a getter falling back to its
    // default can be told from one reading a stored value.
    bool boolDefaultFalse = false;
    bool boolDefaultTrue = true;
    std::int32_t intDefaultMinusOne = -1;
    std::int32_t intDefaultSeven = 7;
    std::u16string string;  // asked with the default "unused"
    std::optional<Bytes> blob;

    bool operator==(const Observed&) const = default;
};

// Calls every getter on one key, each with fixed defaults, so the result can be compared whole.
Observed Observe(std::u16string_view key) {
    const CSettingsStore& store = CSettingsStore::Instance();
    Observed seen;
    seen.boolDefaultFalse = store.GetBool(key, false);
    seen.boolDefaultTrue = store.GetBool(key, true);
    seen.intDefaultMinusOne = store.GetInt(key, -1);
    seen.intDefaultSeven = store.GetInt(key, 7);
    seen.string = store.GetString(key, u"unused");
    // Prefilled with a byte so that a failed GetBlob leaving the buffer untouched is caught.
    Bytes data{0xEE};
    if (store.GetBlob(key, data)) {
        seen.blob = data;
    } else {
        EXPECT_TRUE(data.empty()) << "a failed GetBlob leaves its buffer empty";
    }
    return seen;
}

// The member defaults of Observed are exactly what each getter gives for a key with nothing
// stored.
Observed Absent() {
    return {};
}
// A stored integer overrides both bool and both int defaults, with bool true only above 0; the
// string stays empty and there is no blob, since no other kind answers.
Observed Int(std::int32_t value) {
    return {value > 0, value > 0, value, value, u"", std::nullopt};
}
// A string leaves the bool and int getters on their defaults; only the string field changes.
Observed Str(std::u16string text) {
    return {false, true, -1, 7, std::move(text), std::nullopt};
}
Observed Blob(Bytes bytes) {
    return {false, true, -1, 7, u"", std::move(bytes)};
}

// gtest uses this to print an Observed in failure messages; the string is shown only by its length
// in units.
void PrintTo(const Observed& seen, std::ostream* os) {
    *os << "{bool " << seen.boolDefaultFalse << "/" << seen.boolDefaultTrue << ", int "
        << seen.intDefaultMinusOne << "/" << seen.intDefaultSeven << ", string of "
        << seen.string.size() << " units, blob ";
    if (seen.blob) {
        *os << seen.blob->size() << " bytes";
    } else {
        *os << "none";
    }
    *os << "}";
}

// A named write step and the key to read back; the read key may differ from the written one, to
// test the name rules.
struct StoreCase {
    const char* name;
    void (*write)(CSettingsStore&);
    std::u16string_view readKey;
    Observed expected;
};

// Cases cover each kind, integer limits, NUL truncation, backslash handling in keys, case-blind
// names and a write of one kind replacing another.
const StoreCase kStoreCases[] = {
    {"NeverWritten", [](CSettingsStore&) {}, u"Toolbar\\ShowHighLightCell", Absent()},
    {"BoolTrue", [](CSettingsStore& s) { s.SetBool(u"Toolbar\\ShowHighLightCell", true); },
     u"Toolbar\\ShowHighLightCell", Int(1)},
    {"BoolFalse", [](CSettingsStore& s) { s.SetBool(u"Toolbar\\ShowHighLightCell", false); },
     u"Toolbar\\ShowHighLightCell", Int(0)},
    {"IntZero", [](CSettingsStore& s) { s.SetValue(u"FindDialog\\Type", 0); }, u"FindDialog\\Type",
     Int(0)},
    {"IntPositive", [](CSettingsStore& s) { s.SetValue(u"HighLightCell\\Color", 65280); },
     u"HighLightCell\\Color", Int(65280)},
    {"IntNegative", [](CSettingsStore& s) { s.SetValue(u"FindDialog\\Type", -1); },
     u"FindDialog\\Type", Int(-1)},
    {"IntMin", [](CSettingsStore& s) { s.SetValue(u"A\\B", INT32_MIN); }, u"A\\B", Int(INT32_MIN)},
    {"IntMax", [](CSettingsStore& s) { s.SetValue(u"A\\B", INT32_MAX); }, u"A\\B", Int(INT32_MAX)},
    {"String", [](CSettingsStore& s) { s.SetString(u"TextSettingDialog\\Rule", u"a\\b c"); },
     u"TextSettingDialog\\Rule", Str(u"a\\b c")},
    {"StringOutsideAscii",
     [](CSettingsStore& s) { s.SetString(u"A\\B", u"Zo\u00EB \u4E2D \U0001F600"); }, u"A\\B",
     Str(u"Zo\u00EB \u4E2D \U0001F600")},
    {"StringEndsAtNul",
     [](CSettingsStore& s) { s.SetString(u"A\\B", std::u16string_view(u"ab\0cd", 5)); }, u"A\\B",
     Str(u"ab")},
    {"ValueString", [](CSettingsStore& s) { s.SetValue(u"A\\B", std::u16string(u"x")); }, u"A\\B",
     Str(u"x")},
    {"Blob",
     [](CSettingsStore& s) {
         // The bytes include 0 and 255, showing the block is carried byte for byte.
         s.SetBlob(u"ExcelCommands\\AdditionShortcuts", Bytes{1, 0, 255, 7});
     },
     u"ExcelCommands\\AdditionShortcuts", Blob({1, 0, 255, 7})},
    {"EmptyBlob",
     [](CSettingsStore& s) { s.SetBlob(u"ExcelCommands\\AdditionShortcuts", Bytes{}); },
     u"ExcelCommands\\AdditionShortcuts", Blob({})},
    {"TwoBackslashesJoinTheEntry", [](CSettingsStore& s) { s.SetValue(u"A\\B\\C", 3); }, u"A\\BC",
     Int(3)},
    {"TwoBackslashesReadTheSame", [](CSettingsStore& s) { s.SetValue(u"A\\BC", 3); }, u"A\\B\\C",
     Int(3)},
    {"AdjacentBackslashes", [](CSettingsStore& s) { s.SetValue(u"A\\\\B", 3); }, u"A\\B", Int(3)},
    {"NoBackslashIsTheSectionValue", [](CSettingsStore& s) { s.SetString(u"Section", u"v"); },
     u"Section\\", Str(u"v")},
    {"LeadingBackslashHasNoSection", [](CSettingsStore& s) { s.SetValue(u"\\Entry", 4); },
     u"\\Entry", Int(4)},
    {"NamesIgnoreCase", [](CSettingsStore& s) { s.SetBool(u"Toolbar\\ShowHighLightCell", true); },
     u"TOOLBAR\\showhighlightcell", Int(1)},
    {"IntReplacedByString",
     [](CSettingsStore& s) {
         // The later string write must replace the integer, so no int is read back and both int
         // defaults return.
         s.SetValue(u"A\\B", 9);
         s.SetString(u"A\\B", u"nine");
     },
     u"A\\B", Str(u"nine")},
    {"StringReplacedByBlob",
     [](CSettingsStore& s) {
         // The blob replaces the string, so the string getter gives empty.
         s.SetString(u"A\\B", u"text");
         s.SetBlob(u"A\\B", Bytes{9});
     },
     u"A\\B", Blob({9})},
    {"BlobReplacedByBool",
     [](CSettingsStore& s) {
         // The boolean travels as the integer 1 and replaces the blob.
         s.SetBlob(u"A\\B", Bytes{9});
         s.SetBool(u"A\\B", true);
     },
     u"A\\B", Int(1)},
};

// Each instance runs on the back end its parameter makes, installed for the life of the fixture
// and restored afterwards.
class SettingsStoreTest : public ::testing::TestWithParam<SettingsTestBackend> {
  protected:
    SettingsStoreTest() : scope_(GetParam().make()) {}

    CSettingsStore& store_ = CSettingsStore::Instance();

  private:
    ScopedSettingsBackend scope_;
};

TEST_P(SettingsStoreTest, ReadsBackWhatWasWritten) {
    for (const StoreCase& c : kStoreCases) {
        SCOPED_TRACE(c.name);
        // A fresh back end per case, nested in the fixture's one, keeps one case's writes out of
        // the next case's reads; it is restored at the end of each pass.
        ScopedSettingsBackend fresh(GetParam().make());
        c.write(store_);
        EXPECT_EQ(Observe(c.readKey), c.expected);
    }
}

TEST_P(SettingsStoreTest, KeysKeepTheirValuesApart) {
    // Keys whose parts overlap: "A\X" and "\X" differ only by section, "AX" is a section without
    // an entry, and "A" and "A\" name the same value.
    const std::pair<std::u16string_view, std::int32_t> keys[] = {
        {u"A\\X", 1}, {u"B\\X", 2}, {u"A", 3}, {u"A\\Y", 4}, {u"\\X", 5}, {u"AX", 6}, {u"A\\", 7},
    };
    for (const auto& [key, value] : keys) {
        EXPECT_TRUE(store_.SetValue(key, value));
    }
    // "A" and "A\" both name the section's unnamed value; the later write wins.
    const std::pair<std::u16string_view, std::int32_t> expected[] = {
        {u"A\\X", 1}, {u"B\\X", 2}, {u"A", 7}, {u"A\\Y", 4}, {u"\\X", 5}, {u"AX", 6},
    };
    // -100 is the default, so a key that lost its value shows as -100.
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(store_.GetInt(key, -100), value) << std::string(key.begin(), key.end());
    }
}

TEST_P(SettingsStoreTest, SettersReportSuccess) {
    // Each kind of write reports true on a back end that stores it.
    EXPECT_TRUE(store_.SetBool(u"A\\B", true));
    EXPECT_TRUE(store_.SetValue(u"A\\B", 2));
    EXPECT_TRUE(store_.SetValue(u"A\\B", std::u16string(u"s")));
    EXPECT_TRUE(store_.SetString(u"A\\B", u"s"));
    EXPECT_TRUE(store_.SetBlob(u"A\\B", Bytes{1, 2}));
}

// One suite instance per listed back end, named by the parameter's name.
INSTANTIATE_TEST_SUITE_P(Backends, SettingsStoreTest, ::testing::ValuesIn(SettingsTestBackends()),
                         [](const auto& param) { return param.param.name; });

TEST(SettingsStoreWithoutBackend, ReadsGiveDefaultsAndWritesDoNothing) {
    // A null back end is current during this test and the previous one returns afterwards.
    ScopedSettingsBackend none(nullptr);
    CSettingsStore& store = CSettingsStore::Instance();
    EXPECT_FALSE(store.SetBool(u"A\\B", true));
    EXPECT_FALSE(store.SetValue(u"A\\B", 1));
    EXPECT_FALSE(store.SetString(u"A\\B", u"x"));
    EXPECT_FALSE(store.SetBlob(u"A\\B", Bytes{1}));
    // Both defaults come straight back, showing the refused SetBool stored nothing.
    EXPECT_TRUE(store.GetBool(u"A\\B", true));
    EXPECT_FALSE(store.GetBool(u"A\\B", false));
    EXPECT_EQ(store.GetInt(u"A\\B", -1), -1);
    // Only here is the string default used.
    EXPECT_EQ(store.GetString(u"A\\B", u"fallback"), u"fallback");
    Bytes data{1};
    EXPECT_FALSE(store.GetBlob(u"A\\B", data));
    EXPECT_TRUE(data.empty());
}

TEST(SettingsStore, WritesLandUnderTheSplitNamesAndReadsAreNotCached) {
    auto backend = std::make_shared<CMemorySettingsBackend>();
    ScopedSettingsBackend scope(backend);
    CSettingsStore& store = CSettingsStore::Instance();

    store.SetValue(u"A\\B\\C", -1);
    // -1 reaches the back end as 0xFFFFFFFF under section "A", entry "BC", and it is the only
    // value held.
    EXPECT_EQ(backend->ReadInt(u"A", u"BC"), 0xFFFFFFFFu);
    EXPECT_EQ(backend->Size(), 1u);

    EXPECT_EQ(store.GetInt(u"A\\BC", 0), -1);
    // A write made straight to the back end is seen by the next read through the store.
    backend->WriteInt(u"A", u"BC", 12);
    EXPECT_EQ(store.GetInt(u"A\\BC", 0), 12);
}

TEST(SettingsStore, SetValueIgnoresKindsOtherThanIntAndString) {
    ScopedSettingsBackend scope(std::make_shared<CMemorySettingsBackend>());
    CSettingsStore& store = CSettingsStore::Instance();
    store.SetValue(u"A\\B", 5);
    // None of these kinds is Int or String; each must be refused and leave the 5 in place.
    const Variant ignored[] = {Variant(),         Variant::Null(),    Variant(true),
                               Variant(2.0),      Variant::Date(1.5), Variant::Error(hr::kFail),
                               Variant::Missing()};
    for (const Variant& value : ignored) {
        EXPECT_FALSE(store.SetValue(u"A\\B", value)) << static_cast<int>(value.kind());
        EXPECT_EQ(store.GetInt(u"A\\B", -1), 5) << static_cast<int>(value.kind());
    }
}

TEST(SettingsStore, ScopedBackendRestoresThePreviousOne) {
    auto outer = std::make_shared<CMemorySettingsBackend>();
    ScopedSettingsBackend outerScope(outer);
    {
        ScopedSettingsBackend inner(std::make_shared<CMemorySettingsBackend>());
        // The write lands in the inner back end, which goes with the scope.
        CSettingsStore::Instance().SetValue(u"A\\B", 1);
    }
    // After the inner scope ends the outer back end is current again and received nothing.
    EXPECT_EQ(CSettingsStore::Instance().Backend(), outer);
    EXPECT_EQ(outer->Size(), 0u);
}

TEST(SplitSettingsKey, SplitsAtTheFirstBackslash) {
    struct Case {
        std::u16string_view key;
        std::u16string_view section;
        std::u16string_view entry;
    };
    // Covers repeated and adjacent backslashes, a trailing or leading backslash, and the empty
    // key.
    const Case cases[] = {
        {u"Toolbar\\ShowHighLightCell", u"Toolbar", u"ShowHighLightCell"},
        {u"A\\B\\C", u"A", u"BC"},
        {u"A\\\\B", u"A", u"B"},
        {u"A\\B\\C\\D", u"A", u"BCD"},
        {u"Section", u"Section", u""},
        {u"Section\\", u"Section", u""},
        {u"\\Entry", u"", u"Entry"},
        {u"", u"", u""},
        {u"TaskPane\\ID_DataShowPane", u"TaskPane", u"ID_DataShowPane"},
    };
    for (const Case& c : cases) {
        const SettingsKey split = SplitSettingsKey(c.key);
        EXPECT_EQ(split.section, c.section) << std::string(c.key.begin(), c.key.end());
        EXPECT_EQ(split.entry, c.entry) << std::string(c.key.begin(), c.key.end());
    }
}

TEST(ProfileNameFromModulePath, IsTheFileNameWithoutExtension) {
    // Covers a long-path "\\?\" prefix, an upper-case extension, a dot in a folder name, several
    // dots in the file name, mixed separators, a bare file name and a path ending in a separator.
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"C:\\Users\\me\\AppData\\Local\\Veltrum\\Gridmate.dll", u"Gridmate"},
        {u"C:\\Addins\\Cellpeek.ocx", u"Cellpeek"},
        {u"\\\\?\\C:\\Addins\\Gridmate.DLL", u"Gridmate"},
        {u"C:\\dir.v2\\Gridmate", u"Gridmate"},
        {u"C:/mixed\\seps/Grid.mate.dll", u"Grid.mate"},
        {u"Gridmate.dll", u"Gridmate"},
        {u"C:\\Addins\\", u""},
        {u"", u""},
    };
    for (const auto& [path, name] : cases) {
        EXPECT_EQ(ProfileNameFromModulePath(path), name) << std::string(path.begin(), path.end());
    }
}

}  // namespace
}  // namespace gridmate
