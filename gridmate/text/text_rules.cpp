/*
 * Loads and saves the Extract and Replace rule lists in a settings store, one key per field of
 * each numbered entry. A list is stored as entries 0 to n-1 followed by an end marker at n.
 * Loading goes through ReadEntries, which stops at that marker, after kMaxEmptyRuleEntries blank
 * entries in a row, or at kMaxRuleEntries. Blank entries are dropped, so the loaded rows may be
 * renumbered. NewRuleName numbers a new rule from one.
 */
#include "gridmate/text/text_rules.h"

#include <string>

#include "gridmate/core/settings/settings_store.h"

namespace gridmate {
namespace {

std::u16string Number(int n) {
    // std::to_string gives only ASCII digits and '-', so widening each char to char16_t keeps the
    // text exact.
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// "TextSettingDialog\<list>_<n>_<field>"
std::u16string Key(std::u16string_view list, int n, std::u16string_view field) {
    std::u16string key(kTextSettingsSection);
    key += u"\\";
    key += list;
    key += u"_";
    key += Number(n);
    key += u"_";
    key += field;
    return key;
}

// Calls add(n) for every stored entry that is neither empty nor the end marker; isEnd(n) tells
// the end marker, isEmpty(n) an entry without texts.
template <typename IsEnd, typename IsEmpty, typename Add>
void ReadEntries(IsEnd isEnd, IsEmpty isEmpty, Add add) {
    // Counts only consecutive blank entries; any kept entry resets it, so a single gap between
    // rules does not end the list.
    int emptyInARow = 0;
    for (int n = 0; n < kMaxRuleEntries; ++n) {
        // The end check comes first, so entries left past a shorter list's marker by an earlier
        // save are never read back.
        if (isEnd(n)) {
            return;
        }
        if (isEmpty(n)) {
            if (++emptyInARow >= kMaxEmptyRuleEntries) {
                return;
            }
            continue;
        }
        emptyInARow = 0;
        add(n);
    }
}

}  // namespace

std::vector<ExtractRuleRow> LoadExtractRules(const CSettingsStore& store) {
    std::vector<ExtractRuleRow> rows;
    ExtractRuleRow entry;
    int read = -1;
    // All three callbacks ask for the same n in turn; keeping the last index read means each entry
    // is fetched from the store once, not three times.
    const auto readEntry = [&](int n) {
        if (read != n) {
            entry.caption = store.GetString(Key(u"Extract", n, u"Caption"), u"");
            entry.extract = store.GetString(Key(u"Extract", n, u"Extract"), u"");
            entry.regular = store.GetBool(Key(u"Extract", n, u"Regular"), false);
            read = n;
        }
        return entry;
    };
    ReadEntries(
        [&](int n) {
            const ExtractRuleRow& e = readEntry(n);
            // Only both texts equal to the marker end the list; a rule whose caption alone matches
            // it is still loaded.
            return e.caption == kRulesEndMarker && e.extract == kRulesEndMarker;
        },
        [&](int n) {
            const ExtractRuleRow& e = readEntry(n);
            return e.caption.empty() && e.extract.empty();
        },
        [&](int n) { rows.push_back(readEntry(n)); });
    return rows;
}

std::vector<ReplaceRuleRow> LoadReplaceRules(const CSettingsStore& store) {
    std::vector<ReplaceRuleRow> rows;
    ReplaceRuleRow entry;
    int read = -1;
    const auto readEntry = [&](int n) {
        if (read != n) {
            entry.caption = store.GetString(Key(u"Replace", n, u"Caption"), u"");
            entry.find = store.GetString(Key(u"Replace", n, u"Find"), u"");
            entry.replace = store.GetString(Key(u"Replace", n, u"Replace"), u"");
            entry.regular = store.GetBool(Key(u"Replace", n, u"Regular"), false);
            // Any non-empty Delimiter counts as comma-delimited, although a save writes only ","
            // or an empty text.
            entry.commaDelimited = !store.GetString(Key(u"Replace", n, u"Delimiter"), u"").empty();
            read = n;
        }
        return entry;
    };
    ReadEntries(
        [&](int n) {
            const ReplaceRuleRow& e = readEntry(n);
            return e.find == kRulesEndMarker && e.replace == kRulesEndMarker;
        },
        [&](int n) {
            const ReplaceRuleRow& e = readEntry(n);
            return e.caption.empty() && e.find.empty() && e.replace.empty();
        },
        [&](int n) { rows.push_back(readEntry(n)); });
    return rows;
}

void SaveExtractRules(CSettingsStore& store, const std::vector<ExtractRuleRow>& rows) {
    int n = 0;
    for (const ExtractRuleRow& row : rows) {
        store.SetString(Key(u"Extract", n, u"Caption"), row.caption);
        store.SetString(Key(u"Extract", n, u"Extract"), row.extract);
        store.SetBool(Key(u"Extract", n, u"Regular"), row.regular);
        ++n;
    }
    // Rows are written at 0 to n-1, so with two rows the marker goes to entry 2; with no rows it
    // goes to entry 0 and a load returns an empty list.
    store.SetString(Key(u"Extract", n, u"Caption"), kRulesEndMarker);
    store.SetString(Key(u"Extract", n, u"Extract"), kRulesEndMarker);
    store.SetBool(Key(u"Extract", n, u"Regular"), false);
}

void SaveReplaceRules(CSettingsStore& store, const std::vector<ReplaceRuleRow>& rows) {
    int n = 0;
    for (const ReplaceRuleRow& row : rows) {
        store.SetString(Key(u"Replace", n, u"Caption"), row.caption);
        store.SetString(Key(u"Replace", n, u"Find"), row.find);
        store.SetString(Key(u"Replace", n, u"Replace"), row.replace);
        store.SetBool(Key(u"Replace", n, u"Regular"), row.regular);
        store.SetString(Key(u"Replace", n, u"Delimiter"), row.commaDelimited ? u"," : u"");
        ++n;
    }
    // The caption is marked too, although loading checks only Find and Replace.
    for (std::u16string_view field : {u"Caption", u"Find", u"Replace"}) {
        store.SetString(Key(u"Replace", n, field), kRulesEndMarker);
    }
    store.SetBool(Key(u"Replace", n, u"Regular"), false);
    store.SetString(Key(u"Replace", n, u"Delimiter"), u"");
}

std::u16string NewRuleName(std::u16string_view nameWord, int count) {
    // The name counts from one: a count of 2 gives the word followed by " 3".
    return std::u16string(nameWord) + u" " + Number(count + 1);
}

}  // namespace gridmate
