// The stored rule lists of the Text window's settings page: the Extract rules and the Replace
// rules, kept in the settings store under "TextSettingDialog\Extract_<n>_..." and
// "TextSettingDialog\Replace_<n>_..." for n from 0, the list ended by an entry whose texts are all
// "N/A". Check marks are not stored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gridmate {

class CSettingsStore;

struct ExtractRuleRow {
    std::u16string caption;
    std::u16string extract;
    bool regular = false;
    friend bool operator==(const ExtractRuleRow&, const ExtractRuleRow&) = default;
};

struct ReplaceRuleRow {
    std::u16string caption;
    std::u16string find;
    std::u16string replace;
    bool regular = false;
    bool commaDelimited = false;  // stored as the delimiter text: "," or empty
    friend bool operator==(const ReplaceRuleRow&, const ReplaceRuleRow&) = default;
};

inline constexpr std::u16string_view kTextSettingsSection = u"TextSettingDialog";
inline constexpr std::u16string_view kDoNotChangeKey = u"TextSettingDialog\\DONOT_CHANGE";
// The texts of the entry that ends a stored list.
inline constexpr std::u16string_view kRulesEndMarker = u"N/A";
// Entries read at most, and empty entries in a row after which reading stops.
inline constexpr int kMaxRuleEntries = 10000;
inline constexpr int kMaxEmptyRuleEntries = 11;

// The stored rows, in their order. An entry with an empty caption and rule is skipped (up to
// kMaxEmptyRuleEntries of them in a row); the end marker ends the list.
std::vector<ExtractRuleRow> LoadExtractRules(const CSettingsStore& store);
std::vector<ReplaceRuleRow> LoadReplaceRules(const CSettingsStore& store);
// Stores the rows as entries 0 to n-1 and the end marker as entry n. Entries of a longer list
// stored before stay behind the marker, unread.
void SaveExtractRules(CSettingsStore& store, const std::vector<ExtractRuleRow>& rows);
void SaveReplaceRules(CSettingsStore& store, const std::vector<ReplaceRuleRow>& rows);

// The name of a rule added to a list of count rows: "Name <count + 1>".
std::u16string NewRuleName(std::u16string_view nameWord, int count);

}  // namespace gridmate
