#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "gridmate/core/settings/settings_backend.h"

namespace gridmate {

// Keeps settings in the registry: section S, entry E is the value named E of the key
// <root>\<path>\S (an empty section is <root>\<path> itself, an empty entry the key's unnamed
// value). Integers are REG_DWORD, strings REG_SZ, byte blocks REG_BINARY; a value held as another
// registry type reads as absent. Every call opens the key, reads or writes, and closes it.
class CRegistrySettingsBackend final : public ISettingsBackend {
  public:
    // root is not owned: a predefined key, or one the caller keeps open for the back end's life.
    CRegistrySettingsBackend(HKEY root, std::u16string path);

    // HKEY_CURRENT_USER\Software\<location>\<profile name of the module holding this code>, the
    // place of a module's own settings (location is "Veltrum\Excel" for ours). Null when the
    // module's file name cannot be found.
    static std::shared_ptr<CRegistrySettingsBackend> ForModule(std::u16string_view location);

    const std::u16string& Path() const { return path_; }

    std::optional<std::uint32_t> ReadInt(std::u16string_view section,
                                         std::u16string_view entry) const override;
    std::optional<std::u16string> ReadString(std::u16string_view section,
                                             std::u16string_view entry) const override;
    std::optional<std::vector<std::uint8_t>> ReadBlob(std::u16string_view section,
                                                      std::u16string_view entry) const override;

    bool WriteInt(std::u16string_view section, std::u16string_view entry,
                  std::uint32_t value) override;
    bool WriteString(std::u16string_view section, std::u16string_view entry,
                     std::u16string_view value) override;
    bool WriteBlob(std::u16string_view section, std::u16string_view entry,
                   std::span<const std::uint8_t> data) override;

  private:
    struct RawValue {
        DWORD type = REG_NONE;
        std::vector<std::uint8_t> bytes;
    };

    std::wstring SectionPath(std::u16string_view section) const;
    std::optional<RawValue> Query(std::u16string_view section, std::u16string_view entry) const;
    bool Set(std::u16string_view section, std::u16string_view entry, DWORD type, const void* data,
             std::size_t size);

    HKEY root_;
    std::u16string path_;
};

// The profile name of the module (DLL or EXE) whose code calls this: its file name without the
// extension. Empty on failure.
std::u16string CurrentModuleProfileName();

}  // namespace gridmate
