/*
 * Holds the user's additional keyboard shortcuts for Excel commands and a catalogue of Excel's
 * command bars and controls, all reached through late-bound automation calls. One table is created
 * lazily by CommandTable with a copy of the platform set beforehand, loads the shortcuts from the
 * settings store at construction and saves them after every Assign; byKey_ and byId_ are kept as
 * mirror images so each key and each id belong to at most one pairing. Catalogue builds the tree
 * on first use, registering every control by id and default shortcut for UsedBy, and hands out
 * filtered copies. Dispatch sees hooked key messages, runs the command bound to a pressed key
 * through FindControl and Execute, and swallows the matching key-up.
 */
#include "gridmate/shortcuts/command_table.h"

#include <algorithm>
#include <cstdio>

#include <re2/re2.h>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/settings/settings_store.h"
#include "gridmate/search/pattern.h"
#include "gridmate/search/selection_engine.h"
#include "gridmate/search/text_conversion.h"

namespace gridmate {

namespace {

// Function-local statics, created on first call and shared by every later one.
ShortcutPlatform& GlobalPlatform() {
    static ShortcutPlatform platform;
    return platform;
}

// Empty until CommandTable first runs, and again after ReleaseCommandTable.
std::unique_ptr<CExcelCommandTable>& GlobalTable() {
    static std::unique_ptr<CExcelCommandTable> table;
    return table;
}

// Command bar members are reached by name: their ids are not fixed.
InvokeResult Late(const DispatchRef& object, std::u16string_view name, InvokeKind kind,
                  std::initializer_list<Variant> args = {}) {
    // A null object fails with a pointer error instead of being called; a name that cannot be
    // resolved returns its lookup status; both come with an empty value.
    if (!object) {
        return {hr::kPointer, {}};
    }
    const IdResult id = object.GetIdOfName(name);
    if (!id.ok()) {
        return {id.status, {}};
    }
    // The span views the initializer list, which lives until the call returns.
    return object.Invoke(id.id, kind, std::span<const Variant>(args.begin(), args.size()));
}

InvokeResult Property(const DispatchRef& object, std::u16string_view name,
                      std::initializer_list<Variant> args = {}) {
    return Late(object, name, InvokeKind::PropertyGet, args);
}

std::int32_t IntProperty(const DispatchRef& object, std::u16string_view name,
                         std::int32_t fallback) {
    const InvokeResult r = Property(object, name);
    std::int32_t value = fallback;
    // A failed get or a value that does not convert to an integer both give the fallback.
    if (!r.ok() || !r.value.ToInt(value)) {
        return fallback;
    }
    return value;
}

std::u16string TextProperty(const DispatchRef& object, std::u16string_view name) {
    const InvokeResult r = Property(object, name);
    // A failed get or a non-string value gives an empty string.
    return r.ok() && r.value.IsString() ? r.value.AsString() : std::u16string();
}

bool IsPopupType(std::int32_t type) {
    // Types 10 to 14 are taken as popups, whose own Controls AddControls walks into.
    return type >= 10 && type <= 14;
}

char16_t LowerAscii(char16_t c) {
    // Only ASCII letters are folded; every other character compares by its code unit.
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool LessIgnoringCase(const std::u16string& a, const std::u16string& b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char16_t x, char16_t y) { return LowerAscii(x) < LowerAscii(y); });
}

std::u16string Trimmed(std::u16string_view text) {
    const auto blank = [](char16_t c) {
        // Spaces, tabs, CR, LF and no-break spaces are stripped from both ends only, not from
        // inside.
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u00A0';
    };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return std::u16string(text);
}

std::u16string Decimal(std::int32_t value) {
    // Sixteen chars hold any int32 with its sign; the ASCII digits are widened one by one.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// The key a shortcut is matched on: Shift, Ctrl and Alt with the virtual key; no key without a
// virtual key.
ShortcutKey MatchedKey(std::uint8_t virtualKey, std::uint8_t modifiers) {
    // Modifier bits outside hotkey::kModifiers are dropped so stored keys and pressed keys compare
    // equal; a zero virtual key gives key 0, which every caller treats as no key.
    return virtualKey == 0 ? ShortcutKey{0}
                           : MakeShortcutKey(virtualKey, modifiers & hotkey::kModifiers);
}

}  // namespace

void SetShortcutPlatform(ShortcutPlatform platform) {
    // The table copies the platform when it is constructed, so a change reaches it only after
    // ReleaseCommandTable.
    GlobalPlatform() = std::move(platform);
}

CExcelCommandTable& CommandTable() {
    auto& table = GlobalTable();
    if (!table) {
        // The application is fetched through SelectionEngine each time it is needed, not kept.
        table = std::make_unique<CExcelCommandTable>(
            GlobalPlatform(), [] { return SelectionEngine().ExcelApplication(); });
    }
    return *table;
}

void ReleaseCommandTable() {
    // The next CommandTable call builds a fresh table, which reloads the saved shortcuts.
    GlobalTable().reset();
}

std::vector<std::pair<std::int32_t, ShortcutKey>> ReadShortcutRecords(
    std::span<const std::uint8_t> blob) {
    // The blob is a run of 8-byte records of two little-endian 32-bit words: the command id, then
    // a value whose low byte is the virtual key and next byte the modifiers; value 0x0241 gives
    // virtual key 0x41 and modifiers 0x02 before masking.
    std::vector<std::pair<std::int32_t, ShortcutKey>> records;
    const auto word = [&](std::size_t at) {
        return static_cast<std::uint32_t>(blob[at]) |
               static_cast<std::uint32_t>(blob[at + 1]) << 8 |
               static_cast<std::uint32_t>(blob[at + 2]) << 16 |
               static_cast<std::uint32_t>(blob[at + 3]) << 24;
    };
    // at + 8 <= size keeps all eight reads inside the blob; trailing bytes short of a record are
    // ignored.
    for (std::size_t at = 0; at + 8 <= blob.size(); at += 8) {
        const auto id = static_cast<std::int32_t>(word(at));
        const std::uint32_t value = word(at + 4);
        // Records with id 1 or below, bits above the low 16, or a zero virtual key are skipped.
        if (id <= 1 || value > 0xFFFF || (value & 0xFF) == 0) {
            continue;
        }
        const ShortcutKey key = MatchedKey(static_cast<std::uint8_t>(value & 0xFF),
                                           static_cast<std::uint8_t>(value >> 8));
        // The first record wins: a later one repeating its id or key is dropped, so Load can fill
        // byKey_ and byId_ as exact mirrors.
        const bool seen = std::any_of(records.begin(), records.end(), [&](const auto& r) {
            return r.first == id || r.second == key;
        });
        if (!seen) {
            records.emplace_back(id, key);
        }
    }
    return records;
}

std::vector<std::uint8_t> WriteShortcutRecords(const std::map<std::int32_t, ShortcutKey>& byId) {
    std::vector<std::uint8_t> blob;
    // Records come out in ascending id order, in the layout ReadShortcutRecords reads, each word
    // low byte first.
    blob.reserve(byId.size() * 8);
    const auto put = [&](std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) {
            blob.push_back(static_cast<std::uint8_t>(v >> shift));
        }
    };
    for (const auto& [id, key] : byId) {
        put(static_cast<std::uint32_t>(id));
        put(key);
    }
    return blob;
}

CExcelCommandTable::CExcelCommandTable(ShortcutPlatform platform,
                                       std::function<DispatchRef()> application)
    : platform_(std::move(platform)), application_(std::move(application)) {
    if (!platform_.keyboard) {
        // A platform without a keyboard gets a PortableKeyboard, so Dispatch always has one to ask
        // for held modifiers.
        platform_.keyboard = std::make_shared<PortableKeyboard>();
    }
    const RE2::Options options = PatternOptions(false);
    // Clean replaces an ampersand and the one letter after it by the letter, and removes
    // everything from the first '(' to the last ')'.
    accelerator_ = std::make_unique<re2::RE2>("&([a-zA-Z]{1})", options);
    parenthesised_ = std::make_unique<re2::RE2>("\\(.*\\)", options);
    Load();
}

CExcelCommandTable::~CExcelCommandTable() = default;

void CExcelCommandTable::Load() {
    std::vector<std::uint8_t> blob;
    // Without a stored blob the table starts with no additional shortcuts.
    if (!CSettingsStore::Instance().GetBlob(kAdditionShortcutsKey, blob)) {
        return;
    }
    for (const auto& [id, key] : ReadShortcutRecords(blob)) {
        byKey_[key] = id;
        byId_[id] = key;
    }
}

void CExcelCommandTable::Save() const {
    // The whole map is rewritten each time.
    CSettingsStore::Instance().SetBlob(kAdditionShortcutsKey, WriteShortcutRecords(byId_));
}

// ---- the catalogue ----

void CExcelCommandTable::Build() {
    // Each build replaces root_; byCommandId_ and defaultKeys_ take entries by emplace, so an id
    // or key already there keeps its first entry.
    root_ = std::make_shared<CExcelCmdInfo>();
    const DispatchRef bars = application_().Get(excel::application::kCommandBars).Object();
    const std::int32_t count = IntProperty(bars, u"Count", 0);
    for (std::int32_t i = 1; i <= count; ++i) {
        // The automation collections are indexed from 1.
        const DispatchRef bar = Property(bars, u"Item", {Variant(i)}).Object();
        if (!bar) {
            continue;
        }
        auto node = std::make_shared<CExcelCmdInfo>();
        node->data = std::make_shared<CExcelCmdInfoCur>();
        node->data->bar = bar;
        AddControls(*node, Property(bar, u"Controls").Object());
        // Bars that got no children, including those with fewer than two controls, are left out of
        // the catalogue.
        if (!node->children.empty()) {
            root_->children.push_back(std::move(node));
        }
    }
    // Sorted by caption; bars of one caption stay in Excel's order.
    std::stable_sort(root_->children.begin(), root_->children.end(),
                     [this](const CommandNode& a, const CommandNode& b) {
                         // Caption caches its text in the entry, so Excel is asked once per bar,
                         // not once per comparison.
                         return LessIgnoringCase(Caption(*a->data), Caption(*b->data));
                     });
}

void CExcelCommandTable::AddControls(CExcelCmdInfo& parent, const DispatchRef& controls) {
    const std::int32_t count = IntProperty(controls, u"Count", 0);
    // Fewer than two controls adds none, so such a bar or popup ends up childless.
    if (count < 2) {
        return;
    }
    for (std::int32_t c = 1; c <= count; ++c) {
        const DispatchRef control = Property(controls, u"Item", {Variant(c)}).Object();
        if (!control) {
            continue;
        }
        auto node = std::make_shared<CExcelCmdInfo>();
        node->data = std::make_shared<CExcelCmdInfoCur>();
        node->data->control = control;
        node->data->type = IntProperty(control, u"Type", 0);
        // Every control is registered before any descent, popup or not.
        Register(node);
        parent.children.push_back(node);
        if (IsPopupType(node->data->type)) {
            // A popup whose controls cannot be read stays without children.
            AddControls(*node, Property(control, u"Controls").Object());
        }
    }
}

void CExcelCommandTable::Register(const CommandNode& node) {
    const std::int32_t id = Id(*node->data);
    if (id == 1) {
        return;  // a custom control: many share the id
    }
    // emplace keeps the first node for a repeated id; UsedBy reports that one.
    byCommandId_.emplace(id, node->data);
    // Only type 1 controls have default text; text that does not parse gives key 0 and is not
    // recorded.
    const ShortcutKey key = ParseShortcutText(DefaultShortcutText(*node->data), Keyboard());
    if (key != 0) {
        defaultKeys_.emplace(key, node->data);
    }
}

CommandNode CExcelCommandTable::Catalogue(std::u16string_view filter, bool defaultOnly,
                                          bool additionOnly) {
    // Built on the first call, or again when the last build found nothing; otherwise later calls
    // reuse root_ without asking Excel.
    if (!root_ || root_->children.empty()) {
        Build();
    }
    if (filter.empty() && !defaultOnly && !additionOnly) {
        // With no condition the shared root itself is returned, not a copy.
        return root_;
    }
    auto result = std::make_shared<CExcelCmdInfo>();
    std::unique_ptr<re2::RE2> pattern;
    if (!filter.empty()) {
        // The wildcard filter becomes a regex matched anywhere in each UTF-8 caption.
        pattern =
            std::make_unique<re2::RE2>(ToUtf8(WildcardToRegex(filter)), PatternOptions(false));
        if (!pattern->ok()) {
            return result;  // nothing matches a pattern that cannot be read
        }
    }
    std::unique_ptr<IProgressSink> progress = platform_.progress ? platform_.progress() : nullptr;
    if (progress) {
        progress->Start();
    }
    const std::size_t count = root_->children.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (CommandNode kept =
                Filter(*root_->children[i], pattern.get(), defaultOnly, additionOnly)) {
            result->children.push_back(std::move(kept));
        }
        if (progress) {
            // Percent after each top-level bar: the 3rd of 12 posts 25. Cancelling returns the
            // bars filtered so far.
            progress->PostProgress(static_cast<int>((i + 1) * 100 / count));
            if (progress->IsCancelled()) {
                break;
            }
        }
    }
    return result;
}

CommandNode CExcelCommandTable::Filter(const CExcelCmdInfo& node, const re2::RE2* pattern,
                                       bool defaultOnly, bool additionOnly) {
    CExcelCmdInfoCur& data = *node.data;
    // A caption that matches the pattern takes its whole subtree in; the default-only and
    // addition-only conditions hold with or without a pattern.
    const bool captionMatched =
        pattern != nullptr && RE2::PartialMatch(ToUtf8(Caption(data)), *pattern);
    const bool matched = (pattern == nullptr || captionMatched) &&
                         (!defaultOnly || !DefaultShortcutText(data).empty()) &&
                         (!additionOnly || byId_.count(Id(data)) != 0);
    // Copies share entry data with the catalogue but have their own child lists, so filtering
    // never changes root_.
    auto copy = std::make_shared<CExcelCmdInfo>();
    copy->data = node.data;
    for (const CommandNode& child : node.children) {
        if (CommandNode kept =
                Filter(*child, captionMatched ? nullptr : pattern, defaultOnly, additionOnly)) {
            copy->children.push_back(std::move(kept));
        }
    }
    // A node stays if it matches or any descendant stayed: with filter "Paste", a bar "Edit" that
    // does not match is kept holding only its matching child.
    if (!matched && copy->children.empty()) {
        return nullptr;
    }
    return copy;
}

// ---- facts of an entry ----

std::u16string CExcelCommandTable::Clean(std::u16string_view caption) const {
    // "&Paste (Ctrl+V) " becomes "Paste (Ctrl+V) " after the accelerator step, "Paste  " after the
    // parenthesis step, then "Paste" after trimming.
    std::string text = ToUtf8(caption);
    RE2::GlobalReplace(&text, *accelerator_, "\\1");
    RE2::GlobalReplace(&text, *parenthesised_, "");
    return Trimmed(FromUtf8(text));
}

std::u16string CExcelCommandTable::Caption(CExcelCmdInfoCur& entry) {
    // Cached once per entry, an empty caption included; controls use Caption, bars NameLocal.
    if (!entry.caption) {
        if (entry.control) {
            entry.caption = Clean(TextProperty(entry.control, u"Caption"));
        } else if (entry.bar) {
            entry.caption = Clean(TextProperty(entry.bar, u"NameLocal"));
        } else {
            // A command known only by its id (an additional shortcut of a command the catalogue
            // does not hold).
            entry.caption = Decimal(entry.id);
        }
    }
    return *entry.caption;
}

std::u16string CExcelCommandTable::Description(CExcelCmdInfoCur& entry) {
    if (!entry.description) {
        // Only bars have a description, and only with visuals; otherwise an empty one is cached.
        entry.description = entry.bar && platform_.visuals
                                ? platform_.visuals->BarDescription(entry.bar)
                                : std::u16string();
    }
    return *entry.description;
}

std::u16string CExcelCommandTable::DefaultShortcutText(CExcelCmdInfoCur& entry) {
    if (!entry.shortcutText) {
        entry.shortcutText = entry.control && entry.type == 1
                                 ? TextProperty(entry.control, u"ShortcutText")
                                 : std::u16string();
    }
    return *entry.shortcutText;
}

std::int32_t CExcelCommandTable::Id(CExcelCmdInfoCur& entry) {
    // -1 means not yet read; a failed read caches 0, and the control's id is preferred over the
    // bar's.
    if (entry.id == -1) {
        entry.id = IntProperty(entry.control ? entry.control : entry.bar, u"Id", 0);
    }
    return entry.id;
}

int CExcelCommandTable::ImageIndex(const CExcelCmdInfo& node) {
    // Nodes with children or without data show no image.
    if (!node.data || !node.children.empty()) {
        return -1;
    }
    CExcelCmdInfoCur& entry = *node.data;
    if (!entry.imageIndex) {
        // -1 is stored first so a failed lookup is cached too; entries other than type 1 controls
        // keep it.
        entry.imageIndex = -1;
        if (entry.type == 1 && entry.control && platform_.visuals) {
            const DispatchRef picture = Property(entry.control, u"Picture").Object();
            const DispatchRef mask = Property(entry.control, u"Mask").Object();
            if (picture) {
                entry.imageIndex = platform_.visuals->AddButtonImage(picture, mask);
            }
            // A button whose face cannot be read shows the generic command icon.
            if (*entry.imageIndex < 0) {
                entry.imageIndex = kCommandImage;
            }
        }
    }
    return *entry.imageIndex;
}

// ---- additional shortcuts ----

std::u16string CExcelCommandTable::AdditionShortcutText(std::int32_t id) const {
    const auto it = byId_.find(id);
    // An id without an additional shortcut gives empty text.
    return it == byId_.end() ? std::u16string() : FormatShortcutKey(it->second, Keyboard());
}

bool CExcelCommandTable::AdditionalKey(std::int32_t id, std::uint8_t& virtualKey,
                                       std::uint8_t& modifiers) const {
    const auto it = byId_.find(id);
    if (it == byId_.end()) {
        return false;
    }
    // On a miss the outputs are left untouched and false returned.
    virtualKey = VirtualKeyOf(it->second);
    modifiers = ModifiersOf(it->second);
    return true;
}

void CExcelCommandTable::Assign(CExcelCmdInfoCur& entry, std::uint8_t virtualKey,
                                std::uint8_t modifiers) {
    // Key 0 (virtual key 0) only clears the entry's shortcut.
    const ShortcutKey key = MatchedKey(virtualKey, modifiers);
    const std::int32_t id = Id(entry);
    // The key is taken from its previous owner, and the entry's old key freed next, so the maps
    // stay one-to-one: if A holds a key that B is given, A loses it and B's former key becomes
    // free.
    if (auto owner = byKey_.find(key); key != 0 && owner != byKey_.end()) {
        byId_.erase(owner->second);
        byKey_.erase(owner);
    }
    if (auto own = byId_.find(id); own != byId_.end()) {
        byKey_.erase(own->second);
        byId_.erase(own);
    }
    if (key != 0) {
        byId_[id] = key;
        byKey_[key] = id;
    }
    // Saved after every call, even one that changed nothing.
    Save();
}

CommandEntry CExcelCommandTable::UsedBy(std::int32_t id, std::uint8_t virtualKey,
                                        std::uint8_t modifiers) {
    const ShortcutKey key = MatchedKey(virtualKey, modifiers);
    if (key == 0) {
        return nullptr;
    }
    // Additional shortcuts are checked before Excel's defaults; the asking command's own id never
    // counts as a conflict.
    if (auto owner = byKey_.find(key); owner != byKey_.end() && owner->second != id) {
        if (auto entry = byCommandId_.find(owner->second); entry != byCommandId_.end()) {
            return entry->second;
        }
        // An owner absent from the catalogue gets an entry holding only its id, which Caption
        // shows as the decimal number.
        auto unknown = std::make_shared<CExcelCmdInfoCur>();
        unknown->id = owner->second;
        return unknown;
    }
    if (auto entry = defaultKeys_.find(key);
        entry != defaultKeys_.end() && Id(*entry->second) != id) {
        return entry->second;
    }
    return nullptr;
}

// ---- dispatch ----

bool CExcelCommandTable::Dispatch(const HookMessage& message) {
    // With nothing assigned and no key-up awaited, every message is passed on without work.
    if (byKey_.empty() && !keyUpPending_) {
        return false;
    }
    switch (message.message) {
        case wm::kKeyDown:
        case wm::kSysKeyDown: {
            // The virtual key is the low byte of wParam; modifiers are those the keyboard reports
            // held now, not taken from the message.
            const ShortcutKey key =
                MakeShortcutKey(static_cast<std::uint8_t>(message.wParam & 0xFF),
                                platform_.keyboard->HeldModifiers() & hotkey::kModifiers);
            const auto it = byKey_.find(key);
            // An unassigned key or a command that fails to run lets the key-down through.
            if (it == byKey_.end() || !Execute(it->second)) {
                return false;
            }
            last_ = message;
            // The key-up of the same key is swallowed next, like its key-down was.
            keyUpPending_ = true;
            return true;
        }
        case wm::kKeyUp:
        case wm::kSysKeyUp:
            // Only a key-up with the handled key-down's wParam is swallowed; others pass on.
            if (keyUpPending_ && message.wParam == last_.wParam) {
                last_ = message;
                keyUpPending_ = false;
                return true;
            }
            return false;
        default:
            return false;
    }
}

bool CExcelCommandTable::Execute(std::int32_t id) {
    const DispatchRef bars = application_().Get(excel::application::kCommandBars).Object();
    // FindControl is asked by id with its type argument missing; false when no control is found or
    // Execute fails.
    const DispatchRef control =
        Late(bars, u"FindControl", InvokeKind::Method, {Variant::Missing(), Variant(id)}).Object();
    return control && Late(control, u"Execute", InvokeKind::Method).ok();
}

}  // namespace gridmate
