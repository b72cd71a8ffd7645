// Runs every text operation with arbitrary parameters over arbitrary texts (lone surrogates and
// NULs included) and checks what must hold for any input.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "gridmate/text/text_processor.h"

namespace {

using namespace gridmate;

// Pairs bytes little-endian into UTF-16 units, so any unit value can appear, surrogates and 0
// included. For example, bytes 0x41 0x00 give u'A', and an odd trailing byte is dropped, so 3
// bytes give one unit.
std::u16string Utf16(FuzzedDataProvider& data, std::size_t maxBytes) {
    const std::string bytes = data.ConsumeRandomLengthString(maxBytes);
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                             static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    }
    return text;
}

// Mostly small numbers around the text's length, sometimes anything.
std::int32_t Number(FuzzedDataProvider& data) {
    // Negative values and values past the text's end test how out-of-range positions and counts
    // are handled.
    return data.ConsumeBool() ? data.ConsumeIntegralInRange<std::int32_t>(-2, 40)
                              : data.ConsumeIntegral<std::int32_t>();
}

// A low surrogate not preceded by a high one fails, as does a high surrogate at the end or before
// a non-low unit. A valid pair is skipped as a whole by the extra ++i. Example: D800 DC00 passes,
// DC00 alone fails, D800 at the end fails.
bool WellFormed(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
                return false;
            }
            ++i;
        }
    }
    return true;
}

// Unlike assert, this stays active when NDEBUG is defined, so any violated property ends the run
// as a crash the fuzzer records.
void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

PatternRule Rule(FuzzedDataProvider& data) {
    PatternRule rule;
    rule.findPattern = Utf16(data, 64);
    rule.regex = data.ConsumeBool();
    // Exactly one of regex and wildcard is set on every rule.
    rule.wildcard = !rule.regex;
    rule.replacement = Utf16(data, 32);
    rule.commaDelimited = data.ConsumeBool();
    return rule;
}

SeparatorChoice Separator(FuzzedDataProvider& data) {
    SeparatorChoice s;
    // Each flag is drawn independently, so none may be set together with other flags, or no flag
    // at all.
    s.none = data.ConsumeBool();
    s.space = data.ConsumeBool();
    s.comma = data.ConsumeBool();
    s.lineBreak = data.ConsumeBool();
    s.semicolon = data.ConsumeBool();
    s.other = data.ConsumeBool();
    s.otherText = Utf16(data, 6);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    CTextProcessor processor;
    // Values 0 to 7 cover the operations; those without a case in the switch below are only
    // checked for giving a result, and the same result twice.
    const auto operation = static_cast<TextOperation>(data.ConsumeIntegralInRange(0, 7));
    processor.SetOperation(operation);

    AddTextParams add;
    add.prefix = Utf16(data, 8);
    add.suffix = Utf16(data, 8);
    add.beforeCapital = Utf16(data, 6);
    add.insertText = Utf16(data, 8);
    add.insertPosition = Number(data);
    processor.SetAddTextParams(add);

    DeleteParams del;
    // Flags are drawn in this listed order, which is part of how an input's bytes map to
    // parameters; reordering them changes what saved inputs mean.
    for (bool* flag :
         {&del.deleteExcessiveSpaces, &del.deleteLeadingSpaces, &del.deleteTrailingSpaces,
          &del.deleteAllSpaces, &del.deleteNumbers, &del.deleteTextCharacters,
          &del.deleteEnglishLetters, &del.deleteNonPrinting, &del.deleteSymbols}) {
        *flag = data.ConsumeBool();
    }
    del.customChars = Utf16(data, 8);
    del.customWord = Utf16(data, 8);
    del.firstN = Number(data);
    del.lastN = Number(data);
    del.from = Number(data);
    del.to = Number(data);
    processor.SetDeleteParams(del);

    ChangeCaseParams changeCase;
    // Exactly one of the five case modes is set.
    const int mode = data.ConsumeIntegralInRange(0, 4);
    changeCase.upper = mode == 0;
    changeCase.lower = mode == 1;
    changeCase.cellStart = mode == 2;
    changeCase.wordStart = mode == 3;
    changeCase.sentenceStart = mode == 4;
    changeCase.keepWords = data.ConsumeBool();
    changeCase.keepWordList = Utf16(data, 24);
    processor.SetChangeCaseParams(changeCase);

    const SeparatorChoice reverse = Separator(data);
    processor.SetReverseParams(reverse);

    SortParams sort;
    const SeparatorChoice sortSeparator = Separator(data);
    // Sort takes every separator flag except none; that flag is still drawn, so the byte layout
    // stays the same as for reverse.
    sort.space = sortSeparator.space;
    sort.comma = sortSeparator.comma;
    sort.lineBreak = sortSeparator.lineBreak;
    sort.semicolon = sortSeparator.semicolon;
    sort.other = sortSeparator.other;
    sort.otherText = sortSeparator.otherText;
    // Exactly one of the four sort orders is set.
    const int order = data.ConsumeIntegralInRange(0, 3);
    sort.alphaAscending = order == 0;
    sort.alphaDescending = order == 1;
    sort.numericAscending = order == 2;
    sort.numericDescending = order == 3;
    processor.SetSortParams(sort);

    processor.SetExtractParams(Rule(data));
    std::vector<PatternRule> rules;
    for (int n = data.ConsumeIntegralInRange(0, 3); n > 0; --n) {
        rules.push_back(Rule(data));
    }
    processor.SetReplaceParams(std::move(rules));

    // Drawn last, so the text gets whatever bytes remain, up to 512 bytes, that is, 256 units.
    const std::u16string text = Utf16(data, 512);
    const std::optional<std::u16string> result = processor.TransformText(text);
    // Every input, however malformed, must produce a text.
    Check(result.has_value());
    // The same parameters give the same text again (compiled patterns are reused).
    Check(processor.TransformText(text) == result);

    switch (operation) {
        case TextOperation::None:
            // With no operation the output is empty, not the input.
            Check(result->empty());
            break;
        case TextOperation::AddText: {
            std::size_t capitals = 0;
            for (char16_t c : text) {
                capitals += c >= u'A' && c <= u'Z' ? 1 : 0;
            }
            // Only ASCII A to Z count as capitals. Example: text "AbC" with beforeCapital "-"
            // gives 2 capitals and base 3 + 2 = 5; insertText "xy" at position 4 adds 2, while at
            // position 5 nothing is inserted. Prefix and suffix are added in either case.
            const std::size_t base = text.size() + capitals * add.beforeCapital.size();
            const bool inserts = !add.insertText.empty() && add.insertPosition >= 0 &&
                                 static_cast<std::size_t>(add.insertPosition) < base;
            Check(result->size() == base + (inserts ? add.insertText.size() : 0) +
                                        add.prefix.size() + add.suffix.size());
            break;
        }
        case TextOperation::Delete:
            // Deleting can only shorten the text or keep its length.
            Check(result->size() <= text.size());
            break;
        case TextOperation::ChangeCase:
            // Changing case keeps the length unit for unit.
            Check(result->size() == text.size());
            break;
        case TextOperation::ReverseText:
            if (reverse.none) {
                Check(result->size() == text.size());
                // Reversing twice gives back a well-formed text.
                if (WellFormed(text)) {
                    Check(WellFormed(*result));
                    // Uses the same processor and parameters, so the second pass reverses the
                    // first.
                    Check(processor.TransformText(*result) == text);
                }
            } else {
                // With a separator the result is the input's length or one unit shorter: a 10-unit
                // text gives 9 or 10 units.
                Check(result->size() + 1 >= text.size() && result->size() <= text.size());
            }
            break;
        default:
            break;
    }
    return 0;
}
