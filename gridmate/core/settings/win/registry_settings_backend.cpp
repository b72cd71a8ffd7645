/*
 * Stores settings as registry values and opens one key per call. Each Read* asks Query for the raw
 * type and bytes, and turns them into a value only when the registry type matches, and for
 * integers the size too. Each Write* hands typed bytes to Set, which creates the section key when
 * it is missing. Section and entry names pass between UTF-16 and wide strings one code unit at a
 * time. ForModule builds the key path under HKEY_CURRENT_USER from the running module's profile
 * name.
 */
#include "gridmate/core/settings/win/registry_settings_backend.h"

#include <cstring>
#include <utility>

#include "gridmate/core/automation/win/this_module.h"
#include "gridmate/core/automation/win/unique_handle.h"
#include "gridmate/core/settings/settings_store.h"

namespace gridmate {
namespace {

// Lets ToWide and FromWide copy code units one to one, with no change of encoding.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring ToWide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

std::u16string FromWide(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}

// A value that grows between the size query and the read is asked again, a few times at most.
constexpr int kQueryAttempts = 4;

}  // namespace

CRegistrySettingsBackend::CRegistrySettingsBackend(HKEY root, std::u16string path)
    : root_(root), path_(std::move(path)) {}

std::shared_ptr<CRegistrySettingsBackend> CRegistrySettingsBackend::ForModule(
    std::u16string_view location) {
    const std::u16string profile = CurrentModuleProfileName();
    if (profile.empty()) {
        return nullptr;
    }
    // For location u"A\\B" and profile u"x" the path is u"Software\\A\\B\\x".
    std::u16string path = u"Software\\";
    path.append(location).append(u"\\").append(profile);
    return std::make_shared<CRegistrySettingsBackend>(HKEY_CURRENT_USER, std::move(path));
}

std::wstring CRegistrySettingsBackend::SectionPath(std::u16string_view section) const {
    std::wstring path = ToWide(path_);
    // An empty section yields path_ alone. Otherwise one backslash joins them, or none when path_
    // is empty, so path_ u"P" with section u"S" gives L"P\\S".
    if (!section.empty()) {
        if (!path.empty()) {
            path.push_back(L'\\');
        }
        path.append(section.begin(), section.end());
    }
    return path;
}

std::optional<CRegistrySettingsBackend::RawValue> CRegistrySettingsBackend::Query(
    std::u16string_view section, std::u16string_view entry) const {
    win::UniqueRegistryKey key;
    if (RegOpenKeyExW(root_, SectionPath(section).c_str(), 0, KEY_QUERY_VALUE, key.Receive()) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    const std::wstring name = ToWide(entry);
    // The first call asks only for the type and size, and the second reads into a buffer one byte
    // larger. ERROR_MORE_DATA means the value grew between the two calls, so the loop asks again.
    // After kQueryAttempts tries the value reads as absent.
    for (int attempt = 0; attempt < kQueryAttempts; ++attempt) {
        RawValue value;
        DWORD size = 0;
        if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &value.type, nullptr, &size) !=
            ERROR_SUCCESS) {
            return std::nullopt;
        }
        // One spare byte so an empty value still gets a buffer to read into.
        value.bytes.resize(static_cast<std::size_t>(size) + 1);
        DWORD read = size + 1;
        const LONG result = RegQueryValueExW(key.Get(), name.c_str(), nullptr, &value.type,
                                             value.bytes.data(), &read);
        if (result == ERROR_MORE_DATA) {
            continue;
        }
        if (result != ERROR_SUCCESS) {
            return std::nullopt;
        }
        // read is the byte count actually returned, so the spare byte is dropped: a 6-byte value
        // read into 7 bytes ends with 6 bytes, and an empty value ends with none.
        value.bytes.resize(read);
        return value;
    }
    return std::nullopt;
}

bool CRegistrySettingsBackend::Set(std::u16string_view section, std::u16string_view entry,
                                   DWORD type, const void* data, std::size_t size) {
    // The registry API takes the length as a DWORD, so larger sizes are refused rather than cut.
    if (size > MAXDWORD) {
        return false;
    }
    win::UniqueRegistryKey key;
    // Creating rather than opening makes a missing section key, and any missing keys above it, on
    // the first write.
    if (RegCreateKeyExW(root_, SectionPath(section).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, key.Receive(), nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // RegSetValueEx wants a buffer even for no bytes.
    static const BYTE kNothing = 0;
    const BYTE* bytes = size == 0 ? &kNothing : static_cast<const BYTE*>(data);
    return RegSetValueExW(key.Get(), ToWide(entry).c_str(), 0, type, bytes,
                          static_cast<DWORD>(size)) == ERROR_SUCCESS;
}

std::optional<std::uint32_t> CRegistrySettingsBackend::ReadInt(std::u16string_view section,
                                                               std::u16string_view entry) const {
    const auto value = Query(section, entry);
    // A REG_DWORD of any other length, such as two bytes written by hand, also reads as absent.
    if (!value || value->type != REG_DWORD || value->bytes.size() != sizeof(DWORD)) {
        return std::nullopt;
    }
    DWORD number = 0;
    std::memcpy(&number, value->bytes.data(), sizeof(number));
    return number;
}

std::optional<std::u16string> CRegistrySettingsBackend::ReadString(
    std::u16string_view section, std::u16string_view entry) const {
    const auto value = Query(section, entry);
    // REG_EXPAND_SZ and every other type are rejected, so text is never expanded.
    if (!value || value->type != REG_SZ) {
        return std::nullopt;
    }
    // The stored terminator is not guaranteed; the text ends at the first NUL if there is one.
    std::u16string text(value->bytes.size() / sizeof(char16_t), u'\0');
    std::memcpy(text.data(), value->bytes.data(), text.size() * sizeof(char16_t));
    if (const auto end = text.find(u'\0'); end != std::u16string::npos) {
        text.resize(end);
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> CRegistrySettingsBackend::ReadBlob(
    std::u16string_view section, std::u16string_view entry) const {
    auto value = Query(section, entry);
    if (!value || value->type != REG_BINARY) {
        return std::nullopt;
    }
    // The bytes are moved out of the local result, which is dropped right after.
    return std::move(value->bytes);
}

bool CRegistrySettingsBackend::WriteInt(std::u16string_view section, std::u16string_view entry,
                                        std::uint32_t value) {
    const DWORD number = value;
    return Set(section, entry, REG_DWORD, &number, sizeof(number));
}

bool CRegistrySettingsBackend::WriteString(std::u16string_view section, std::u16string_view entry,
                                           std::u16string_view value) {
    // REG_SZ is stored with its terminating NUL.
    const std::wstring text = ToWide(value);
    // The byte count includes the terminator: u"ab" is written as (2 + 1) * 2 = 6 bytes.
    return Set(section, entry, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

bool CRegistrySettingsBackend::WriteBlob(std::u16string_view section, std::u16string_view entry,
                                         std::span<const std::uint8_t> data) {
    return Set(section, entry, REG_BINARY, data.data(), data.size());
}

std::u16string CurrentModuleProfileName() {
    // An empty module path gives an empty name, which ForModule treats as failure. Otherwise
    // ProfileNameFromModulePath derives the name from the path as UTF-16.
    const std::wstring path = win::ModulePath(win::ThisModule());
    return path.empty() ? std::u16string() : ProfileNameFromModulePath(FromWide(path));
}

}  // namespace gridmate
