/*
 * Keeps, per window, a list of recorded places newest first plus a pointer to the current entry,
 * and moves Excel's selection between them. Record puts each new place at the front, dropping an
 * older entry of the same place and the oldest beyond kMaxEntries. Previous, Next and GoTo move
 * the current entry and call Navigate while navigating_ is held, so the selection events Excel
 * raises are not recorded. MenuItems turns the entries into ribbon toggle buttons labelled by
 * Label and escaped by AppendXmlEscaped. current_ is always null or one of entries_.
 */
#include "gridmate/navigation/navigation_history.h"

#include <iterator>
#include <utility>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/core/automation/scoped_flag.h"
#include "gridmate/worksheet/worksheet_access.h"

namespace gridmate {
namespace {

namespace xl = excel;

// Must equal ribbon_id::kHistoryItemPrefix so HistoryItemIndex can read back the indices MenuItems
// writes.
constexpr std::u16string_view kItemIdPrefix = u"Veltrum_History_";

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

void AppendXmlEscaped(std::u16string& out, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        switch (c) {
            case u'&':
                out += u"&amp;";
                continue;
            case u'<':
                out += u"&lt;";
                continue;
            case u'>':
                out += u"&gt;";
                continue;
            case u'"':
                out += u"&quot;";
                continue;
            default:
                break;
        }
        // A valid pair is copied as two units; a lone surrogate, a C0 control other than tab, line
        // feed or carriage return, and U+FFFE or U+FFFF become U+FFFD. For "\xDC00\xD800" both
        // units are lone and give two U+FFFD. The apostrophe passes unchanged since labels sit
        // inside double quotes.
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            out += c;
            out += text[++i];
        } else if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || IsHighSurrogate(c) ||
                   IsLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            out += char16_t{0xFFFD};
        } else {
            out += c;
        }
    }
}

bool NavigationHistory::Record(const DispatchRef& target) {
    if (navigating_) {
        return false;
    }
    const WorksheetAccess& access = WorksheetAccess::Instance();
    auto entry = std::make_shared<CHistoryData>();
    entry->range = target;
    entry->address = access.AddressText(target);
    entry->sheetName = access.SheetNameOf(target);

    // Entries without an address never match, so unreadable places accumulate instead of replacing
    // each other. Reselecting moves a place to the front: A1, B1, A1 leaves [$A$1, $B$1]. Entries
    // newer than the current one are kept.
    std::erase_if(entries_, [&](const auto& e) { return e->SamePlace(*entry); });
    entries_.push_front(entry);
    if (entries_.size() > kMaxEntries) {
        entries_.pop_back();
    }
    // Set after the trimming, so current_ never points to an entry just removed.
    current_ = std::move(entry);
    return true;
}

NavigationHistory::Entries::const_iterator NavigationHistory::CurrentPosition() const {
    // Compares pointers, not places; end() means there is no current entry.
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (*it == current_) {
            return it;
        }
    }
    return entries_.end();
}

void NavigationHistory::Previous() {
    auto it = CurrentPosition();
    if (it == entries_.end()) {
        return;
    }
    // Older entries lie towards the back. From the oldest the history is left without a current
    // entry and Excel's selection stays where it is.
    ++it;
    if (it == entries_.end()) {
        current_.reset();
        return;
    }
    current_ = *it;
    ScopedFlag scope(navigating_);
    Navigate(*current_);
}

void NavigationHistory::Next() {
    if (entries_.empty() || IsAtNewest()) {
        return;
    }
    ScopedFlag scope(navigating_);
    auto it = CurrentPosition();
    // Without a current entry Next starts again at the oldest; otherwise it takes the entry before
    // the current one. With [C1, B1, A1] and B1 current, Next selects C1.
    current_ = it == entries_.end() ? entries_.back() : *std::prev(it);
    Navigate(*current_);
}

void NavigationHistory::GoTo(std::size_t index) {
    // The flag is taken before the bounds check; the early return releases it again.
    ScopedFlag scope(navigating_);
    if (index >= entries_.size()) {
        return;
    }
    current_ = *std::next(entries_.begin(), static_cast<std::ptrdiff_t>(index));
    Navigate(*current_);
}

bool NavigationHistory::IsAtNewest() const {
    return current_ && !entries_.empty() && entries_.front() == current_;
}

bool NavigationHistory::IsAtOldest() const {
    // current_ is null whenever entries_ is empty, so the null check also keeps back() from being
    // called on an empty list.
    return !current_ || entries_.back() == current_;
}

bool NavigationHistory::IsCurrent(std::size_t index) const {
    const CHistoryData* entry = Entry(index);
    // The current_ check keeps an index past the end, whose Entry is null, from matching a null
    // current_.
    return current_ && entry == current_.get();
}

const CHistoryData* NavigationHistory::Entry(std::size_t index) const {
    if (index >= entries_.size()) {
        return nullptr;
    }
    return std::next(entries_.begin(), static_cast<std::ptrdiff_t>(index))->get();
}

void NavigationHistory::Clear() {
    entries_.clear();
    current_.reset();
}

void NavigationHistory::Navigate(const CHistoryData& entry) {
    // An entry with no address, or whose place can no longer be found, is skipped; the caller has
    // already moved the current entry, so only Excel's selection stays unchanged.
    if (entry.address.empty()) {
        return;
    }
    const DispatchRef range =
        WorksheetAccess::Instance().FindRange(entry.address, entry.sheetName, u"");
    if (!range) {
        return;
    }
    // Excel activates a range only on the active sheet, so an entry of another sheet needs its
    // sheet brought forward first.
    range.Get(xl::range::kWorksheet).Object().Call(xl::worksheet::kActivate);
    range.Call(xl::range::kActivate);
    range.Call(xl::range::kSelect);
}

std::u16string NavigationHistory::Label(const CHistoryData& entry,
                                        const std::u16string& activeSheet) const {
    const WorksheetAccess& access = WorksheetAccess::Instance();
    const DispatchRef range = access.FindRange(entry.address, entry.sheetName, u"");
    // Read when the menu is built, so labels show the cells' current text.
    const std::u16string text = range ? access.DisplayedText(range) : std::u16string();
    // An unreadable sheet name or address leaves the other part on its own.
    std::u16string label;
    // The sheet name is shown only for another sheet than the active one: "Sheet2!$C$3" from
    // Sheet1, "$C$3" from Sheet2, and "Sheet2" alone when the address could not be read.
    if (entry.sheetName != activeSheet && !entry.sheetName.empty()) {
        label = entry.sheetName;
        if (!entry.address.empty()) {
            label += u"!";
        }
    }
    label += entry.address;
    if (!text.empty()) {
        label += u" ( " + text + u" )";
    }
    if (label.size() > kMaxLabelLength) {
        std::size_t keep = kMaxLabelLength;
        // label[keep] exists because the label is longer than keep. A label whose units 1022 and
        // 1023 form a pair is cut to 1022 units.
        if (IsLowSurrogate(label[keep]) && IsHighSurrogate(label[keep - 1])) {
            --keep;  // do not split a surrogate pair
        }
        label.resize(keep);
    }
    return label;
}

std::u16string NavigationHistory::MenuItems() const {
    if (entries_.empty()) {
        return {};
    }
    // Read once per menu, so every label compares against the same sheet.
    const std::u16string activeSheet = WorksheetAccess::Instance().ActiveSheetName();
    std::u16string items;
    std::size_t index = 0;
    for (const auto& entry : entries_) {
        items += u"<toggleButton id=\"";
        items += kItemIdPrefix;
        // Indices count from 0 at the newest entry, the order GoTo and IsCurrent use.
        items += AsciiToU16(std::to_string(index++));
        items += u"\" label=\"";
        AppendXmlEscaped(items, Label(*entry, activeSheet));
        items += u"\" getPressed =\"OnRibbonGetPressed\" onAction=\"OnRibbonAction\" />";
    }
    return items;
}

}  // namespace gridmate
