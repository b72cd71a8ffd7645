#include "gridmate/formula/formula_writer.h"

#include <string_view>
#include <vector>

#include "gridmate/formula/scientific_notation.h"

namespace ExcelFormula {

namespace {

constexpr std::u16string_view kLineBreak = u"\r\n";

bool IsRowStart(const Token* token) {
    return token != nullptr && token->type == TokenType::ArrayRow && token->IsStart();
}

// The tokenizer makes one ";" into an argument "," followed by the start of an array row.
bool IsRowSeparator(const Token* token, const Token* next) {
    return token != nullptr && token->type == TokenType::Argument && IsRowStart(next);
}

// A name, reference or number: the tokenizer only ends it at the next delimiter, so what is
// written after it may run into it.
bool LeavesNameOpen(const Token& token) {
    return token.type == TokenType::Operand && token.subtype != TokenSubtype::Error &&
           !token.text.empty() && token.text.front() != u'"';
}

// Whether the tokenizer, in the middle of the name, takes the character as the end of it and
// keeps it an operand. A "(" makes it a call's name, which is the same text and again begins an
// operand. Anything else would run on into the name, change where a sign of scientific notation
// is read, or turn the name into an unexpected token and so drop an intersection before it.
bool EndsName(std::u16string_view name, char16_t c) {
    switch (c) {
        case u' ':
        case u'(':
        case u')':
        case u',':
        case u';':
        case u'}':
        case u'%':
        case u'*':
        case u'/':
        case u'^':
        case u'&':
        case u'=':
        case u'<':
        case u'>':
            return true;
        case u'+':
        case u'-':
            return !(name.size() > 1 && MatchesScientificNotation(name));
        default:
            return false;
    }
}

// The text each token is written as, the same for both writers. Most tokens write their own text;
// the others write what the tokenizer makes them from again, so that a written formula reads back
// into the same text: "(" after a call's name, "{" for an array (it opens the first row too), a
// ";" for a stop, the argument and the row start it made, "}" for a row stop and the array stop
// after it, and ")" for any other stop (a closer ends whatever is open). A space ends a name that
// what follows would run into: it is white space, or an intersection where one then stands.
std::vector<std::u16string> WrittenTexts(const std::vector<const Token*>& tokens) {
    std::vector<std::u16string> written(tokens.size());
    const auto at = [&tokens](size_t i) { return i < tokens.size() ? tokens[i] : nullptr; };
    const auto closesArray = [&at](size_t i) {
        return at(i) != nullptr && at(i)->type == TokenType::Array && at(i)->IsStop() &&
               !IsRowSeparator(at(i + 1), at(i + 2));
    };
    const Token* openName = nullptr;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = *tokens[i];
        size_t target = i;  // the token whose entry holds the piece
        size_t last = i;    // the last token the piece stands for
        std::u16string piece;
        if (token.IsStop() && IsRowSeparator(at(i + 1), at(i + 2))) {
            // A ";" closes whatever is open before it opens the row: it writes this stop too.
            piece = u";";
            target = i + 1;
            last = i + 2;
        } else if (token.IsStop() && token.type == TokenType::ArrayRow && closesArray(i + 1)) {
            piece = u"}";
            target = last = i + 1;
        } else if (token.IsStop()) {
            piece = u")";
        } else if (IsRowSeparator(&token, at(i + 1))) {
            piece = u";";  // closes nothing: nothing was open
            last = i + 1;
        } else {
            piece = token.text;
            if (token.IsCall() && token.IsStart()) {
                piece += u'(';
            } else if (token.type == TokenType::Array && token.IsStart()) {
                piece += u'{';
            }
        }
        i = last;
        if (piece.empty()) {
            continue;
        }
        if (openName != nullptr && !EndsName(openName->text, piece.front())) {
            piece.insert(piece.begin(), u' ');
        }
        openName = target == last && LeavesNameOpen(token) ? &token : nullptr;
        written[target] = std::move(piece);
    }
    return written;
}

std::vector<const Token*> WithoutNulls(const TokenList& tokens) {
    std::vector<const Token*> result;
    result.reserve(tokens.size());
    for (const auto& token : tokens) {
        if (token) {
            result.push_back(token.get());
        }
    }
    return result;
}

// One line unit of the layout.
enum class ItemKind { Open, Close, Separator, Operand, Infix, Other };

struct LayoutItem {
    std::u16string text;
    ItemKind kind;
    bool infix = false;  // made of an operator between two operands, such as the union ","
};

// Index of the stop that closes the array constant starting at `start`, or the last index when the
// constant is never closed.
size_t ArrayEnd(const std::vector<const Token*>& tokens, size_t start) {
    int depth = 0;
    for (size_t i = start; i < tokens.size(); ++i) {
        if (tokens[i]->type != TokenType::Array) {
            continue;
        }
        depth += tokens[i]->IsStart() ? 1 : (tokens[i]->IsStop() ? -1 : 0);
        if (depth == 0) {
            return i;
        }
    }
    return tokens.size() - 1;
}

// Turns the tokens into line units that write what Flatten writes. An array constant is a
// literal: breaking it over lines would only scatter its items, so the whole constant, braces to
// braces, becomes one operand unit and stays on one line.
std::vector<LayoutItem> MakeItems(const std::vector<const Token*>& tokens) {
    std::vector<std::u16string> written = WrittenTexts(tokens);
    std::vector<LayoutItem> items;
    items.reserve(tokens.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = *tokens[i];
        std::u16string& text = written[i];
        const bool infix = token.type == TokenType::OperatorInfix;
        if (token.type == TokenType::Array && token.IsStart()) {
            const size_t end = ArrayEnd(tokens, i);
            for (size_t k = i + 1; k <= end; ++k) {
                text += written[k];
            }
            items.push_back({std::move(text), ItemKind::Operand});
            i = end;
        } else if (token.IsCall() && token.IsStart()) {
            text.pop_back();  // the "(" that Layout places itself
            items.push_back({std::move(text), ItemKind::Open});
        } else if (token.IsCall() && token.IsStop()) {
            items.push_back({std::move(text), ItemKind::Close});  // empty when a ";" closed it
        } else if (text.empty()) {
            continue;
        } else if (text == u"," || text == u";") {
            items.push_back({std::move(text), ItemKind::Separator, infix});
        } else if (token.type == TokenType::Operand) {
            items.push_back({std::move(text), ItemKind::Operand});
        } else if (infix) {
            items.push_back({std::move(text), ItemKind::Infix, true});
        } else {
            items.push_back({std::move(text), ItemKind::Other});
        }
    }
    return items;
}

// Whether a unit continues the line of the unit before it instead of starting its own.
bool JoinsPreviousLine(const LayoutItem* previous, const LayoutItem& item, const LayoutItem* next,
                       bool commaOnOwnLine) {
    if (item.kind == ItemKind::Separator) {
        return !commaOnOwnLine;
    }
    if (previous != nullptr && previous->kind == ItemKind::Close) {
        return false;
    }
    if (item.kind == ItemKind::Operand) {
        // An operator and its right operand share a line, the union "," as much as any other.
        return previous != nullptr && previous->infix;
    }
    if (item.kind == ItemKind::Infix) {
        return next == nullptr || next->kind != ItemKind::Open;
    }
    return false;
}

void Indent(std::u16string& out, int level) {
    if (level > 0) {
        out.append(static_cast<size_t>(level), u'\t');
    }
}

}  // namespace

std::u16string LayoutTokens(const TokenList& tokens, bool newLineBeforeParenthesis,
                            bool commaOnOwnLine) {
    const std::vector<LayoutItem> items = MakeItems(WithoutNulls(tokens));
    if (items.empty()) {
        return {};
    }
    std::u16string out = u"=";
    int level = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const LayoutItem& item = items[i];
        const LayoutItem* previous = i > 0 ? &items[i - 1] : nullptr;
        const LayoutItem* next = i + 1 < items.size() ? &items[i + 1] : nullptr;
        switch (item.kind) {
            case ItemKind::Open:
                Indent(out, level);
                out += item.text;
                if (newLineBeforeParenthesis && !item.text.empty() && out.back() != u'\n') {
                    out += kLineBreak;
                    Indent(out, level);
                }
                ++level;
                out += u'(';
                break;
            case ItemKind::Close:
                --level;
                if (item.text.empty()) {
                    continue;  // the ";" that closed the call follows and ends the line
                }
                Indent(out, level);
                out += item.text;
                break;
            default:
                if (JoinsPreviousLine(previous, item, next, commaOnOwnLine)) {
                    // Every unit ends with a line break, so this removes only that break.
                    if (out.size() >= kLineBreak.size()) {
                        out.resize(out.size() - kLineBreak.size());
                    }
                } else {
                    Indent(out, level);
                }
                out += item.text;
                break;
        }
        out += kLineBreak;
    }
    return out;
}

std::u16string FlattenTokens(const TokenList& tokens) {
    const std::vector<const Token*> present = WithoutNulls(tokens);
    std::u16string out = u"=";
    for (std::u16string& text : WrittenTexts(present)) {
        out += text;
    }
    // The tokenizer trims spaces and tabs at the end, so writing them would not read back; a
    // formula of nothing else is no formula.
    const size_t end = out.find_last_not_of(u" \t");
    out.resize(end + 1);
    return out.size() < 2 ? std::u16string() : out;
}

}  // namespace ExcelFormula
