// The parts of a ribbon customUI document the host acts on: each element's id, the callbacks it
// names (onLoad, onAction, getLabel, ...), its other attributes (size, label, ...) and where it
// sits in the tree, in document order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xlsim::host {

struct RibbonElement {
    std::wstring tag;  // "button", "checkBox", ...
    std::wstring id;   // empty for elements without one
    // Callback attribute -> callback name, e.g. ("getLabel", "OnRibbonGetLabel").
    std::vector<std::pair<std::wstring, std::wstring>> callbacks;
    // Every other attribute but the id, e.g. ("size", "large").
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
    // Index of the enclosing element in Elements(); -1 for the root.
    int parent = -1;

    // The callback an attribute names; none when the element has no such attribute.
    std::optional<std::wstring> Callback(std::wstring_view attribute) const;
    // The value of a plain attribute; empty when the element has none.
    std::wstring Attribute(std::wstring_view name) const;
};

class RibbonDocument {
  public:
    // Reads the document (a leading byte-order mark is skipped). False when it is not markup this
    // reader understands: an unterminated tag, attribute or quoted value, or no customUI root.
    bool Parse(std::wstring_view text);

    const std::vector<RibbonElement>& Elements() const { return elements_; }
    // The element with the id; null when there is none.
    const RibbonElement* Find(std::wstring_view id) const;
    // Indexes of the elements directly inside the element at index, in order.
    std::vector<int> Children(int index) const;
    // The onLoad callback of the root; empty when it has none.
    std::wstring OnLoad() const;
    // Every distinct callback name the document uses, in order of first use.
    std::vector<std::wstring> CallbackNames() const;

  private:
    std::vector<RibbonElement> elements_;
};

}  // namespace xlsim::host
