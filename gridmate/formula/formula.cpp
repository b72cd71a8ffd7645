#include "gridmate/formula/formula.h"

#include <array>
#include <utility>

#include "gridmate/formula/formula_writer.h"
#include "gridmate/formula/scientific_notation.h"

namespace ExcelFormula {

namespace {

constexpr std::array<std::u16string_view, 7> kErrorLiterals = {
    u"#NULL!", u"#DIV/0!", u"#VALUE!", u"#REF!", u"#NAME?", u"#NUM!", u"#N/A"};
constexpr std::array<std::u16string_view, 3> kComparators = {u">=", u"<=", u"<>"};
constexpr std::u16string_view kInfixOperators = u"+-*/^&=><";
constexpr std::u16string_view kNumberCharacters = u"E%+-.0123456789";
constexpr std::u16string_view kTrimmed = u" \t";

bool Contains(std::u16string_view set, char16_t c) {
    return set.find(c) != std::u16string_view::npos;
}

bool IsErrorLiteral(std::u16string_view text) {
    for (const auto literal : kErrorLiterals) {
        if (text == literal) {
            return true;
        }
    }
    return false;
}

TokenPtr MakeToken(std::u16string text, TokenType type, TokenSubtype subtype) {
    return std::make_shared<Token>(Token{std::move(text), type, subtype});
}

bool Is(const TokenPtr& token, TokenType type, TokenSubtype subtype) {
    return token && token->type == type && token->subtype == subtype;
}

std::u16string_view Trim(std::u16string_view text) {
    const auto first = text.find_first_not_of(kTrimmed);
    if (first == std::u16string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kTrimmed);
    return text.substr(first, last - first + 1);
}

// A token list with a cursor. Entries may be null: an unmatched closer leaves a placeholder in the
// first pass.
class WorkList {
  public:
    explicit WorkList(const TokenList& items) : items_(items) {}

    size_t Index() const { return index_; }
    bool AtEnd() const { return index_ >= items_.size(); }
    const TokenPtr& Current() const { return At(index_); }
    const TokenPtr& Previous() const { return index_ == 0 ? kNone : At(index_ - 1); }
    const TokenPtr& Next() const { return At(index_ + 1); }
    bool MoveNext() {
        if (AtEnd()) {
            return false;
        }
        ++index_;
        return true;
    }

  private:
    const TokenPtr& At(size_t i) const { return i < items_.size() ? items_[i] : kNone; }

    static inline const TokenPtr kNone;
    const TokenList& items_;
    size_t index_ = 0;
};

// First pass: cuts the text after the leading "=" into raw tokens.
class CharacterPass {
  public:
    explicit CharacterPass(std::u16string_view formula) : text_(formula) {}

    TokenList Run() {
        size_t i = 1;
        while (i < text_.size()) {
            i = Step(i);
        }
        // Whatever is left, an unterminated literal included, is one operand.
        AddAccumulated(TokenType::Operand);
        return std::move(tokens_);
    }

  private:
    // Handles the character at i and returns the index of the next one to read.
    size_t Step(size_t i) {
        const char16_t c = text_[i];
        const char16_t next = i + 1 < text_.size() ? text_[i + 1] : u'\0';

        if (inString_) {
            if (c == u'"' && next == u'"') {
                accumulated_.append(u"\"\"");
                return i + 2;
            }
            accumulated_.push_back(c);
            if (c == u'"') {
                inString_ = false;
                AddAccumulated(TokenType::Operand, TokenSubtype::Text);
            }
            return i + 1;
        }
        if (inQuotedName_) {
            if (c == u'\'' && next == u'\'') {
                accumulated_.append(u"''");
                return i + 2;
            }
            // The quoted sheet or book name stays part of the operand being accumulated.
            accumulated_.push_back(c);
            inQuotedName_ = c != u'\'';
            return i + 1;
        }
        if (bracketDepth_ > 0) {
            // Structured references nest brackets (Table1[[#This Row],[Price]]) and escape a
            // bracket with an apostrophe; the comma inside them separates no arguments.
            accumulated_.push_back(c);
            if (c == u'\'' && i + 1 < text_.size()) {
                accumulated_.push_back(next);
                return i + 2;
            }
            bracketDepth_ += c == u'[' ? 1 : (c == u']' ? -1 : 0);
            return i + 1;
        }
        if (inError_) {
            accumulated_.push_back(c);
            if (IsErrorLiteral(accumulated_)) {
                inError_ = false;
                AddAccumulated(TokenType::Operand, TokenSubtype::Error);
            }
            return i + 1;
        }
        if ((c == u'+' || c == u'-') && accumulated_.size() > 1 &&
            MatchesScientificNotation(accumulated_)) {
            accumulated_.push_back(c);
            return i + 1;
        }

        switch (c) {
            case u'"':
                AddAccumulated(TokenType::Unexpected);
                inString_ = true;
                accumulated_.push_back(c);
                return i + 1;
            case u'\'':
                AddAccumulated(TokenType::Unexpected);
                inQuotedName_ = true;
                accumulated_.push_back(c);
                return i + 1;
            case u'[':
                bracketDepth_ = 1;
                accumulated_.push_back(c);
                return i + 1;
            case u'#':
                AddAccumulated(TokenType::Unexpected);
                inError_ = true;
                accumulated_.push_back(c);
                return i + 1;
            case u'{':
                AddAccumulated(TokenType::Unexpected);
                Push(TokenType::Array);
                Push(TokenType::ArrayRow);
                return i + 1;
            case u';':
                AddAccumulated(TokenType::Operand);
                Pop();
                Add(u",", TokenType::Argument, TokenSubtype::Nothing);
                Push(TokenType::ArrayRow);
                return i + 1;
            case u'}':
                AddAccumulated(TokenType::Operand);
                Pop();
                Pop();
                return i + 1;
            case u' ': {
                AddAccumulated(TokenType::Operand);
                size_t end = i;
                while (end < text_.size() && text_[end] == u' ') {
                    ++end;
                }
                Add(std::u16string(text_.substr(i, end - i)), TokenType::Whitespace,
                    TokenSubtype::Nothing);
                return end;
            }
            default:
                break;
        }

        if (i + 1 < text_.size()) {
            const std::u16string_view pair = text_.substr(i, 2);
            for (const auto comparator : kComparators) {
                if (pair == comparator) {
                    AddAccumulated(TokenType::Operand);
                    Add(std::u16string(pair), TokenType::OperatorInfix, TokenSubtype::Logical);
                    return i + 2;
                }
            }
        }
        if (Contains(kInfixOperators, c)) {
            AddAccumulated(TokenType::Operand);
            Add(std::u16string(1, c), TokenType::OperatorInfix, TokenSubtype::Nothing);
            return i + 1;
        }
        switch (c) {
            case u'%':
                AddAccumulated(TokenType::Operand);
                Add(u"%", TokenType::OperatorPostfix, TokenSubtype::Nothing);
                return i + 1;
            case u'(':
                if (accumulated_.empty()) {
                    Push(TokenType::Subexpression);
                } else {
                    auto function = MakeToken(std::move(accumulated_), TokenType::Function,
                                              TokenSubtype::Start);
                    accumulated_.clear();
                    tokens_.push_back(function);
                    stack_.push_back(std::move(function));
                }
                return i + 1;
            case u',':
                AddAccumulated(TokenType::Operand);
                if (!stack_.empty() && stack_.back()->type == TokenType::Function) {
                    Add(u",", TokenType::Argument, TokenSubtype::Nothing);
                } else {
                    Add(u",", TokenType::OperatorInfix, TokenSubtype::Union);
                }
                return i + 1;
            case u')':
                AddAccumulated(TokenType::Operand);
                Pop();
                return i + 1;
            default:
                accumulated_.push_back(c);
                return i + 1;
        }
    }

    void Add(std::u16string text, TokenType type, TokenSubtype subtype) {
        tokens_.push_back(MakeToken(std::move(text), type, subtype));
    }

    void AddAccumulated(TokenType type, TokenSubtype subtype = TokenSubtype::Nothing) {
        if (!accumulated_.empty()) {
            Add(std::move(accumulated_), type, subtype);
            accumulated_.clear();
        }
    }

    void Push(TokenType type) {
        auto start = MakeToken({}, type, TokenSubtype::Start);
        tokens_.push_back(start);
        stack_.push_back(std::move(start));
    }

    // An unmatched closer leaves a placeholder, which the second pass drops.
    void Pop() {
        if (stack_.empty()) {
            tokens_.push_back(nullptr);
            return;
        }
        const TokenType type = stack_.back()->type;
        stack_.pop_back();
        Add({}, type, TokenSubtype::Stop);
    }

    std::u16string_view text_;
    std::u16string accumulated_;
    TokenList tokens_;
    TokenList stack_;
    bool inString_ = false;
    bool inQuotedName_ = false;
    int bracketDepth_ = 0;
    bool inError_ = false;
};

// Neighbours around which a run of spaces is the intersection operator.
bool EndsOperand(const TokenPtr& token) {
    return Is(token, TokenType::Function, TokenSubtype::Stop) ||
           Is(token, TokenType::Subexpression, TokenSubtype::Stop) ||
           (token && token->type == TokenType::Operand);
}

bool BeginsOperand(const TokenPtr& token) {
    return Is(token, TokenType::Function, TokenSubtype::Start) ||
           Is(token, TokenType::Subexpression, TokenSubtype::Start) ||
           (token && token->type == TokenType::Operand);
}

// Second pass, step A: drops white space and placeholders, keeping intersections.
TokenList RemoveWhitespace(const TokenList& raw) {
    TokenList kept;
    kept.reserve(raw.size());
    for (WorkList list(raw); !list.AtEnd(); list.MoveNext()) {
        const TokenPtr& token = list.Current();
        if (!token) {
            continue;
        }
        if (token->type != TokenType::Whitespace) {
            kept.push_back(token);
            continue;
        }
        if (list.Index() > 0 && EndsOperand(list.Previous()) && BeginsOperand(list.Next())) {
            kept.push_back(MakeToken(u" ", TokenType::OperatorInfix, TokenSubtype::Intersection));
        }
    }
    return kept;
}

// A sign after one of these has a left operand. An array constant is an operand too: without it,
// the plus of {1,2}+A1 would be dropped and its minus read as a sign.
bool EndsLeftOperand(const TokenPtr& token) {
    return EndsOperand(token) || Is(token, TokenType::Array, TokenSubtype::Stop) ||
           (token && token->type == TokenType::OperatorPostfix);
}

// Second pass, step B: tells signs apart and gives operators and operands their subtypes.
TokenList Classify(const TokenList& tokens) {
    TokenList result;
    result.reserve(tokens.size());
    for (WorkList list(tokens); !list.AtEnd(); list.MoveNext()) {
        Token& token = *list.Current();
        const bool hasLeftOperand = list.Index() > 0 && EndsLeftOperand(list.Previous());
        if (token.type == TokenType::OperatorInfix && token.text == u"-") {
            if (hasLeftOperand) {
                token.subtype = TokenSubtype::Math;
            } else {
                token.type = TokenType::OperatorPrefix;
            }
        } else if (token.type == TokenType::OperatorInfix && token.text == u"+") {
            if (!hasLeftOperand) {
                continue;  // a one-operand plus means nothing
            }
            token.subtype = TokenSubtype::Math;
        } else if (token.type == TokenType::OperatorInfix &&
                   token.subtype == TokenSubtype::Nothing) {
            if (token.text.find_first_of(u"<>=") != std::u16string::npos) {
                token.subtype = TokenSubtype::Logical;
            } else if (token.text == u"&") {
                token.subtype = TokenSubtype::Concatenation;
            } else {
                token.subtype = TokenSubtype::Math;
            }
        } else if (token.type == TokenType::Operand && token.subtype == TokenSubtype::Nothing) {
            if (!token.text.empty() &&
                token.text.find_first_not_of(kNumberCharacters) == std::u16string::npos) {
                token.subtype = TokenSubtype::Number;
            } else if (token.text == u"TRUE" || token.text == u"FALSE") {
                token.subtype = TokenSubtype::Logical;
            } else if (token.text.front() == u'\'' && token.text.back() == u'\'') {
                token.subtype = TokenSubtype::Text;
            } else {
                token.subtype = TokenSubtype::Range;
            }
        }
        result.push_back(list.Current());
    }
    return result;
}

}  // namespace

void Formula::Parse(std::u16string_view text) {
    tokens_.clear();
    source_ = Trim(text);
    if (source_.size() < 2 || source_.front() != u'=') {
        return;
    }
    tokens_ = Classify(RemoveWhitespace(CharacterPass(source_).Run()));
}

std::u16string Formula::Layout(bool newLineBeforeParenthesis, bool commaOnOwnLine) const {
    return LayoutTokens(tokens_, newLineBeforeParenthesis, commaOnOwnLine);
}

std::u16string Formula::Flatten() const {
    return FlattenTokens(tokens_);
}

}  // namespace ExcelFormula
