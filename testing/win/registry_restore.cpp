/*
 * Saves a registry key's whole tree when a ScopedRegistryRestore is made and brings it back when
 * the guard is destroyed. The constructor records which ancestors of the path are missing, then
 * CopyKey reads values and subkeys recursively through ReadKey into nested KeyCopy objects. The
 * destructor deletes the tree. If a copy was saved, WriteKey rebuilds it; if not, the recorded
 * parents are removed innermost first while empty. RegistryLines reuses ReadKey to flatten a tree
 * into text lines that compare as sets.
 */
#include "testing/win/registry_restore.h"

#include <algorithm>
#include <utility>

#include "gridmate/core/automation/win/unique_handle.h"

namespace gridmate::testing {

using win::UniqueRegistryKey;

struct ScopedRegistryRestore::KeyCopy {
    struct Value {
        std::wstring name;
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
    };
    // Subkey is only declared here because it holds a KeyCopy, which is still incomplete inside
    // its own definition.
    struct Subkey;
    std::vector<Value> values;
    std::vector<Subkey> subkeys;
};

struct ScopedRegistryRestore::KeyCopy::Subkey {
    std::wstring name;
    KeyCopy copy;
};

namespace {

using KeyCopy = ScopedRegistryRestore::KeyCopy;

// Any failure gives an empty key, so callers can test the result as a bool.
UniqueRegistryKey OpenForReading(HKEY root, const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return {};
    }
    return UniqueRegistryKey(key);
}

bool Exists(HKEY root, const std::wstring& path) {
    return static_cast<bool>(OpenForReading(root, path));
}

// The names of a key's values and subkeys, and its values' contents.
void ReadKey(HKEY key, KeyCopy& copy, std::vector<std::wstring>& subkeys) {
    DWORD subkeyCount = 0;
    DWORD longestSubkey = 0;
    DWORD valueCount = 0;
    DWORD longestValueName = 0;
    DWORD largestData = 0;
    // One query gives the counts and the largest name and data sizes, so one buffer fits every
    // entry. If the query fails, the copy stays empty.
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeyCount, &longestSubkey, nullptr,
                         &valueCount, &longestValueName, &largestData, nullptr,
                         nullptr) != ERROR_SUCCESS) {
        return;
    }
    // The reported lengths do not count the terminating null, hence +1. For example, a longest
    // subkey of 8 and a longest value name of 5 give a buffer of 9.
    std::vector<wchar_t> name(std::max(longestSubkey, longestValueName) + 1);
    for (DWORD i = 0; i < valueCount; ++i) {
        KeyCopy::Value value;
        value.data.resize(largestData);
        // RegEnumValueW overwrites nameLength with the length it wrote, so it is reset to the
        // buffer size for each value.
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD size = largestData;
        if (RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &value.type,
                          value.data.empty() ? nullptr : value.data.data(),
                          &size) != ERROR_SUCCESS) {
            // A value that cannot be read is left out of the copy, so it will not be restored.
            continue;
        }
        value.name.assign(name.data(), nameLength);
        // The data buffer shrinks from the largest size to this value's own size.
        value.data.resize(size);
        copy.values.push_back(std::move(value));
    }
    // Only names are collected here; CopyKey and AddLines open the children and recurse.
    for (DWORD i = 0; i < subkeyCount; ++i) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        if (RegEnumKeyExW(key, i, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr) ==
            ERROR_SUCCESS) {
            subkeys.emplace_back(name.data(), nameLength);
        }
    }
}

KeyCopy CopyKey(HKEY key) {
    KeyCopy copy;
    std::vector<std::wstring> subkeys;
    ReadKey(key, copy, subkeys);
    for (std::wstring& subkey : subkeys) {
        // A subkey that cannot be opened for reading is left out, and so is its whole subtree.
        if (const UniqueRegistryKey child = OpenForReading(key, subkey)) {
            copy.subkeys.push_back({std::move(subkey), CopyKey(child.Get())});
        }
    }
    return copy;
}

void WriteKey(HKEY root, const std::wstring& path, const KeyCopy& copy) {
    UniqueRegistryKey key;
    // Creates the key or opens it if it exists. If this fails, the whole saved subtree below it is
    // silently skipped.
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, key.Receive(), nullptr) != ERROR_SUCCESS) {
        return;
    }
    for (const KeyCopy::Value& value : copy.values) {
        // Each value is written back with its saved type. The default value has an empty name.
        RegSetValueExW(key.Get(), value.name.c_str(), 0, value.type,
                       value.data.empty() ? nullptr : value.data.data(),
                       static_cast<DWORD>(value.data.size()));
    }
    for (const KeyCopy::Subkey& subkey : copy.subkeys) {
        WriteKey(key.Get(), subkey.name, subkey.copy);
    }
}

void DeleteIfEmpty(HKEY root, const std::wstring& path) {
    // The counts start at 1, so a key that cannot be opened is treated as non-empty and kept.
    DWORD subkeys = 1;
    DWORD values = 1;
    if (const UniqueRegistryKey key = OpenForReading(root, path)) {
        RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                         nullptr, nullptr, nullptr, nullptr);
    }
    if (subkeys == 0 && values == 0) {
        // RegDeleteKeyW removes only a key with no subkeys, which the check above already ensures.
        RegDeleteKeyW(root, path.c_str());
    }
}

void AddLines(HKEY key, const std::wstring& path, std::set<std::wstring>& lines) {
    lines.insert(path);
    KeyCopy copy;
    std::vector<std::wstring> subkeys;
    ReadKey(key, copy, subkeys);
    for (const KeyCopy::Value& value : copy.values) {
        std::wstring line =
            path + L" : " + value.name + L" = " + std::to_wstring(value.type) + L":";
        for (const BYTE b : value.data) {
            line += L"0123456789abcdef"[b >> 4];
            line += L"0123456789abcdef"[b & 15];
        }
        lines.insert(std::move(line));
    }
    for (const std::wstring& subkey : subkeys) {
        if (const UniqueRegistryKey child = OpenForReading(key, subkey)) {
            AddLines(child.Get(), path + L"\\" + subkey, lines);
        }
    }
}

}  // namespace

ScopedRegistryRestore::ScopedRegistryRestore(HKEY root, std::wstring path)
    : root_(root), path_(std::move(path)) {
    // Each backslash ends one ancestor. For "A\B\C", "A" and then "A\B" are checked, so
    // missingParents_ stays outermost first; the full path itself is never included.
    for (std::size_t end = path_.find(L'\\'); end != std::wstring::npos;
         end = path_.find(L'\\', end + 1)) {
        std::wstring parent = path_.substr(0, end);
        if (!Exists(root_, parent)) {
            missingParents_.push_back(std::move(parent));
        }
    }
    // saved_ is set only when the key exists now, which is what the destructor uses to choose
    // between restoring and removing.
    if (const UniqueRegistryKey key = OpenForReading(root_, path_)) {
        saved_ = std::make_unique<KeyCopy>(CopyKey(key.Get()));
    }
}

ScopedRegistryRestore::~ScopedRegistryRestore() {
    // The tree is deleted first because writing the copy back alone would leave values and subkeys
    // added since construction.
    RegDeleteTreeW(root_, path_.c_str());
    if (saved_) {
        WriteKey(root_, path_, *saved_);
        return;
    }
    // Innermost first, so a parent becomes empty once the child below it has gone; a parent the
    // test put something into is kept.
    for (auto parent = missingParents_.rbegin(); parent != missingParents_.rend(); ++parent) {
        DeleteIfEmpty(root_, *parent);
    }
}

// If the key cannot be opened, the result is an empty set.
std::set<std::wstring> RegistryLines(HKEY root, const std::wstring& path) {
    std::set<std::wstring> lines;
    if (const UniqueRegistryKey key = OpenForReading(root, path)) {
        AddLines(key.Get(), path, lines);
    }
    return lines;
}

}  // namespace gridmate::testing
