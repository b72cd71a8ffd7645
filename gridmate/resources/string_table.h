// The texts of the module's string table, keyed by resource id (see string_ids.h).
//
// Portable code loads its user-visible texts from here; the Windows .rc string table carries the
// same entries.
#pragma once

#include <span>
#include <string_view>

#include "gridmate/resources/string_ids.h"

namespace gridmate {

struct StringTableEntry {
    int id;
    std::u16string_view text;
};

// The text of a string resource; empty for an id the table does not hold.
std::u16string_view ResourceString(int id);

// Every entry, ordered by id, for generating or checking the resource script.
std::span<const StringTableEntry> StringTableEntries();

}  // namespace gridmate
