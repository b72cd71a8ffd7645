// The remembered entries of a search box: the texts a user searched for, most recent first, kept
// in the settings store so that the next window offers them again.
//
// A list is stored under one section with one value per entry, "<prefix><n>" for n from 0; an
// empty value (or none) ends the list. The prefix carries what tells lists apart, for example
// "ComboBox1_Contains" for the first box of the Find window under the criterion Contains.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gridmate {

class CSettingsStore;

inline constexpr std::size_t kHistoryDefaultLength = 20;

// Puts text in front; a copy of it further down goes; the list keeps at most maxLength entries.
// An empty text is not remembered. True when the list changed.
bool AddToHistory(std::vector<std::u16string>& list, std::u16string_view text,
                  std::size_t maxLength = kHistoryDefaultLength);

// The stored list, at most maxLength entries.
std::vector<std::u16string> LoadHistory(const CSettingsStore& store, std::u16string_view section,
                                        std::u16string_view prefix,
                                        std::size_t maxLength = kHistoryDefaultLength);
// Stores the list, with an empty value after its last entry so that a longer list stored before
// is cut there.
void SaveHistory(CSettingsStore& store, std::u16string_view section, std::u16string_view prefix,
                 const std::vector<std::u16string>& list);

}  // namespace gridmate
