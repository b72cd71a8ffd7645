// CExcelCommandTable: Excel's commands as a catalogue read from its command bars, the additional
// shortcuts the user gave them (kept in the settings), and the dispatcher that runs a command when
// its key is pressed. One process-wide table (CommandTable()); the Shortcuts window shows and
// edits it, the get-message hook hands it Excel's key messages (through the shortcuts feature).
//
// The catalogue is a tree: the command bars at the top (sorted by caption), their controls below,
// popups holding their own controls. Entries read their facts from Excel on first use and keep
// them. Filtered catalogues are copies of the tree's nodes sharing the entries.
//
// Additional shortcuts: ShortcutKey -> command id and command id -> ShortcutKey, kept in step (a
// key belongs to one command, a command has one key), stored after every change as the binary
// setting "ExcelCommands\AdditionShortcuts": 8-byte records, a 32-bit command id and a 32-bit
// value whose low 16 bits are the key, in ascending id order, little-endian.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gridmate/core/automation/dispatch_object.h"
#include "gridmate/core/automation/progress_sink.h"
#include "gridmate/core/tracking/window_system.h"
#include "gridmate/shortcuts/shortcut_key.h"

namespace re2 {
class RE2;
}

namespace gridmate {

// The data of one catalogue entry: a command bar control, or for a top-level entry the command
// bar. Facts are read on first use.
struct CExcelCmdInfoCur {
    DispatchRef control;
    DispatchRef bar;
    std::int32_t type = -1;  // msoControlType; -1 for a command bar
    std::int32_t id = -1;    // -1 until read
    std::optional<std::u16string> caption;
    std::optional<std::u16string> description;
    std::optional<std::u16string> shortcutText;
    std::optional<int> imageIndex;
};

// A node of the catalogue tree. The root has no data.
struct CExcelCmdInfo {
    std::vector<std::shared_ptr<CExcelCmdInfo>> children;
    std::shared_ptr<CExcelCmdInfoCur> data;
};

using CommandNode = std::shared_ptr<CExcelCmdInfo>;
using CommandEntry = std::shared_ptr<CExcelCmdInfoCur>;

// What the catalogue shows that only the platform can make: the description of a command bar
// (its accessible description) and the image of a button (its Picture and Mask, added to the
// table's image list, whose first image is the generic command icon).
class ICommandBarVisuals {
  public:
    virtual ~ICommandBarVisuals() = default;
    virtual std::u16string BarDescription(const DispatchRef& bar) = 0;
    // The index of the new image; -1 when the pictures cannot be turned into one.
    virtual int AddButtonImage(const DispatchRef& picture, const DispatchRef& mask) = 0;
};

// The index of the generic command icon in the visuals' image list.
inline constexpr int kCommandImage = 0;

struct ShortcutPlatform {
    std::shared_ptr<IKeyboard> keyboard;          // English names and no keys held when empty
    std::shared_ptr<ICommandBarVisuals> visuals;  // no descriptions and no images when empty
    ProgressFactory progress;                     // no progress window when empty
};

// The platform of the process-wide table; the Windows wiring sets it before the add-in connects.
void SetShortcutPlatform(ShortcutPlatform platform);

// The settings key of the additional shortcuts.
inline constexpr std::u16string_view kAdditionShortcutsKey = u"ExcelCommands\\AdditionShortcuts";

class CExcelCommandTable {
  public:
    // application gives Excel's Application when asked (empty while not connected). Loads the
    // additional shortcuts from the settings store.
    CExcelCommandTable(ShortcutPlatform platform, std::function<DispatchRef()> application);
    ~CExcelCommandTable();
    CExcelCommandTable(const CExcelCommandTable&) = delete;
    CExcelCommandTable& operator=(const CExcelCommandTable&) = delete;

    // The catalogue: the whole tree without filter; with a filter text (wildcards, matched
    // anywhere in the caption without regard to case) or the default-only / addition-only flags a
    // filtered copy, built under the progress window (cancelling keeps what was filtered so far).
    // The tree is read from Excel on the first call and kept.
    CommandNode Catalogue(std::u16string_view filter = {}, bool defaultOnly = false,
                          bool additionOnly = false);

    // Facts of an entry (read on first use, then kept).
    std::u16string Caption(CExcelCmdInfoCur& entry);
    std::u16string Description(CExcelCmdInfoCur& entry);
    std::u16string DefaultShortcutText(CExcelCmdInfoCur& entry);
    std::int32_t Id(CExcelCmdInfoCur& entry);
    // Only leaf buttons have an image: their face, or the generic command icon (kCommandImage)
    // when the face cannot be read; -1 for the rest.
    int ImageIndex(const CExcelCmdInfo& node);

    // The additional shortcut of a command, formatted ("Ctrl + Shift + K"); empty when none.
    std::u16string AdditionShortcutText(std::int32_t id) const;
    // The additional key of a command split into virtual key and modifiers; false when none.
    bool AdditionalKey(std::int32_t id, std::uint8_t& virtualKey, std::uint8_t& modifiers) const;
    // Gives the entry's command the key (taken from any command that had it), or with no key
    // (virtual key 0) removes the command's additional shortcut; then stores the table. The
    // extended-key flag is dropped, since key messages are matched on Shift, Ctrl and Alt only.
    void Assign(CExcelCmdInfoCur& entry, std::uint8_t virtualKey, std::uint8_t modifiers);
    // The entry of the command, other than id, that uses the key already: as its additional key,
    // else as its default shortcut. Null when none.
    CommandEntry UsedBy(std::int32_t id, std::uint8_t virtualKey, std::uint8_t modifiers);

    // A key message from Excel's queue: true takes it (the hook then turns it into WM_NULL, so
    // Excel never sees it). Taken are a key-down of an additional shortcut whose command runs and
    // the first key-up of the same key after it. A message that is no shortcut costs one map
    // look-up and allocates nothing.
    bool Dispatch(const HookMessage& message);
    // Runs a command: CommandBars.FindControl(, id) and Execute; true when both succeed.
    bool Execute(std::int32_t id);

    const std::map<ShortcutKey, std::int32_t>& ShortcutsByKey() const { return byKey_; }
    const std::map<std::int32_t, ShortcutKey>& ShortcutsById() const { return byId_; }
    const IKeyboard& Keyboard() const { return *platform_.keyboard; }

  private:
    void Load();
    void Save() const;
    void Build();
    void AddControls(CExcelCmdInfo& parent, const DispatchRef& controls);
    void Register(const CommandNode& node);
    CommandNode Filter(const CExcelCmdInfo& node, const re2::RE2* pattern, bool defaultOnly,
                       bool additionOnly);
    std::u16string Clean(std::u16string_view caption) const;

    ShortcutPlatform platform_;
    std::function<DispatchRef()> application_;
    CommandNode root_;
    std::map<ShortcutKey, std::int32_t> byKey_;
    std::map<std::int32_t, ShortcutKey> byId_;
    std::map<ShortcutKey, CommandEntry> defaultKeys_;
    std::map<std::int32_t, CommandEntry> byCommandId_;
    // The last key message taken, and whether its key-up is still to be swallowed.
    HookMessage last_;
    bool keyUpPending_ = false;
    std::unique_ptr<re2::RE2> accelerator_;
    std::unique_ptr<re2::RE2> parenthesised_;
};

// The process-wide table, made on first use with the platform of SetShortcutPlatform and Excel's
// application of the selection engine.
CExcelCommandTable& CommandTable();
// Drops the process-wide table (at disconnection): Excel's objects it holds are released, and the
// next use makes it again from the settings.
void ReleaseCommandTable();

// The records of the stored setting, read as far as they are sound: whole 8-byte records only;
// a record with an id of 1 or less, a value beyond 16 bits, no virtual key or an id or key met
// before is skipped. The extended flag is dropped.
std::vector<std::pair<std::int32_t, ShortcutKey>> ReadShortcutRecords(
    std::span<const std::uint8_t> blob);
std::vector<std::uint8_t> WriteShortcutRecords(const std::map<std::int32_t, ShortcutKey>& byId);

}  // namespace gridmate
