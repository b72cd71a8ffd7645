/*
 * Computes each Options page's parent in the tree, either from an explicit earlier page or from a
 * caption match found depth-first among the pages already placed. FoldCase supplies the default
 * case-insensitive comparison for Basic Latin and Latin-1.
 */
#include "gridmate/options/page_tree.h"

namespace gridmate {
namespace {

char16_t FoldCase(char16_t c) {
    // In both ranges the uppercase letters sit 0x20 below their lowercase forms, so 0xC9 becomes
    // 0xE9; 0xD7 is excluded because it is not a letter.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return static_cast<char16_t>(c + 0x20);
    }
    return c;
}

// The first item in depth-first order that satisfies found, among the children of parent (none:
// the top level) and their descendants.
std::optional<std::size_t> FirstInDepthOrder(const std::vector<std::optional<std::size_t>>& parents,
                                             std::optional<std::size_t> parent,
                                             const std::function<bool(std::size_t)>& found) {
    for (std::size_t item = 0; item < parents.size(); ++item) {
        if (parents[item] != parent) {
            continue;
        }
        if (found(item)) {
            return item;
        }
        // Every parent index is below its child's index, so the recursion cannot cycle.
        if (const std::optional<std::size_t> below = FirstInDepthOrder(parents, item, found)) {
            return below;
        }
    }
    return std::nullopt;
}

}  // namespace

bool SameCaptionIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) {
            return false;
        }
    }
    return true;
}

std::vector<std::optional<std::size_t>> PlacePages(std::span<const PageListing> pages,
                                                   const CaptionsMatch& match) {
    std::vector<std::optional<std::size_t>> parents;
    parents.reserve(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const PageListing& page = pages[i];
        std::optional<std::size_t> parent;
        if (page.parentPage) {
            // A parent page at or after i is ignored, and the caption is then not tried, so the
            // page goes to the top level.
            if (*page.parentPage < i) {
                parent = *page.parentPage;
            }
        } else if (!page.parentCaption.empty() && !parents.empty()) {
            // Only entries already in parents, which are the earlier pages, are searched, so a
            // page is never placed under itself or under a later page.
            parent = FirstInDepthOrder(parents, std::nullopt, [&](std::size_t item) {
                return match(pages[item].caption, page.parentCaption);
            });
        }
        parents.push_back(parent);
    }
    return parents;
}

}  // namespace gridmate
