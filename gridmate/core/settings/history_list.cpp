/*
 * Keeps the most-recent-first history of a search box and moves it to and from the settings store.
 * AddToHistory edits the list in memory only. SaveHistory writes it as numbered entries followed
 * by an empty one, and LoadHistory reads in order until that empty one, so a save followed by a
 * load gives the list back.
 */
#include "gridmate/core/settings/history_list.h"

#include <algorithm>

#include "gridmate/core/settings/settings_store.h"

namespace gridmate {
namespace {

// Builds "section\prefixN"; the ASCII digits map one to one onto char16_t, so index 2 under
// "FindDialog" and "ComboBox1_Contains" gives "FindDialog\ComboBox1_Contains2". SplitSettingsKey
// drops any backslash after the first, so one inside the prefix vanishes from the stored name.
std::u16string EntryKey(std::u16string_view section, std::u16string_view prefix,
                        std::size_t index) {
    std::u16string key(section);
    key += u'\\';
    key += prefix;
    for (char c : std::to_string(index)) {
        key += static_cast<char16_t>(c);
    }
    return key;
}

}  // namespace

bool AddToHistory(std::vector<std::u16string>& list, std::u16string_view text,
                  std::size_t maxLength) {
    if (text.empty() || maxLength == 0) {
        return false;
    }
    // Text already in front means nothing would move, so the caller need not save.
    if (!list.empty() && list.front() == text) {
        return false;
    }
    std::vector<std::u16string> next;
    next.reserve(std::min(list.size() + 1, maxLength));
    next.emplace_back(text);
    // Rebuilds rather than erasing in place: any copy of text is skipped wherever it sits, and
    // entries past maxLength fall off the end. {a,b,c} with d and a bound of 3 gives {d,a,b}.
    for (std::u16string& entry : list) {
        if (next.size() < maxLength && entry != text) {
            next.push_back(std::move(entry));
        }
    }
    list = std::move(next);
    return true;
}

std::vector<std::u16string> LoadHistory(const CSettingsStore& store, std::u16string_view section,
                                        std::u16string_view prefix, std::size_t maxLength) {
    std::vector<std::u16string> list;
    // Every index read counts toward maxLength even when its text repeats and is skipped, so the
    // result may be shorter than the stored run.
    for (std::size_t i = 0; i < maxLength; ++i) {
        std::u16string text = store.GetString(EntryKey(section, prefix, i), u"");
        if (text.empty()) {
            break;
        }
        // A list written by hand may repeat itself; it is read as the boxes keep it.
        if (std::find(list.begin(), list.end(), text) == list.end()) {
            list.push_back(std::move(text));
        }
    }
    return list;
}

void SaveHistory(CSettingsStore& store, std::u16string_view section, std::u16string_view prefix,
                 const std::vector<std::u16string>& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        store.SetString(EntryKey(section, prefix, i), list[i]);
    }
    // Entries stored past this marker stay in the store but are never read back.
    store.SetString(EntryKey(section, prefix, list.size()), u"");
}

}  // namespace gridmate
