#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gridmate {

// Where the settings store keeps its values: one typed value per (section, entry). Names compare
// without regard to case, as registry names do. An entry that is empty names the section's unnamed
// value. Writing a value of one kind replaces whatever the name held before, of any kind.
class ISettingsBackend {
  public:
    virtual ~ISettingsBackend() = default;

    // Each read gives nothing when the value is absent or is held as another kind.
    virtual std::optional<std::uint32_t> ReadInt(std::u16string_view section,
                                                 std::u16string_view entry) const = 0;
    virtual std::optional<std::u16string> ReadString(std::u16string_view section,
                                                     std::u16string_view entry) const = 0;
    virtual std::optional<std::vector<std::uint8_t>> ReadBlob(std::u16string_view section,
                                                              std::u16string_view entry) const = 0;

    // Each write creates the section when needed and reports whether the value was stored.
    virtual bool WriteInt(std::u16string_view section, std::u16string_view entry,
                          std::uint32_t value) = 0;
    virtual bool WriteString(std::u16string_view section, std::u16string_view entry,
                             std::u16string_view value) = 0;
    virtual bool WriteBlob(std::u16string_view section, std::u16string_view entry,
                           std::span<const std::uint8_t> data) = 0;
};

}  // namespace gridmate
