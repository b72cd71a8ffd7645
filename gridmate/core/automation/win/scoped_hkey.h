#pragma once

#include <windows.h>

#include <utility>

namespace gridmate {

// Owns an open registry key and closes it when it goes. Never holds a predefined root key.
class ScopedHKey {
  public:
    ScopedHKey() = default;
    explicit ScopedHKey(HKEY key) : key_(key) {}
    ~ScopedHKey() { Reset(); }

    ScopedHKey(ScopedHKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
    ScopedHKey& operator=(ScopedHKey&& other) noexcept {
        if (this != &other) {
            Reset(std::exchange(other.key_, nullptr));
        }
        return *this;
    }
    ScopedHKey(const ScopedHKey&) = delete;
    ScopedHKey& operator=(const ScopedHKey&) = delete;

    HKEY Get() const { return key_; }
    explicit operator bool() const { return key_ != nullptr; }

    // For the out-parameter of RegOpenKeyEx and its kin; closes any key held before.
    HKEY* Receive() {
        Reset();
        return &key_;
    }

    void Reset(HKEY key = nullptr) {
        if (key_ != nullptr) {
            RegCloseKey(key_);
        }
        key_ = key;
    }

  private:
    HKEY key_ = nullptr;
};

}  // namespace gridmate
