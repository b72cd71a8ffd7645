// Parse, Layout and Flatten on arbitrary text. Besides memory and UB errors, fails when a writer
// loses or reorders token text, or when the flat text does not read back into itself. Input: when
// the first byte is odd, the rest is read as UTF-16 code units (little-endian pairs); otherwise
// every byte is one code unit, which reaches the ASCII syntax far more often.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gridmate/formula/formula.h"

namespace {

using ExcelFormula::Formula;
using ExcelFormula::TokenList;
using ExcelFormula::TokenType;

std::u16string Decode(const std::uint8_t* data, size_t size) {
    std::u16string text;
    if (size == 0) {
        return text;
    }
    if ((data[0] & 1) != 0) {
        for (size_t i = 1; i + 1 < size; i += 2) {
            text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
        }
    } else {
        for (size_t i = 1; i < size; ++i) {
            text.push_back(static_cast<char16_t>(data[i]));
        }
    }
    return text;
}

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// The text a token stands for in the written formula.
std::u16string_view Written(const TokenList& tokens, size_t i) {
    const bool rowSeparator = tokens[i]->type == TokenType::Argument && i + 1 < tokens.size() &&
                              tokens[i + 1]->type == TokenType::ArrayRow &&
                              tokens[i + 1]->IsStart();
    return rowSeparator ? std::u16string_view(u";") : std::u16string_view(tokens[i]->text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::u16string text = Decode(data, size);
    Formula formula;
    formula.Parse(text);
    const TokenList& tokens = formula.Tokens();
    const std::u16string flat = formula.Flatten();
    // Tokens of nothing but blanks write no formula.
    Check(!tokens.empty() || flat.empty());
    Check(flat.empty() || flat.front() == u'=');

    bool blanksInTokens = false;
    for (const auto& token : tokens) {
        Check(token != nullptr);
        blanksInTokens =
            blanksInTokens || token->text.find_first_of(u"\r\n\t") != std::u16string::npos;
    }
    for (const bool newLine : {false, true}) {
        for (const bool commaLine : {false, true}) {
            const std::u16string layout = formula.Layout(newLine, commaLine);
            Check(layout.empty() == tokens.empty());
            size_t at = 0;
            for (size_t i = 0; i < tokens.size(); ++i) {
                const std::u16string_view written = Written(tokens, i);
                at = layout.find(written, at);
                Check(at != std::u16string::npos);
                at += written.size();
            }
            if (!blanksInTokens) {
                std::u16string stripped = layout;
                std::erase_if(stripped,
                              [](char16_t c) { return c == u'\r' || c == u'\n' || c == u'\t'; });
                Check(stripped == flat);
            }
        }
    }

    // The written text goes back through the tokenizer when the user edits it again, and gives
    // the same text whatever the text first given was.
    formula.Parse(flat);
    Check(formula.Flatten() == flat);
    return 0;
}
