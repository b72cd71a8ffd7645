#include "gridmate/formula/formula.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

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

std::u16string_view Trim(std::u16string_view text) {
    const auto first = text.find_first_not_of(kTrimmed);
    if (first == std::u16string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kTrimmed);
    return text.substr(first, last - first + 1);
}

// Marks the entry an unmatched closer leaves in the first pass; step A drops it.
constexpr auto kPlaceholder = static_cast<TokenType>(-1);

constexpr std::u16string_view kComma = u",";
constexpr std::u16string_view kSpace = u" ";

// What a character can do in the first pass outside strings, quoted names, brackets and error
// literals: most characters of a formula only add to the text being accumulated.
enum CharClass : std::uint8_t { kPlain, kSpecial, kSign };

constexpr std::array<std::uint8_t, 128> MakeClasses() {
    std::array<std::uint8_t, 128> classes{};
    for (const char c : std::string_view("\"'[#{;} <>=*/^&%(),")) {
        classes[static_cast<unsigned char>(c)] = kSpecial;
    }
    classes['+'] = kSign;
    classes['-'] = kSign;
    return classes;
}
constexpr std::array<std::uint8_t, 128> kClasses = MakeClasses();

}  // namespace

// The source of one parse and all its tokens: the first pass's, then the intersections step A
// makes. Texts are views into source or into constants.
struct Formula::Store {
    std::u16string source;
    std::vector<Token> tokens;
    std::vector<std::uint32_t> stack;  // open start tokens
    std::vector<std::uint32_t> kept;   // after step A
};

namespace {

// First pass: cuts the text after the leading "=" into raw tokens. The text being accumulated is
// always the run of source characters just before the current one.
class CharacterPass {
  public:
    explicit CharacterPass(Formula::Store& store) : s_(store), text_(store.source) {}

    void Run() {
        const std::size_t n = text_.size();
        std::size_t i = 1;
        accStart_ = 1;
        while (i < n) {
            if (!inString_ && !inQuotedName_ && bracketDepth_ == 0 && !inError_) {
                // Ordinary characters just join the accumulated text.
                while (i < n && (text_[i] >= 128 || kClasses[text_[i]] == kPlain)) {
                    ++i;
                }
                if (i >= n) {
                    break;
                }
            }
            i = Step(i);
        }
        // Whatever is left, an unterminated literal included, is one operand.
        AddAccumulated(i, TokenType::Operand);
    }

  private:
    // Handles the character at i and returns the index of the next one to read. Characters not
    // consumed otherwise stay in the accumulated text, which runs from accStart_ to i.
    std::size_t Step(std::size_t i) {
        const char16_t c = text_[i];
        const char16_t next = i + 1 < text_.size() ? text_[i + 1] : u'\0';

        if (inString_) {
            if (c == u'"' && next == u'"') {
                return i + 2;
            }
            if (c == u'"') {
                inString_ = false;
                AddAccumulated(i + 1, TokenType::Operand, TokenSubtype::Text);
            }
            return i + 1;
        }
        if (inQuotedName_) {
            if (c == u'\'' && next == u'\'') {
                return i + 2;
            }
            // The quoted sheet or book name stays part of the operand being accumulated.
            inQuotedName_ = c != u'\'';
            return i + 1;
        }
        if (bracketDepth_ > 0) {
            // Structured references nest brackets (Table1[[#This Row],[Price]]) and escape a
            // bracket with an apostrophe; the comma inside them separates no arguments.
            if (c == u'\'' && i + 1 < text_.size()) {
                return i + 2;
            }
            bracketDepth_ += c == u'[' ? 1 : (c == u']' ? -1 : 0);
            return i + 1;
        }
        if (inError_) {
            if (IsErrorLiteral(text_.substr(accStart_, i + 1 - accStart_))) {
                inError_ = false;
                AddAccumulated(i + 1, TokenType::Operand, TokenSubtype::Error);
            }
            return i + 1;
        }
        if ((c == u'+' || c == u'-') && i - accStart_ > 1 &&
            MatchesScientificNotation(text_.substr(accStart_, i - accStart_))) {
            return i + 1;
        }

        switch (c) {
            case u'"':
                AddAccumulated(i, TokenType::Unexpected);
                inString_ = true;
                return i + 1;
            case u'\'':
                AddAccumulated(i, TokenType::Unexpected);
                inQuotedName_ = true;
                return i + 1;
            case u'[':
                bracketDepth_ = 1;
                return i + 1;
            case u'#':
                AddAccumulated(i, TokenType::Unexpected);
                inError_ = true;
                return i + 1;
            case u'{':
                AddAccumulated(i, TokenType::Unexpected);
                Push(TokenType::Array);
                Push(TokenType::ArrayRow);
                return Skip(i + 1);
            case u';':
                AddAccumulated(i, TokenType::Operand);
                Pop();
                Add(kComma, TokenType::Argument, TokenSubtype::Nothing);
                Push(TokenType::ArrayRow);
                return Skip(i + 1);
            case u'}':
                AddAccumulated(i, TokenType::Operand);
                Pop();
                Pop();
                return Skip(i + 1);
            case u' ': {
                AddAccumulated(i, TokenType::Operand);
                std::size_t end = i;
                while (end < text_.size() && text_[end] == u' ') {
                    ++end;
                }
                Add(text_.substr(i, end - i), TokenType::Whitespace, TokenSubtype::Nothing);
                return Skip(end);
            }
            default:
                break;
        }

        if (i + 1 < text_.size()) {
            const std::u16string_view pair = text_.substr(i, 2);
            for (const auto comparator : kComparators) {
                if (pair == comparator) {
                    AddAccumulated(i, TokenType::Operand);
                    Add(pair, TokenType::OperatorInfix, TokenSubtype::Logical);
                    return Skip(i + 2);
                }
            }
        }
        if (Contains(kInfixOperators, c)) {
            AddAccumulated(i, TokenType::Operand);
            Add(text_.substr(i, 1), TokenType::OperatorInfix, TokenSubtype::Nothing);
            return Skip(i + 1);
        }
        switch (c) {
            case u'%':
                AddAccumulated(i, TokenType::Operand);
                Add(text_.substr(i, 1), TokenType::OperatorPostfix, TokenSubtype::Nothing);
                return Skip(i + 1);
            case u'(':
                if (i == accStart_) {
                    Push(TokenType::Subexpression);
                } else {
                    s_.stack.push_back(static_cast<std::uint32_t>(s_.tokens.size()));
                    Add(text_.substr(accStart_, i - accStart_), TokenType::Function,
                        TokenSubtype::Start);
                }
                return Skip(i + 1);
            case u',':
                AddAccumulated(i, TokenType::Operand);
                if (!s_.stack.empty() && s_.tokens[s_.stack.back()].type == TokenType::Function) {
                    Add(text_.substr(i, 1), TokenType::Argument, TokenSubtype::Nothing);
                } else {
                    Add(text_.substr(i, 1), TokenType::OperatorInfix, TokenSubtype::Union);
                }
                return Skip(i + 1);
            case u')':
                AddAccumulated(i, TokenType::Operand);
                Pop();
                return Skip(i + 1);
            default:
                return i + 1;  // stays in the accumulated text
        }
    }

    // The character before i was consumed: the next accumulated text starts at i.
    std::size_t Skip(std::size_t i) {
        accStart_ = i;
        return i;
    }

    void Add(std::u16string_view text, TokenType type, TokenSubtype subtype) {
        s_.tokens.push_back(Token{TokenText::View(text), type, subtype});
    }

    // Makes a token of the text accumulated before end, if any, and starts a new one at end.
    void AddAccumulated(std::size_t end, TokenType type,
                        TokenSubtype subtype = TokenSubtype::Nothing) {
        if (end > accStart_) {
            Add(text_.substr(accStart_, end - accStart_), type, subtype);
        }
        accStart_ = end;
    }

    void Push(TokenType type) {
        s_.stack.push_back(static_cast<std::uint32_t>(s_.tokens.size()));
        Add({}, type, TokenSubtype::Start);
    }

    // An unmatched closer leaves a placeholder, which the second pass drops.
    void Pop() {
        if (s_.stack.empty()) {
            Add({}, kPlaceholder, TokenSubtype::Nothing);
            return;
        }
        const TokenType type = s_.tokens[s_.stack.back()].type;
        s_.stack.pop_back();
        Add({}, type, TokenSubtype::Stop);
    }

    Formula::Store& s_;
    std::u16string_view text_;
    std::size_t accStart_ = 1;
    bool inString_ = false;
    bool inQuotedName_ = false;
    int bracketDepth_ = 0;
    bool inError_ = false;
};

bool Is(const Token* token, TokenType type, TokenSubtype subtype) {
    return token && token->type == type && token->subtype == subtype;
}

// Neighbours around which a run of spaces is the intersection operator.
bool EndsOperand(const Token* token) {
    return Is(token, TokenType::Function, TokenSubtype::Stop) ||
           Is(token, TokenType::Subexpression, TokenSubtype::Stop) ||
           (token && token->type == TokenType::Operand);
}

bool BeginsOperand(const Token* token) {
    return Is(token, TokenType::Function, TokenSubtype::Start) ||
           Is(token, TokenType::Subexpression, TokenSubtype::Start) ||
           (token && token->type == TokenType::Operand);
}

// Second pass, step A: drops white space and placeholders, keeping intersections. Neighbours are
// those of the first pass's list, placeholders included (they qualify as neither).
void RemoveWhitespace(Formula::Store& s) {
    s.kept.clear();
    const std::size_t n = s.tokens.size();
    auto at = [&s, n](std::size_t i) -> const Token* {
        const Token* t = i < n ? &s.tokens[i] : nullptr;
        return t && t->type != kPlaceholder ? t : nullptr;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const TokenType type = s.tokens[i].type;
        if (type == kPlaceholder) {
            continue;
        }
        if (type != TokenType::Whitespace) {
            s.kept.push_back(static_cast<std::uint32_t>(i));
            continue;
        }
        if (i > 0 && EndsOperand(at(i - 1)) && BeginsOperand(at(i + 1))) {
            s.kept.push_back(static_cast<std::uint32_t>(s.tokens.size()));
            s.tokens.push_back(Token{TokenText::View(kSpace), TokenType::OperatorInfix,
                                     TokenSubtype::Intersection});
        }
    }
}

// A sign after one of these has a left operand. An array constant is an operand too: without it,
// the plus of {1,2}+A1 would be dropped and its minus read as a sign.
bool EndsLeftOperand(const Token* token) {
    return EndsOperand(token) || Is(token, TokenType::Array, TokenSubtype::Stop) ||
           (token && token->type == TokenType::OperatorPostfix);
}

// Second pass, step B: tells signs apart and gives operators and operands their subtypes. The
// store no longer grows, so the list's pointers share it and point into it.
void Classify(const std::shared_ptr<Formula::Store>& store, TokenList& result) {
    Formula::Store& s = *store;
    result.reserve(s.kept.size());
    const Token* previous = nullptr;
    for (const std::uint32_t index : s.kept) {
        Token& token = s.tokens[index];
        const bool hasLeftOperand = EndsLeftOperand(previous);
        previous = &token;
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
            if (token.text.find_first_of(u"<>=") != TokenText::npos) {
                token.subtype = TokenSubtype::Logical;
            } else if (token.text == u"&") {
                token.subtype = TokenSubtype::Concatenation;
            } else {
                token.subtype = TokenSubtype::Math;
            }
        } else if (token.type == TokenType::Operand && token.subtype == TokenSubtype::Nothing) {
            if (!token.text.empty() &&
                token.text.find_first_not_of(kNumberCharacters) == TokenText::npos) {
                token.subtype = TokenSubtype::Number;
            } else if (token.text == u"TRUE" || token.text == u"FALSE") {
                token.subtype = TokenSubtype::Logical;
            } else if (token.text.front() == u'\'' && token.text.back() == u'\'') {
                token.subtype = TokenSubtype::Text;
            } else {
                token.subtype = TokenSubtype::Range;
            }
        }
        // Shares the store's ownership; no allocation of its own.
        result.push_back(TokenPtr(store, &token));
    }
}

}  // namespace

void Formula::Parse(std::u16string_view text) {
    tokens_.clear();
    // The store is used again unless tokens of the last parse are still held elsewhere.
    if (!store_ || store_.use_count() != 1) {
        auto fresh = std::make_shared<Store>();
        fresh->source = Trim(text);  // text may be the old store's source: copied before it goes
        store_ = std::move(fresh);
    } else if (const std::u16string_view trimmed = Trim(text);
               trimmed.data() >= store_->source.data() &&
               trimmed.data() <= store_->source.data() + store_->source.size()) {
        store_->source = std::u16string(trimmed);
    } else {
        store_->source.assign(trimmed);
    }
    Store& s = *store_;
    s.tokens.clear();
    s.stack.clear();
    if (s.source.size() < 2 || s.source.front() != u'=') {
        return;
    }
    CharacterPass(s).Run();
    RemoveWhitespace(s);
    Classify(store_, tokens_);
}

const std::u16string& Formula::Source() const {
    static const std::u16string kNone;
    return store_ ? store_->source : kNone;
}

std::u16string Formula::Layout(bool newLineBeforeParenthesis, bool commaOnOwnLine) const {
    return LayoutTokens(tokens_, newLineBeforeParenthesis, commaOnOwnLine);
}

std::u16string Formula::Flatten() const {
    return FlattenTokens(tokens_);
}

}  // namespace ExcelFormula
