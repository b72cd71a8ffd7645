#include "gridmate/formula/formula_writer.h"

#include <string_view>
#include <vector>

namespace ExcelFormula {

namespace {

constexpr std::u16string_view kLineBreak = u"\r\n";

// The tokenizer turns ";" into an argument token followed by the start of the next array row; the
// writers turn it back into ";" so that the constant keeps its rows.
bool IsRowSeparator(const Token& token, const Token* next) {
    return token.type == TokenType::Argument && next != nullptr &&
           next->type == TokenType::ArrayRow && next->IsStart();
}

void AppendFlat(std::u16string& out, const Token& token, const Token* next) {
    if (token.IsStart()) {
        out += token.text;
        switch (token.type) {
            case TokenType::Function:
            case TokenType::Subexpression:
                out += u'(';
                break;
            case TokenType::Array:
                out += u'{';
                break;
            default:
                break;
        }
    } else if (token.IsStop()) {
        switch (token.type) {
            case TokenType::Function:
            case TokenType::Subexpression:
                out += u')';
                break;
            case TokenType::Array:
                out += u'}';
                break;
            case TokenType::ArrayRow:
                break;
            default:
                out += token.text;
                break;
        }
    } else if (IsRowSeparator(token, next)) {
        out += u';';
    } else {
        out += token.text;
    }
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

const Token* At(const std::vector<const Token*>& tokens, size_t i) {
    return i < tokens.size() ? tokens[i] : nullptr;
}

// One line unit of the layout.
enum class ItemKind { Open, Close, Separator, Operand, Infix, Other };

struct LayoutItem {
    std::u16string text;
    ItemKind kind;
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

// Turns the tokens into line units. An array constant is a literal: breaking it over lines would
// only scatter its items, so the whole constant, braces to braces, becomes one operand unit and
// stays on one line; a row separator inside it is written ";".
std::vector<LayoutItem> MakeItems(const std::vector<const Token*>& tokens) {
    std::vector<LayoutItem> items;
    items.reserve(tokens.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = *tokens[i];
        if (token.type == TokenType::Array && token.IsStart()) {
            const size_t end = ArrayEnd(tokens, i);
            std::u16string text;
            for (size_t k = i; k <= end; ++k) {
                AppendFlat(text, *tokens[k], At(tokens, k + 1));
            }
            items.push_back({std::move(text), ItemKind::Operand});
            i = end;
        } else if (token.IsCall() && token.IsStart()) {
            items.push_back({token.text, ItemKind::Open});
        } else if (token.IsCall() && token.IsStop()) {
            items.push_back({{}, ItemKind::Close});
        } else if (IsRowSeparator(token, At(tokens, i + 1))) {
            items.push_back({u";", ItemKind::Separator});
        } else if (token.text == u",") {
            items.push_back({token.text, ItemKind::Separator});
        } else if (token.type == TokenType::ArrayRow || token.type == TokenType::Array) {
            // A row marker outside any array constant (";" typed outside braces) has nothing to
            // show; keep whatever text a hand-made token might carry.
            std::u16string text;
            AppendFlat(text, token, At(tokens, i + 1));
            if (!text.empty()) {
                items.push_back({std::move(text), ItemKind::Other});
            }
        } else if (token.type == TokenType::Operand) {
            items.push_back({token.text, ItemKind::Operand});
        } else if (token.type == TokenType::OperatorInfix) {
            items.push_back({token.text, ItemKind::Infix});
        } else {
            items.push_back({token.text, ItemKind::Other});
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
        return previous != nullptr && previous->kind == ItemKind::Infix;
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
                Indent(out, level);
                out += u')';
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
    if (present.empty()) {
        return {};
    }
    std::u16string out = u"=";
    for (size_t i = 0; i < present.size(); ++i) {
        AppendFlat(out, *present[i], At(present, i + 1));
    }
    return out;
}

}  // namespace ExcelFormula
