/*
 * Turns formula tokens into readable one-line strings for test failure messages. Describe walks a
 * TokenList and joins each token as its type name, its subtype suffix and its quoted text.
 * TypeName and SubtypeName map each enum value to a fixed label, and Printable makes the text
 * printable. An assertion can then compare a whole token list against one expected string.
 */
#pragma once

#include <string>

#include "gridmate/formula/token.h"

namespace ExcelFormula::testing {

// UTF-8 for test messages; control characters are escaped so that layouts stay readable.
inline std::string Printable(std::u16string_view text) {
    // Each UTF-16 code unit is handled on its own, so a surrogate pair gives two escapes.
    std::string out;
    for (const char16_t c : text) {
        switch (c) {
            case u'\r':
                out += "\\r";
                break;
            case u'\n':
                out += "\\n";
                break;
            case u'\t':
                out += "\\t";
                break;
            default:
                if (c < 0x80) {
                    out += static_cast<char>(c);
                } else {
                    out += "\\u{" + std::to_string(static_cast<unsigned>(c)) + "}";
                }
                break;
        }
    }
    return out;
}

inline const char* TypeName(TokenType type) {
    switch (type) {
        case TokenType::Operand:
            return "Operand";
        case TokenType::Function:
            return "Function";
        case TokenType::Array:
            return "Array";
        case TokenType::ArrayRow:
            return "ArrayRow";
        case TokenType::Subexpression:
            return "Subexpression";
        case TokenType::Argument:
            return "Argument";
        case TokenType::OperatorPrefix:
            return "OperatorPrefix";
        case TokenType::OperatorInfix:
            return "OperatorInfix";
        case TokenType::OperatorPostfix:
            return "OperatorPostfix";
        case TokenType::Whitespace:
            return "Whitespace";
        case TokenType::Unexpected:
            return "Unexpected";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer.
    return "?";
}

inline const char* SubtypeName(TokenSubtype subtype) {
    switch (subtype) {
        case TokenSubtype::Nothing:
            // Nothing maps to an empty string so that a bare type name is printed; every other
            // label starts with a dot so it joins directly after the type.
            return "";
        case TokenSubtype::Start:
            return ".Start";
        case TokenSubtype::Stop:
            return ".Stop";
        case TokenSubtype::Text:
            return ".Text";
        case TokenSubtype::Number:
            return ".Number";
        case TokenSubtype::Logical:
            return ".Logical";
        case TokenSubtype::Error:
            return ".Error";
        case TokenSubtype::Range:
            return ".Range";
        case TokenSubtype::Math:
            return ".Math";
        case TokenSubtype::Concatenation:
            return ".Concatenation";
        case TokenSubtype::Intersection:
            return ".Intersection";
        case TokenSubtype::Union:
            return ".Union";
    }
    return ".?";
}

// Tokens as `Type.Subtype "text" | ...`; the subtype is left out when Nothing, the text when empty.
inline std::string Describe(const TokenList& tokens) {
    std::string out;
    for (const auto& token : tokens) {
        // Separators go between tokens only, so an empty list gives an empty string.
        if (!out.empty()) {
            out += " | ";
        }
        // A null entry prints as null in place instead of being skipped, so later tokens keep
        // their positions in the output.
        if (!token) {
            out += "null";
            continue;
        }
        out += TypeName(token->type);
        out += SubtypeName(token->subtype);
        // For example, a Function token with subtype Start and text SUM prints as Function.Start
        // "SUM".
        if (!token->text.empty()) {
            out += " \"" + Printable(token->text) + "\"";
        }
    }
    return out;
}

}  // namespace ExcelFormula::testing
