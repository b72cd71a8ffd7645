#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gridmate/core/automation/variant.h"
#include "gridmate/core/settings/settings_backend.h"

namespace gridmate {

// A settings key is "section\entry". Everything before the first backslash is the section; the rest
// is the entry with any further backslashes dropped, so "A\B\C" is section "A", entry "BC". A key
// without a backslash names the section's unnamed value.
struct SettingsKey {
    std::u16string section;
    std::u16string entry;
};
SettingsKey SplitSettingsKey(std::u16string_view key);

// The name the settings of a module are kept under: its file name without the extension
// ("C:\Addins\Gridmate.dll" gives "Gridmate"). Empty when the path names no file.
std::u16string ProfileNameFromModulePath(std::u16string_view path);

// The per-user options of the module. Process-wide, created on first use and never destroyed.
// It keeps nothing itself: every call goes straight to the back end. Until a back end is set
// (the module's start-up does it), reads give the caller's default and writes do nothing.
//
// Integers are kept as 32-bit values, booleans as the integers 1 and 0. Setters report whether
// the value was stored; callers may ignore it.
class CSettingsStore {
  public:
    static CSettingsStore& Instance();

    CSettingsStore(const CSettingsStore&) = delete;
    CSettingsStore& operator=(const CSettingsStore&) = delete;

    // Set at module start and by tests, on the main thread. Returns the previous back end.
    std::shared_ptr<ISettingsBackend> SetBackend(std::shared_ptr<ISettingsBackend> backend);
    const std::shared_ptr<ISettingsBackend>& Backend() const { return backend_; }

    // True when the stored integer is greater than 0; the default when none is stored.
    bool GetBool(std::u16string_view key, bool defaultValue) const;
    // The stored integer as signed (a stored 0xFFFFFFFF is -1); the default when none is stored.
    std::int32_t GetInt(std::u16string_view key, std::int32_t defaultValue) const;
    // The stored string; an empty string when none is stored. The default is used only when the
    // store has no back end.
    std::u16string GetString(std::u16string_view key, std::u16string_view defaultValue) const;
    // True when a byte block was read into data (possibly empty); otherwise data is left empty.
    bool GetBlob(std::u16string_view key, std::vector<std::uint8_t>& data) const;

    bool SetBool(std::u16string_view key, bool value);
    // Writes an Int variant as an integer and a String variant as a string; ignores every other
    // kind (empty, null, bool, double, ...) and reports false for it.
    bool SetValue(std::u16string_view key, const Variant& value);
    // A stored string ends at its first NUL character, as registry strings do.
    bool SetString(std::u16string_view key, std::u16string_view value);
    bool SetBlob(std::u16string_view key, std::span<const std::uint8_t> data);

  private:
    CSettingsStore() = default;

    bool SetInt(std::u16string_view key, std::int32_t value);

    std::shared_ptr<ISettingsBackend> backend_;
};

// Points the store at a back end for the life of the object, then restores the previous one.
class ScopedSettingsBackend {
  public:
    explicit ScopedSettingsBackend(std::shared_ptr<ISettingsBackend> backend)
        : previous_(CSettingsStore::Instance().SetBackend(std::move(backend))) {}
    ~ScopedSettingsBackend() { CSettingsStore::Instance().SetBackend(std::move(previous_)); }

    ScopedSettingsBackend(const ScopedSettingsBackend&) = delete;
    ScopedSettingsBackend& operator=(const ScopedSettingsBackend&) = delete;

  private:
    std::shared_ptr<ISettingsBackend> previous_;
};

}  // namespace gridmate
