// Keeps a registry key as a test found it, so that what the code under test stores there (the
// add-in's settings, say) does not outlive the test.
#pragma once

#include <windows.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace gridmate::testing {

// Where Gridmate.dll keeps its settings: its module name below Software\Veltrum\Excel.
inline constexpr wchar_t kGridmateSettingsKey[] = L"Software\\Veltrum\\Excel\\Gridmate";

// Copies a key with its values and subkeys when made, and puts exactly that back when destroyed:
// what was added goes, what was changed or removed comes back. A key that did not exist is removed
// again, together with the parents that were made on the way to it and are left empty.
class ScopedRegistryRestore {
  public:
    ScopedRegistryRestore(HKEY root, std::wstring path);
    ~ScopedRegistryRestore();
    ScopedRegistryRestore(const ScopedRegistryRestore&) = delete;
    ScopedRegistryRestore& operator=(const ScopedRegistryRestore&) = delete;

    struct KeyCopy;

  private:
    HKEY root_;
    std::wstring path_;
    std::unique_ptr<KeyCopy> saved_;            // null: the key did not exist
    std::vector<std::wstring> missingParents_;  // outermost first
};

// Every key and value below a key, one line each (the key's own path included), so that two
// readings compare as sets; empty when the key does not exist.
std::set<std::wstring> RegistryLines(HKEY root, const std::wstring& path);

}  // namespace gridmate::testing
