#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "gridmate/core/settings/settings_backend.h"

namespace gridmate {

// Keeps settings in memory, for tests and for builds without a registry. It behaves as the registry
// does for the names we use: names compare without regard to ASCII case, and a write replaces a
// value of any kind.
class CMemorySettingsBackend final : public ISettingsBackend {
  public:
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

    // Number of values held, over all sections.
    std::size_t Size() const { return values_.size(); }

  private:
    using Name = std::pair<std::u16string, std::u16string>;
    using Value = std::variant<std::uint32_t, std::u16string, std::vector<std::uint8_t>>;

    static Name MakeName(std::u16string_view section, std::u16string_view entry);
    const Value* Find(std::u16string_view section, std::u16string_view entry) const;

    std::map<Name, Value> values_;
};

}  // namespace gridmate
