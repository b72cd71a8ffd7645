/*
 * Implements the settings back end as an ordered map from a (section, entry) pair to a variant
 * holding an integer, a string or a byte block. Both names are case-folded before every lookup, so
 * reads and writes meet on one map key however the caller spells it. A read copies the value out
 * only when it is held as the kind asked for. A write replaces whatever the key held, of any kind,
 * and always reports success.
 */
#include "gridmate/core/settings/memory_settings_backend.h"

namespace gridmate {
namespace {

// Only ASCII a to z are folded; any other character, outside ASCII included, must match exactly.
// "toolbar" and "TOOLBAR" both become "TOOLBAR".
std::u16string FoldCase(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& c : folded) {
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - u'a' + u'A');
        }
    }
    return folded;
}

}  // namespace

// The parts fold separately and stay a pair, so ("A", "BC") and ("AB", "C") remain different keys.
CMemorySettingsBackend::Name CMemorySettingsBackend::MakeName(std::u16string_view section,
                                                              std::u16string_view entry) {
    return {FoldCase(section), FoldCase(entry)};
}

const CMemorySettingsBackend::Value* CMemorySettingsBackend::Find(std::u16string_view section,
                                                                  std::u16string_view entry) const {
    // The pointer refers into values_; each reader below copies out of it before returning.
    auto it = values_.find(MakeName(section, entry));
    return it == values_.end() ? nullptr : &it->second;
}

std::optional<std::uint32_t> CMemorySettingsBackend::ReadInt(std::u16string_view section,
                                                             std::u16string_view entry) const {
    const Value* value = Find(section, entry);
    // A value of another kind counts as absent, so a string under a name never reads as an
    // integer.
    if (value == nullptr || !std::holds_alternative<std::uint32_t>(*value)) {
        return std::nullopt;
    }
    return std::get<std::uint32_t>(*value);
}

std::optional<std::u16string> CMemorySettingsBackend::ReadString(std::u16string_view section,
                                                                 std::u16string_view entry) const {
    const Value* value = Find(section, entry);
    if (value == nullptr || !std::holds_alternative<std::u16string>(*value)) {
        return std::nullopt;
    }
    return std::get<std::u16string>(*value);
}

std::optional<std::vector<std::uint8_t>> CMemorySettingsBackend::ReadBlob(
    std::u16string_view section, std::u16string_view entry) const {
    const Value* value = Find(section, entry);
    if (value == nullptr || !std::holds_alternative<std::vector<std::uint8_t>>(*value)) {
        return std::nullopt;
    }
    return std::get<std::vector<std::uint8_t>>(*value);
}

bool CMemorySettingsBackend::WriteInt(std::u16string_view section, std::u16string_view entry,
                                      std::uint32_t value) {
    // insert_or_assign replaces a value of any kind under the name; nothing here can fail, hence
    // the constant true.
    values_.insert_or_assign(MakeName(section, entry), Value(value));
    return true;
}

bool CMemorySettingsBackend::WriteString(std::u16string_view section, std::u16string_view entry,
                                         std::u16string_view value) {
    values_.insert_or_assign(MakeName(section, entry), Value(std::u16string(value)));
    return true;
}

bool CMemorySettingsBackend::WriteBlob(std::u16string_view section, std::u16string_view entry,
                                       std::span<const std::uint8_t> data) {
    // The bytes are copied into the map, so the caller's buffer may go once the call returns.
    values_.insert_or_assign(MakeName(section, entry),
                             Value(std::vector<std::uint8_t>(data.begin(), data.end())));
    return true;
}

}  // namespace gridmate
