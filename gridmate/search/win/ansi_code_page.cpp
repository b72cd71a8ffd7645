/*
 * Implements FromAnsi and AnsiCodePage for Windows, converting through the system's ANSI code page
 * with MultiByteToWideChar. The first call sizes the output and the second fills it. A failed
 * call, too large an input or a std::bad_alloc each give an empty string.
 */
#include <windows.h>

#include <climits>
#include <new>

#include "gridmate/search/text_conversion.h"

namespace gridmate {
namespace {

std::u16string FromAnsiUnguarded(std::string_view bytes) {
    // The API takes an int count, so input larger than INT_MAX is given up as empty rather than
    // cut short.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const int size = static_cast<int>(bytes.size());
    const int needed = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    if (needed <= 0) {
        return {};
    }
    // std::wstring holds UTF-16 units on Windows, so they copy one for one into the std::u16string
    // below.
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    const int written = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), needed);
    if (written <= 0) {
        return {};
    }
    // A double-byte page gives fewer characters than bytes; keep only what was written.
    return std::u16string(wide.begin(), wide.begin() + written);
}

}  // namespace

std::u16string FromAnsi(std::string_view bytes) {
    try {
        return FromAnsiUnguarded(bytes);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// The same page that CP_ACP selects in the conversion above.
unsigned AnsiCodePage() {
    return ::GetACP();
}

}  // namespace gridmate
