#include "gridmate/search/search_params.h"

#include <utility>

#include "gridmate/search/text_conversion.h"

namespace gridmate {

void CSearchParams::SetReplacement(std::u16string text) {
    replacementUtf8_ = text.empty() ? std::string() : ToUtf8(text);
    replacement_ = std::move(text);
}

}  // namespace gridmate
