/*
 * Tests for the command table, run against the xlsim Excel simulation and an in-memory settings
 * backend. The fixture builds the table lazily on first use, so a test can first set the stored
 * blob, the cancel point or the connection state. Catalogue captions come from the kBars text, one
 * control a line, indented under its parent: caption, id, type, default shortcut text, and "off"
 * for a disabled control. Key messages go through Dispatch with the held modifiers set on the
 * PortableKeyboard, which the table reads rather than the message.
 */
#include "gridmate/shortcuts/command_table.h"

#include <gtest/gtest.h>

#include <functional>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/settings/memory_settings_backend.h"
#include "gridmate/core/settings/settings_store.h"
#include "xlsim/excel_sim.h"

namespace gridmate {
namespace {

// A small catalogue: a menu bar with two popups (one nested), a toolbar, a bar with a single
// control and one whose Controls collection holds none.
constexpr std::u16string_view kBars =
    uR"(=Worksheet Menu Bar|1
  &Edit|30003|10
    &Undo|128|1|Ctrl+Z
    &Copy|19|1|Ctrl+C
    &Paste Special (Ctrl+Alt+V)|755|1|Ctrl+Alt+V
    F&ill|30187|10
      &Down|2078|1|Ctrl+D
      &Right|2079|1|Ctrl+R
    Co&py Picture...|1917
    Paste as &Hyperlink|2787|1||off
  &View|30004|10
    &Normal|723
    &Zoom...|925
=Standard|0
  &Copy|19|1|Ctrl+C
  &Bold|113|1|Ctrl+B
  &Macro|1
  &Chart Wizard|436|1|Alt+F4
=Alone|0
  &Lonely|5000
=Empty|0
)";

// Records every percent posted. It reports cancelled once the count of posts reaches cancelAt; a
// cancelAt of 0 or less never cancels.
struct Recorder final : IProgressSink {
    Recorder(std::vector<int>& into, int cancel) : posted(into), cancelAt(cancel) {}
    void PostProgress(int percent) override { posted.push_back(percent); }
    void PostProgressText(int percent, const std::u16string&) override { PostProgress(percent); }
    bool IsCancelled() const override {
        return cancelAt > 0 && posted.size() >= std::size_t(cancelAt);
    }
    std::vector<int>& posted;
    int cancelAt;
};

// Each test gets its own simulated Excel, keyboard and settings, so stored shortcuts never leak
// between tests.
class CommandTableTest : public ::testing::Test {
  protected:
    CommandTableTest() {
        excel_.CommandBars() = xlsim::ReadCommandBars(kBars);
        keyboard_ = std::make_shared<PortableKeyboard>();
    }

    CExcelCommandTable& Table() {
        if (!table_) {
            ShortcutPlatform platform{keyboard_, nullptr, {}};
            if (cancelAt_ >= 0) {
                // A progress factory is given only when cancelAt_ is 0 or more; otherwise it stays
                // empty and the table shows no progress.
                platform.progress = [this] {
                    return std::make_unique<Recorder>(progress_, cancelAt_);
                };
            }
            // Clearing connected_ makes the table see an empty Application from then on, as when
            // Excel is not connected.
            table_ = std::make_unique<CExcelCommandTable>(
                platform, [this] { return connected_ ? excel_.Application() : DispatchRef(); });
        }
        return *table_;
    }

    // The entry of the first catalogue node with the caption, depth-first.
    CommandEntry Entry(std::u16string_view caption) {
        // A child is checked before its own children. Entry(u"Copy") therefore returns Standard's
        // Copy, since Standard sorts first.
        std::function<CommandEntry(const CExcelCmdInfo&)> find =
            [&](const CExcelCmdInfo& node) -> CommandEntry {
            for (const CommandNode& child : node.children) {
                if (Table().Caption(*child->data) == caption) {
                    return child->data;
                }
                if (CommandEntry inner = find(*child)) {
                    return inner;
                }
            }
            return nullptr;
        };
        CommandEntry entry = find(*Table().Catalogue());
        // EXPECT rather than ASSERT, because an ASSERT cannot return a value from this helper;
        // callers then dereference the null entry.
        EXPECT_TRUE(entry) << "no entry";
        return entry;
    }

    // The tree as indented captions, one a line.
    std::string Outline(const CommandNode& root) {
        std::string out;
        std::function<void(const CExcelCmdInfo&, int)> walk = [&](const CExcelCmdInfo& node,
                                                                  int depth) {
            for (const CommandNode& child : node.children) {
                const std::u16string caption = Table().Caption(*child->data);
                // Each char16_t is narrowed to char, so only ASCII captions compare meaningfully
                // in outlines.
                out += std::string(static_cast<std::size_t>(depth) * 2, ' ') +
                       std::string(caption.begin(), caption.end()) + "\n";
                walk(*child, depth + 1);
            }
        };
        walk(*root, 0);
        return out;
    }

    // A key down and up as Excel's queue gives them, with the modifiers held.
    bool KeyDown(std::uint8_t vk, std::uint8_t held, std::intptr_t lParam = 1) {
        keyboard_->Hold(held);
        // The default lParam of 1 is a repeat count of one with no extended bit.
        return Table().Dispatch(HookMessage{0x1234, wm::kKeyDown, vk, lParam, std::nullopt});
    }
    bool KeyUp(std::uint8_t vk, std::uint8_t held = 0) {
        keyboard_->Hold(held);
        // 0xC0000001 sets the previous-state and transition bits of a key release, with a repeat
        // count of one.
        return Table().Dispatch(HookMessage{0x1234, wm::kKeyUp, vk,
                                            static_cast<std::intptr_t>(0xC0000001u), std::nullopt});
    }

    std::vector<std::uint8_t> Stored() {
        std::vector<std::uint8_t> blob;
        CSettingsStore::Instance().GetBlob(kAdditionShortcutsKey, blob);
        return blob;
    }

    // Declared before the table, so the table is destroyed first, while the settings and the
    // simulated Excel it uses still exist.
    ScopedSettingsBackend settings_{std::make_shared<CMemorySettingsBackend>()};
    xlsim::ExcelSim excel_;
    std::shared_ptr<PortableKeyboard> keyboard_;
    std::unique_ptr<CExcelCommandTable> table_;
    bool connected_ = true;
    int cancelAt_ = -1;
    std::vector<int> progress_;
};

// Ctrl and Shift together; the stored records below show this as modifier byte 0x03.
constexpr std::uint8_t kCtrlShift = hotkey::kControl | hotkey::kShift;

TEST_F(CommandTableTest, CatalogueReadsTheBarsOnceSortedWithCleanCaptions) {
    EXPECT_EQ(Outline(Table().Catalogue()),
              "Standard\n"
              "  Copy\n"
              "  Bold\n"
              "  Macro\n"
              "  Chart Wizard\n"
              "Worksheet Menu Bar\n"
              "  Edit\n"
              "    Undo\n"
              "    Copy\n"
              "    Paste Special\n"  // "&Paste Special (Ctrl+Alt+V)"
              "    Fill\n"
              "      Down\n"
              "      Right\n"
              "    Copy Picture...\n"
              "    Paste as Hyperlink\n"
              "  View\n"
              "    Normal\n"
              "    Zoom...\n");  // "Alone" holds one control, "Empty" none: both left out
    // TotalCalls counts every automation call made on the simulation, so an unchanged count shows
    // the second Catalogue read nothing from Excel.
    const std::int64_t calls = excel_.TotalCalls();
    Table().Catalogue();
    EXPECT_EQ(excel_.TotalCalls(), calls);  // built once
    EXPECT_EQ(Table().DefaultShortcutText(*Entry(u"Undo")), u"Ctrl+Z");
    EXPECT_EQ(Table().Id(*Entry(u"Fill")), 30187);
}

TEST_F(CommandTableTest, CaptionCleaning) {
    const struct {
        const char16_t* caption;
        const char16_t* shown;
    } cases[] = {
        {u"&Paste Special (Ctrl+Alt+V)", u"Paste Special"},
        {u"Sa&ve As...", u"Save As..."},
        {u"Mail Recipient (for &Review)...", u"Mail Recipient ..."},
        {u"(a) and (b) here", u"here"},  // from the first "(" to the last ")"
        {u"  &Zoom:  ", u"Zoom:"},
        {u"R&&D", u"R&D"},
        {u"&1 Book1.xlsx", u"&1 Book1.xlsx"},  // only a letter follows the accelerator mark
        {u"Rotate &Left 90\u00B0", u"Rotate Left 90\u00B0"},
    };
    // bars[1] is Standard in kBars order; after sorting by caption it becomes the first child of
    // the catalogue.
    auto& bar = *excel_.CommandBars().bars[1];
    bar.controls.clear();
    for (const auto& c : cases) {
        auto control = std::make_shared<xlsim::CommandBarControlData>();
        // Ids run 6000, 6001, and on, since the list grows by one each pass, so each control is
        // distinct.
        control->id = 6000 + static_cast<std::int32_t>(bar.controls.size());
        control->caption = c.caption;
        bar.controls.push_back(control);
    }
    const CommandNode standard = Table().Catalogue()->children[0];
    ASSERT_EQ(standard->children.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Table().Caption(*standard->children[i]->data), cases[i].shown) << i;
    }
}

TEST_F(CommandTableTest, CatalogueCostsABoundedNumberOfCallsPerControl) {
    // The simulation's default bars, not kBars, so the bound is checked on a realistic size.
    xlsim::ExcelSim full;  // the default catalogue: over 300 controls
    CExcelCommandTable table(ShortcutPlatform{}, [&] { return full.Application(); });
    const std::size_t controls = full.CommandBars().ControlCount();
    const std::size_t bars = full.CommandBars().bars.size();
    std::size_t popups = 0;
    // A generic lambda cannot name itself, so it is passed to itself as self in order to recurse
    // into popups.
    const auto count = [&](const auto& list, const auto& self) -> void {
        for (const auto& c : list) {
            popups += c->IsPopup() ? 1 : 0;
            self(c->controls, self);
        }
    };
    for (const auto& bar : full.CommandBars().bars) {
        count(bar->controls, count);
    }
    ASSERT_GE(controls, 300u);
    table.Catalogue();
    // Per control: Item, Type, Id, ShortcutText (buttons); per popup also Controls and Count; per
    // bar: Item, Controls, Count, NameLocal; CommandBars and its Count.
    EXPECT_LE(full.TotalCalls(),
              static_cast<std::int64_t>(4 * controls + 2 * popups + 4 * bars + 2))
        << full.CallReport();
}

TEST_F(CommandTableTest, StoredRecordsRoundTripInIdOrder) {
    Table().Catalogue();
    Table().Assign(*Entry(u"Zoom..."), 'K', kCtrlShift);
    Table().Assign(*Entry(u"Undo"), 'U', hotkey::kAlt);
    // Records in ascending id order although Zoom was assigned first. 128 comes first as 0x80,
    // with value 0x0455 ('U' in the low byte, Alt 0x04 above it); then 925 as 0x039D, with value
    // 0x034B ('K', Ctrl|Shift 0x03).
    const std::vector<std::uint8_t> expected = {128,  0,    0, 0, 0x55, 0x04, 0, 0,
                                                0x9D, 0x03, 0, 0, 0x4B, 0x03, 0, 0};
    EXPECT_EQ(Stored(), expected);  // (128, Alt+U), (925, Ctrl+Shift+K)

    // A new table (a new session) reads them back.
    table_.reset();
    EXPECT_EQ(Table().AdditionShortcutText(925), u"Ctrl + Shift + K");
    EXPECT_EQ(Table().AdditionShortcutText(128), u"Alt + U");
    std::uint8_t vk = 0, modifiers = 0;
    ASSERT_TRUE(Table().AdditionalKey(925, vk, modifiers));
    EXPECT_EQ(vk, 'K');
    EXPECT_EQ(modifiers, kCtrlShift);
    EXPECT_FALSE(Table().AdditionalKey(19, vk, modifiers));
}

TEST_F(CommandTableTest, DamagedBlobIsReadAsFarAsItIsSound) {
    const struct {
        const char* what;
        std::vector<std::uint8_t> blob;
        std::map<std::int32_t, ShortcutKey> read;
    } cases[] = {
        {"empty", {}, {}},
        {"short record", {19, 0, 0}, {}},
        {"whole record then a piece", {19, 0, 0, 0, 0x43, 0x02, 0, 0, 21, 0, 0}, {{19, 0x0243}}},
        {"high bits set, then a sound record",
         {19, 0, 0, 0, 0x43, 0x02, 1, 0, 21, 0, 0, 0, 0x58, 0x02, 0, 0},
         {{21, 0x0258}}},
        {"id 1, id 0, negative id, no key",
         {1,    0,    0,    0,    0x41, 2, 0, 0, 0,  0, 0, 0, 0x42, 2, 0, 0,
          0xFF, 0xFF, 0xFF, 0xFF, 0x43, 2, 0, 0, 19, 0, 0, 0, 0,    2, 0, 0},
         {}},
        {"a key twice, an id twice: the first wins",
         {19, 0, 0, 0, 0x43, 2, 0, 0, 21, 0, 0, 0, 0x43, 2, 0, 0, 19, 0, 0, 0, 0x44, 2, 0, 0},
         {{19, 0x0243}}},
        {"extended flag dropped", {0x9D, 3, 0, 0, 0x26, 0x0A, 0, 0}, {{925, 0x0226}}},
    };
    for (const auto& c : cases) {
        CSettingsStore::Instance().SetBlob(kAdditionShortcutsKey, c.blob);
        table_.reset();
        EXPECT_EQ(Table().ShortcutsById(), c.read) << c.what;
        // The two maps stay in step: one key per command and one command per key.
        EXPECT_EQ(Table().ShortcutsByKey().size(), Table().ShortcutsById().size()) << c.what;
    }
    // An id of no control: the key is not taken, Excel gets it.
    CSettingsStore::Instance().SetBlob(kAdditionShortcutsKey,
                                       std::vector<std::uint8_t>{0x10, 0x27, 0, 0, 0x4B, 3, 0, 0});
    table_.reset();
    EXPECT_FALSE(KeyDown('K', kCtrlShift));
    EXPECT_FALSE(KeyUp('K'));
    EXPECT_TRUE(excel_.ExecutedCommands().empty());
}

TEST_F(CommandTableTest, AssignTakesTheKeyFromItsOwnerAndReplacesTheCommandsKey) {
    Table().Catalogue();
    // Gives Normal the key first, so the next assignment must take it away from Normal.
    Table().Assign(*Entry(u"Normal"), 'K', kCtrlShift);
    Table().Assign(*Entry(u"Zoom..."), 'K', kCtrlShift);  // taken from Normal
    EXPECT_EQ(Table().AdditionShortcutText(723), u"");
    EXPECT_EQ(Table().AdditionShortcutText(925), u"Ctrl + Shift + K");
    Table().Assign(*Entry(u"Zoom..."), 'J', hotkey::kControl);  // Zoom's K goes
    // 0x024A is Ctrl (0x02) with 'J' (0x4A); no entry for K remains in either map.
    EXPECT_EQ(Table().ShortcutsByKey(), (std::map<ShortcutKey, std::int32_t>{{0x024A, 925}}));
    EXPECT_EQ(Table().ShortcutsById(), (std::map<std::int32_t, ShortcutKey>{{925, 0x024A}}));
    // The extended flag of the hot-key control is dropped.
    Table().Assign(*Entry(u"Normal"), 0x26, hotkey::kControl | hotkey::kExtended);
    EXPECT_EQ(Table().ShortcutsById().at(723), 0x0226);
    // No key removes the command's shortcut, from the stored value too.
    Table().Assign(*Entry(u"Zoom..."), 0, 0);
    Table().Assign(*Entry(u"Normal"), 0, hotkey::kControl);
    EXPECT_TRUE(Table().ShortcutsByKey().empty());
    EXPECT_TRUE(Stored().empty());
}

TEST_F(CommandTableTest, UsedByNamesTheOtherOwnerOfAKey) {
    Table().Catalogue();
    Table().Assign(*Entry(u"Zoom..."), 'K', kCtrlShift);
    const std::int32_t normal = 723, zoom = 925, copy = 19;
    // An additional key of another command.
    ASSERT_TRUE(Table().UsedBy(normal, 'K', kCtrlShift));
    EXPECT_EQ(Table().Caption(*Table().UsedBy(normal, 'K', kCtrlShift)), u"Zoom...");
    EXPECT_FALSE(Table().UsedBy(zoom, 'K', kCtrlShift));  // its own
    // A default key (Ctrl+C of Copy), for another command only.
    ASSERT_TRUE(Table().UsedBy(normal, 'C', hotkey::kControl));
    EXPECT_EQ(Table().Id(*Table().UsedBy(normal, 'C', hotkey::kControl)), copy);
    EXPECT_FALSE(Table().UsedBy(copy, 'C', hotkey::kControl));
    // The extended flag does not hide a conflict; a free key has no owner.
    Table().Assign(*Entry(u"Normal"), 0x26, hotkey::kControl);
    // Normal holds Ctrl+Up without the flag; asking with the extended flag still finds it.
    EXPECT_TRUE(Table().UsedBy(zoom, 0x26, hotkey::kControl | hotkey::kExtended));
    EXPECT_FALSE(Table().UsedBy(normal, 'Q', hotkey::kControl));
    EXPECT_FALSE(Table().UsedBy(normal, 0, 0));
}

TEST_F(CommandTableTest, DispatchRunsTheCommandAndSwallowsItsFirstKeyUpOnly) {
    Table().Catalogue();
    Table().Assign(*Entry(u"Zoom..."), 'K', kCtrlShift);
    EXPECT_TRUE(KeyDown('K', kCtrlShift));
    EXPECT_EQ(excel_.ExecutedCommands(), (std::vector<std::int32_t>{925}));
    // A release of another key neither is swallowed nor clears the pending key-up of K.
    EXPECT_FALSE(KeyUp('L'));  // another key's release goes on
    EXPECT_TRUE(KeyUp('K'));   // the shortcut's own is swallowed once
    EXPECT_FALSE(KeyUp('K'));  // and only once
    // Other modifiers, other keys and other messages go on untouched.
    EXPECT_FALSE(KeyDown('K', hotkey::kControl));
    EXPECT_FALSE(KeyDown('K', 0));
    // WM_CHAR is not a key-down or key-up message, so it is never taken, even for a shortcut's
    // key.
    EXPECT_FALSE(Table().Dispatch(HookMessage{1, 0x0102 /*WM_CHAR*/, 'K', 1, std::nullopt}));
    EXPECT_EQ(excel_.ExecutedCommands().size(), 1u);
    // Alt combinations arrive as system keys.
    Table().Assign(*Entry(u"Normal"), 'N', hotkey::kAlt);
    keyboard_->Hold(hotkey::kAlt);
    // With Alt held, Windows sends WM_SYSKEYDOWN and WM_SYSKEYUP; both are matched like plain key
    // messages, including the one swallowed release.
    EXPECT_TRUE(Table().Dispatch(HookMessage{1, wm::kSysKeyDown, 'N', 1, std::nullopt}));
    EXPECT_TRUE(Table().Dispatch(HookMessage{1, wm::kSysKeyUp, 'N', 1, std::nullopt}));
    EXPECT_EQ(excel_.ExecutedCommands(), (std::vector<std::int32_t>{925, 723}));
}

TEST_F(CommandTableTest, AnArrowKeyAssignedWithTheExtendedFlagMatches) {
    Table().Catalogue();
    Table().Assign(*Entry(u"Normal"), 0x26 /*VK_UP*/, hotkey::kControl | hotkey::kExtended);
    // Bit 24 of lParam is the extended-key bit. The stored key has no flag, and the match ignores
    // it.
    EXPECT_TRUE(KeyDown(0x26, hotkey::kControl, 0x01480001));  // extended bit in lParam
    EXPECT_TRUE(KeyUp(0x26));
    EXPECT_EQ(excel_.ExecutedCommands(), (std::vector<std::int32_t>{723}));
}

TEST_F(CommandTableTest, AKeyWhoseCommandFailsGoesOnToExcel) {
    Table().Catalogue();
    // The control is marked "off" in kBars, so its Execute fails and the key-down is not taken.
    Table().Assign(*Entry(u"Paste as Hyperlink"), 'H', kCtrlShift);  // disabled: Execute fails
    EXPECT_FALSE(KeyDown('H', kCtrlShift));
    // The key-down was not taken, so no key-up is pending and the release goes on to Excel.
    EXPECT_FALSE(KeyUp('H'));
    connected_ = false;  // no Excel: nothing runs, nothing is taken
    // Assign still works while disconnected, because the entry's id was read while Excel was
    // there.
    Table().Assign(*Entry(u"Normal"), 'N', kCtrlShift);
    EXPECT_FALSE(KeyDown('N', kCtrlShift));
    EXPECT_TRUE(excel_.ExecutedCommands().empty());
}

TEST_F(CommandTableTest, WithoutCommandBarsTheCatalogueIsEmptyAndStoredKeysStillRun) {
    CSettingsStore::Instance().SetBlob(kAdditionShortcutsKey,
                                       std::vector<std::uint8_t>{19, 0, 0, 0, 0x4B, 3, 0, 0});
    // Only the CommandBars property fails while the tree is built. The empty tree is kept, but
    // Execute looks the control up anew later, once faults are cleared.
    excel_.FailMember(xlsim::ObjectKind::Application, excel::application::kCommandBars);
    EXPECT_TRUE(Table().Catalogue()->children.empty());
    excel_.ClearFaults();
    EXPECT_TRUE(KeyDown('K', kCtrlShift));
    EXPECT_EQ(excel_.ExecutedCommands(), (std::vector<std::int32_t>{19}));
}

TEST_F(CommandTableTest, FilterByWildcardKeepsAncestorsAndAllSubEntries) {
    // The pattern is matched anywhere in the cleaned caption, without regard to case. Matching
    // entries keep their ancestors; Copy Picture matches through its cleaned caption.
    EXPECT_EQ(Outline(Table().Catalogue(u"cop*")),
              "Standard\n"
              "  Copy\n"
              "Worksheet Menu Bar\n"
              "  Edit\n"
              "    Copy\n"
              "    Copy Picture...\n");
    // A matching popup keeps all its children, Down and Right, although they do not match.
    EXPECT_EQ(Outline(Table().Catalogue(u"fi?l")),
              "Worksheet Menu Bar\n"
              "  Edit\n"
              "    Fill\n"
              "      Down\n"
              "      Right\n");
    EXPECT_EQ(Outline(Table().Catalogue(u"no such thing")), "");
    EXPECT_EQ(Table().Catalogue(u"[")->children.size(), 0u);  // a bad pattern finds nothing
}

TEST_F(CommandTableTest, DefaultOnlyAndAdditionOnly) {
    Table().Catalogue();
    Table().Assign(*Entry(u"Zoom..."), 'K', kCtrlShift);
    // Addition-only keeps just the commands with an additional key, here Zoom, under its menu and
    // bar.
    EXPECT_EQ(Outline(Table().Catalogue(u"", false, true)),
              "Worksheet Menu Bar\n"
              "  View\n"
              "    Zoom...\n");
    // Paste as Hyperlink has an empty default text in kBars, so it is left out; Macro, Normal and
    // Zoom have none at all.
    EXPECT_EQ(Outline(Table().Catalogue(u"", true, false)),
              "Standard\n"
              "  Copy\n"
              "  Bold\n"
              "  Chart Wizard\n"  // its text "Alt+F4" is a default text, though it yields no key
              "Worksheet Menu Bar\n"
              "  Edit\n"
              "    Undo\n"
              "    Copy\n"
              "    Paste Special\n"
              "    Fill\n"
              "      Down\n"
              "      Right\n");
    // No command has both a default and an additional shortcut, so nothing is left.
    EXPECT_EQ(Outline(Table().Catalogue(u"", true, true)), "");
    // With a filter text too, both conditions still hold: "co*" alone lists Copy, Copy Picture
    // and more.
    EXPECT_EQ(Outline(Table().Catalogue(u"co*", true, false)),
              "Standard\n"
              "  Copy\n"
              "Worksheet Menu Bar\n"
              "  Edit\n"
              "    Copy\n");
    // Without wildcards the text still matches anywhere in the caption.
    EXPECT_EQ(Outline(Table().Catalogue(u"zoom", false, true)),
              "Worksheet Menu Bar\n"
              "  View\n"
              "    Zoom...\n");
    // A menu whose caption matches keeps only the entries that meet the conditions.
    EXPECT_EQ(Outline(Table().Catalogue(u"edit", true, false)),
              "Worksheet Menu Bar\n"
              "  Edit\n"
              "    Undo\n"
              "    Copy\n"
              "    Paste Special\n"
              "    Fill\n"
              "      Down\n"
              "      Right\n");
}

TEST_F(CommandTableTest, FilterReportsProgressAndStopsWhenCancelled) {
    // Zero never cancels. The two posts, 50 and 100, go with a tree of two bars.
    cancelAt_ = 0;
    Table().Catalogue(u"c*");
    EXPECT_EQ(progress_, (std::vector<int>{50, 100}));
    table_.reset();
    progress_.clear();
    // Cancelled after the first post, so only Standard was filtered. Of it, Copy, Macro and Chart
    // Wizard contain a "c".
    cancelAt_ = 1;
    EXPECT_EQ(Outline(Table().Catalogue(u"c*")), "Standard\n  Copy\n  Macro\n  Chart Wizard\n");
    EXPECT_EQ(progress_, (std::vector<int>{50}));
}

TEST_F(CommandTableTest, LeafButtonsHaveAnImageAndBarsTheirDescription) {
    struct Visuals final : ICommandBarVisuals {
        std::u16string BarDescription(const DispatchRef&) override { return u"A bar"; }
        int AddButtonImage(const DispatchRef&, const DispatchRef&) override { return 7; }
    };
    // No keyboard is given here; the test reads no key names.
    CExcelCommandTable table(ShortcutPlatform{nullptr, std::make_shared<Visuals>(), {}},
                             [this] { return excel_.Application(); });
    const CommandNode menu = table.Catalogue()->children[1];
    const CommandNode edit = menu->children[0];
    EXPECT_EQ(table.Description(*menu->data), u"A bar");
    EXPECT_EQ(table.Description(*edit->data), u"");  // controls have none
    EXPECT_EQ(table.ImageIndex(*menu), -1);          // nor do entries with children
    EXPECT_EQ(table.ImageIndex(*edit), -1);
    // xlsim's buttons have no face to read: the generic command icon.
    EXPECT_EQ(table.ImageIndex(*edit->children[0]), kCommandImage);
    // Without the platform's visuals nothing has an image.
    EXPECT_EQ(Table().ImageIndex(*Table().Catalogue()->children[1]->children[0]->children[0]), -1);
}

}  // namespace
}  // namespace gridmate
