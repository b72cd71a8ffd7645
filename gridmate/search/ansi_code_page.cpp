// Without a system code page the ANSI texts are taken as Windows-1252, the page of the locales the
// add-in ships for.
#include "gridmate/search/text_conversion.h"

namespace gridmate {

std::u16string FromAnsi(std::string_view bytes) {
    return FromWindows1252(bytes);
}

unsigned AnsiCodePage() {
    return 1252;
}

}  // namespace gridmate
