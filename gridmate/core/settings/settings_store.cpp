/*
 * Maps "section\entry" keys onto the back end and turns its typed values into the store's getter
 * and setter rules. Each getter and setter splits its key with SplitSettingsKey and makes one
 * back-end call. Nothing is cached, so a value changed in the back end is seen on the next read.
 * Without a back end, getters give defaults and setters give false. Booleans travel the integer
 * path, and integers cross as unsigned 32-bit values.
 */
#include "gridmate/core/settings/settings_store.h"

#include <utility>

namespace gridmate {

// Only the first backslash separates; later ones are dropped rather than kept. "A\B\C" gives "A"
// and "BC", "\Entry" an empty section, and "" leaves both parts empty.
SettingsKey SplitSettingsKey(std::u16string_view key) {
    SettingsKey result;
    const auto slash = key.find(u'\\');
    if (slash == std::u16string_view::npos) {
        result.section = key;
        return result;
    }
    result.section = key.substr(0, slash);
    for (char16_t c : key.substr(slash + 1)) {
        if (c != u'\\') {
            result.entry.push_back(c);
        }
    }
    return result;
}

std::u16string ProfileNameFromModulePath(std::u16string_view path) {
    // Either separator counts and the last one wins, so paths mixing "/" and "\" work.
    const auto separator = path.find_last_of(u"\\/");
    std::u16string_view name =
        separator == std::u16string_view::npos ? path : path.substr(separator + 1);
    // The dot is looked for only in the file name, so "C:\dir.v2\Gridmate" keeps "Gridmate" and
    // "Grid.mate.dll" loses only ".dll".
    const auto dot = name.rfind(u'.');
    if (dot != std::u16string_view::npos) {
        name = name.substr(0, dot);
    }
    return std::u16string(name);
}

CSettingsStore& CSettingsStore::Instance() {
    // Never destroyed: modules may read settings while the process unloads them.
    static CSettingsStore* const store = new CSettingsStore();
    return *store;
}

std::shared_ptr<ISettingsBackend> CSettingsStore::SetBackend(
    std::shared_ptr<ISettingsBackend> backend) {
    // Handing back the previous back end lets ScopedSettingsBackend put it back later.
    return std::exchange(backend_, std::move(backend));
}

bool CSettingsStore::GetBool(std::u16string_view key, bool defaultValue) const {
    // A default of true becomes 1 and passes the > 0 test when nothing is stored; a stored 0 or
    // any negative value reads false.
    return GetInt(key, defaultValue ? 1 : 0) > 0;
}

std::int32_t CSettingsStore::GetInt(std::u16string_view key, std::int32_t defaultValue) const {
    if (!backend_) {
        return defaultValue;
    }
    const SettingsKey name = SplitSettingsKey(key);
    const auto stored = backend_->ReadInt(name.section, name.entry);
    // The unsigned value converts modulo 2^32, so 0xFFFFFFFF reads as -1 and every int32 written
    // by SetInt comes back unchanged.
    return stored ? static_cast<std::int32_t>(*stored) : defaultValue;
}

std::u16string CSettingsStore::GetString(std::u16string_view key,
                                         std::u16string_view defaultValue) const {
    if (!backend_) {
        return std::u16string(defaultValue);
    }
    const SettingsKey name = SplitSettingsKey(key);
    return backend_->ReadString(name.section, name.entry).value_or(std::u16string());
}

bool CSettingsStore::GetBlob(std::u16string_view key, std::vector<std::uint8_t>& data) const {
    // Cleared first, so every false return leaves data empty whatever it held.
    data.clear();
    if (!backend_) {
        return false;
    }
    const SettingsKey name = SplitSettingsKey(key);
    auto stored = backend_->ReadBlob(name.section, name.entry);
    if (!stored) {
        return false;
    }
    data = std::move(*stored);
    return true;
}

bool CSettingsStore::SetBool(std::u16string_view key, bool value) {
    return SetInt(key, value ? 1 : 0);
}

bool CSettingsStore::SetValue(std::u16string_view key, const Variant& value) {
    if (value.IsInt()) {
        return SetInt(key, value.AsInt());
    }
    if (value.IsString()) {
        return SetString(key, value.AsString());
    }
    // Bool, double and the other kinds are refused rather than converted, and the stored value is
    // left alone.
    return false;
}

bool CSettingsStore::SetInt(std::u16string_view key, std::int32_t value) {
    if (!backend_) {
        return false;
    }
    const SettingsKey name = SplitSettingsKey(key);
    // The cast wraps, so -1 is written as 0xFFFFFFFF.
    return backend_->WriteInt(name.section, name.entry, static_cast<std::uint32_t>(value));
}

bool CSettingsStore::SetString(std::u16string_view key, std::u16string_view value) {
    if (!backend_) {
        return false;
    }
    const SettingsKey name = SplitSettingsKey(key);
    // find gives npos when there is no NUL, and substr(0, npos) keeps the whole string; "ab\0cd"
    // is stored as "ab".
    return backend_->WriteString(name.section, name.entry, value.substr(0, value.find(u'\0')));
}

bool CSettingsStore::SetBlob(std::u16string_view key, std::span<const std::uint8_t> data) {
    if (!backend_) {
        return false;
    }
    const SettingsKey name = SplitSettingsKey(key);
    return backend_->WriteBlob(name.section, name.entry, data);
}

}  // namespace gridmate
