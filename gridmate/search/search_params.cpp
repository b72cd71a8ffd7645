/*
 * Keeps a search's replacement text in UTF-16 and UTF-8 side by side, and tests whether a
 * parameter box's text is a plain base-10 integer.
 */
#include "gridmate/search/search_params.h"

#include <utility>

#include "gridmate/search/text_conversion.h"

namespace gridmate {

void CSearchParams::SetReplacement(std::u16string text) {
    // An empty replacement skips the conversion and leaves the UTF-8 copy empty as well.
    replacementUtf8_ = text.empty() ? std::string() : ToUtf8(text);
    replacement_ = std::move(text);
}

bool IsIntegerText(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) {
        ++i;
    }
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') {
            return false;
        }
    }
    return true;
}

}  // namespace gridmate
