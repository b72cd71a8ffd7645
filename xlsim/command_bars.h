// The command bars of the simulated Excel: menu bars, toolbars and context menus with their
// controls (buttons, popups that hold further controls, combo boxes), as Application.CommandBars
// gives them. The default catalogue is shaped like Excel's: a worksheet menu bar with its nine
// popups and their nested popups, a dozen toolbars and the context menus of cells, rows and
// columns; captions carry "&" accelerators and parenthesised parts, buttons their ShortcutText.
// Executing a control records its id (and fails for a disabled one).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xlsim {

// msoControlType values.
namespace control_type {
inline constexpr std::int32_t kButton = 1;
inline constexpr std::int32_t kEdit = 2;
inline constexpr std::int32_t kDropdown = 3;
inline constexpr std::int32_t kComboBox = 4;
inline constexpr std::int32_t kPopup = 10;
inline constexpr std::int32_t kGraphicPopup = 11;
inline constexpr std::int32_t kButtonPopup = 12;
inline constexpr std::int32_t kSplitButtonPopup = 13;
inline constexpr std::int32_t kSplitButtonMruPopup = 14;
}  // namespace control_type

// msoBarType values.
namespace bar_type {
inline constexpr std::int32_t kNormal = 0;
inline constexpr std::int32_t kMenuBar = 1;
inline constexpr std::int32_t kPopup = 2;
}  // namespace bar_type

struct CommandBarControlData {
    std::int32_t id = 1;  // 1: a custom control
    std::int32_t type = control_type::kButton;
    std::u16string caption;
    std::u16string shortcutText;
    bool enabled = true;
    // The controls of a popup (types 10 to 14).
    std::vector<std::shared_ptr<CommandBarControlData>> controls;

    bool IsPopup() const { return type >= control_type::kPopup && type <= 14; }
};

struct CommandBarData {
    std::u16string name;
    std::u16string nameLocal;
    std::int32_t type = bar_type::kNormal;
    std::vector<std::shared_ptr<CommandBarControlData>> controls;
};

struct CommandBarSet {
    std::vector<std::shared_ptr<CommandBarData>> bars;
    // Ids of the controls executed, in order.
    std::vector<std::int32_t> executed;

    // The first control with the id, depth-first through every bar; null when none.
    CommandBarControlData* FindControl(std::int32_t id) const;
    // Every control, popups and their contents included.
    std::size_t ControlCount() const;
};

// Reads a catalogue written one line per bar or control. A bar line is "=Name|type"; a control
// line is indented two spaces per level below its bar and reads
// "caption|id[|type[|shortcut text[|off]]]" ("off": disabled). A malformed line aborts: the text
// is the simulator's own.
CommandBarSet ReadCommandBars(std::u16string_view text);

// The catalogue every ExcelSim starts with.
CommandBarSet DefaultCommandBars();

}  // namespace xlsim
