#include "gridmate/core/automation/win/this_module.h"

#include <vector>

// The linker's symbol for the image base of the module being linked.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace gridmate::win {
namespace {

// The longest path the system hands out (the \\?\ form).
constexpr std::size_t kLongestPath = 32768;

}  // namespace

HMODULE ThisModule() {
    return reinterpret_cast<HMODULE>(&__ImageBase);
}

std::wstring ModulePath(HMODULE module) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            return std::wstring(buffer.data(), length);
        }
        // Cut short: try a larger buffer, up to the longest path there is.
        if (buffer.size() >= kLongestPath) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace gridmate::win
