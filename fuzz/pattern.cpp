// Feeds arbitrary search texts, wildcards, regular expressions and replacements through the
// pattern code, and checks what must hold for any input.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "gridmate/search/pattern.h"
#include "gridmate/search/text_conversion.h"

namespace {

using namespace gridmate;

constexpr int kCriteria[] = {
    IDS_CRIT_CONTAINS,    IDS_CRIT_NOT_CONTAIN,
    IDS_CRIT_BEGINS_WITH, IDS_CRIT_NOT_BEGIN_WITH,
    IDS_CRIT_ENDS_WITH,   IDS_CRIT_NOT_END_WITH,
    IDS_CRIT_EQUAL_TO,    IDS_CRIT_NOT_EQUAL_TO,
    IDS_CRIT_EMPTY_CELLS, 0,
};

// Any sequence of code units, lone surrogates and NULs included.
std::u16string Utf16(FuzzedDataProvider& data) {
    const std::string bytes = data.ConsumeRandomLengthString(512);
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                             static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    }
    return text;
}

bool IsPlain(std::u16string_view text) {
    for (char16_t c : text) {
        if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) {
            return false;
        }
    }
    return true;
}

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    CSearchParams params;
    params.criterion.id = data.PickValueInArray(kCriteria);
    params.useRegex = data.ConsumeBool();
    params.matchCase = data.ConsumeBool();
    params.text1 = Utf16(data);
    params.SetReplacement(Utf16(data));
    const std::u16string text = Utf16(data);

    const std::u16string regex = WildcardToRegex(params.text1);
    if (params.text1.find_first_of(u"[") == std::u16string::npos && !regex.empty()) {
        // Outside classes every wildcard converts to a valid expression.
        Check(!HasPatternError(CompilePattern(regex, true)));
    }
    if (!params.useRegex && IsPlain(params.text1) && !params.text1.empty() &&
        params.text1.find_first_of(u"*?[]\\") == std::u16string::npos) {
        // Without wildcards a text stands for itself.
        CSearchParams self = params;
        self.criterion.id = IDS_CRIT_EQUAL_TO;
        self.matchCase = true;
        Check(TextMatches(self, params.text1));
    }

    const CompiledPattern pattern = CompileSearchPattern(params);
    const bool matches = TextMatches(params, text);
    std::u16string result = u"untouched";
    const int count = ReplaceMatches(params, text, result);
    Check(count >= 0);
    Check(count > 0 || result == u"untouched");
    if (!pattern || HasPatternError(pattern)) {
        Check(!matches && count == 0);
        Check(HasPatternError(pattern) == !PatternErrorText(pattern).empty());
    }

    // Conversions: UTF-8 out is always valid, and plain texts survive the round trip.
    const std::string utf8 = ToUtf8(text);
    Check(ToUtf8(FromUtf8(utf8)) == utf8);
    if (IsPlain(text)) {
        Check(FromUtf8(utf8) == text);
    }
    const std::string raw(reinterpret_cast<const char*>(bytes), size);
    const std::u16string decoded = FromUtf8(raw);
    Check(FromUtf8(ToUtf8(decoded)) == decoded);
    Check(FromAnsi(raw).size() == raw.size());
    return 0;
}
