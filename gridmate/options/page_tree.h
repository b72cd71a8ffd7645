// Where the pages of the Options window are listed in its tree. A page is listed under the page
// it names as its parent when that page is already listed; otherwise under the first item, in
// depth-first order (children before the next sibling), whose caption equals its parent caption
// ignoring case; otherwise at the top level. Items are appended under their parent in list order.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gridmate {

struct PageListing {
    std::u16string caption;
    // Index of the page it is listed under; only an earlier page counts.
    std::optional<std::size_t> parentPage;
    // Used only without parentPage; empty for none.
    std::u16string parentCaption;
};

// True when two captions are the same ignoring case.
using CaptionsMatch = std::function<bool(std::u16string_view, std::u16string_view)>;

// The same ignoring the case of Basic Latin and Latin-1 letters; the Windows side matches with
// the system's case folding.
bool SameCaptionIgnoringCase(std::u16string_view a, std::u16string_view b);

// For each page in order, the index of the page it is listed under; none for the top level.
std::vector<std::optional<std::size_t>> PlacePages(
    std::span<const PageListing> pages, const CaptionsMatch& match = SameCaptionIgnoringCase);

}  // namespace gridmate
