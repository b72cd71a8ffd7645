#include "gridmate/formula/formula.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "gridmate/formula/formula_writer.h"
#include "gridmate/formula/scientific_notation.h"

namespace ExcelFormula {

namespace {

constexpr std::array<std::u16string_view, 7> kErrorLiterals = {
    u"#NULL!", u"#DIV/0!", u"#VALUE!", u"#REF!", u"#NAME?", u"#NUM!", u"#N/A"};
constexpr std::u16string_view kTrimmed = u" \t";

std::u16string_view Trim(std::u16string_view text) {
    const auto first = text.find_first_not_of(kTrimmed);
    if (first == std::u16string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kTrimmed);
    return text.substr(first, last - first + 1);
}

// Marks the entry an unmatched closer leaves in the first pass; the second pass drops it.
constexpr auto kPlaceholder = static_cast<TokenType>(-1);

constexpr std::u16string_view kComma = u",";
constexpr std::u16string_view kSpace = u" ";

// What a character does in the first pass outside strings, quoted names, brackets and error
// literals. Most characters of a formula (every one from 128 up) only add to the text being
// accumulated.
enum CharClass : std::uint8_t {
    kPlain,
    kNul,  // the end of the text, or a character of it
    kQuote,
    kApostrophe,
    kBracket,
    kHash,
    kBraceOpen,
    kSemicolon,
    kBraceClose,
    kBlank,
    kComparison,  // < and >, which may begin a two-character comparison
    kOperator,    // = * / ^ &
    kSign,
    kPercent,
    kParenOpen,
    kCommaClass,
    kParenClose,
};

constexpr std::array<std::uint8_t, 128> MakeClasses() {
    std::array<std::uint8_t, 128> classes{};
    classes[0] = kNul;
    classes['"'] = kQuote;
    classes['\''] = kApostrophe;
    classes['['] = kBracket;
    classes['#'] = kHash;
    classes['{'] = kBraceOpen;
    classes[';'] = kSemicolon;
    classes['}'] = kBraceClose;
    classes[' '] = kBlank;
    classes['<'] = kComparison;
    classes['>'] = kComparison;
    for (const char c : std::string_view("=*/^&")) {
        classes[static_cast<unsigned char>(c)] = kOperator;
    }
    classes['+'] = kSign;
    classes['-'] = kSign;
    classes['%'] = kPercent;
    classes['('] = kParenOpen;
    classes[','] = kCommaClass;
    classes[')'] = kParenClose;
    return classes;
}
constexpr std::array<std::uint8_t, 128> kClasses = MakeClasses();

std::uint8_t ClassOf(char16_t c) {
    return c < 128 ? kClasses[c] : std::uint8_t{kPlain};
}

// The characters an operand may consist of to be a number.
constexpr std::array<bool, 128> MakeNumberCharacters() {
    std::array<bool, 128> number{};
    for (const char c : std::string_view("E%+-.0123456789")) {
        number[static_cast<unsigned char>(c)] = true;
    }
    return number;
}
constexpr std::array<bool, 128> kNumberCharacters = MakeNumberCharacters();

TokenSubtype OperandSubtype(std::u16string_view text) {
    if (text.empty()) {
        return TokenSubtype::Range;
    }
    bool number = true;
    for (const char16_t c : text) {
        if (c >= 128 || !kNumberCharacters[c]) {
            number = false;
            break;
        }
    }
    if (number) {
        return TokenSubtype::Number;
    }
    if (text == u"TRUE" || text == u"FALSE") {
        return TokenSubtype::Logical;
    }
    if (text.front() == u'\'' && text.back() == u'\'') {
        return TokenSubtype::Text;
    }
    return TokenSubtype::Range;
}

}  // namespace

// The source of one parse and all its tokens, the first pass's as the second pass leaves them.
// Texts are views into source or into constants.
struct Formula::Store {
    std::u16string source;
    std::vector<Token> tokens;
    std::vector<std::uint32_t> stack;  // open start tokens
};

namespace {

// First pass: cuts the text after the leading "=" into raw tokens. The text being accumulated is
// always the run of source characters just before the current one. Operators other than signs
// get their subtypes here; operands and signs get theirs in the second pass.
class CharacterPass {
  public:
    explicit CharacterPass(Formula::Store& store)
        : s_(store), text_(store.source.data()), n_(store.source.size()) {}

    void Run() {
        std::size_t i = 1;
        accStart_ = 1;
        while (i < n_) {
            // Ordinary characters just join the accumulated text. The source string's terminator
            // ends the run.
            while (ClassOf(text_[i]) == kPlain) {
                ++i;
            }
            if (i >= n_) {
                break;
            }
            i = Step(i);
        }
        // Whatever is left, an unterminated literal included, is one operand.
        AddAccumulated(i, TokenType::Operand);
    }

  private:
    std::u16string_view Text(std::size_t from, std::size_t end) const {
        return std::u16string_view(text_ + from, end - from);
    }

    // Handles the special character at i and returns the index of the next one to read.
    // Characters not consumed otherwise stay in the accumulated text, which runs from accStart_
    // to i.
    std::size_t Step(std::size_t i) {
        switch (ClassOf(text_[i])) {
            case kQuote:
                AddAccumulated(i, TokenType::Unexpected);
                return String(i + 1);
            case kApostrophe:
                AddAccumulated(i, TokenType::Unexpected);
                return QuotedName(i + 1);
            case kBracket:
                return Brackets(i + 1);
            case kHash:
                AddAccumulated(i, TokenType::Unexpected);
                return ErrorLiteral(i);
            case kBraceOpen:
                AddAccumulated(i, TokenType::Unexpected);
                Push(TokenType::Array);
                Push(TokenType::ArrayRow);
                return Skip(i + 1);
            case kSemicolon:
                AddAccumulated(i, TokenType::Operand);
                Pop();
                Add(kComma, TokenType::Argument, TokenSubtype::Nothing);
                Push(TokenType::ArrayRow);
                return Skip(i + 1);
            case kBraceClose:
                AddAccumulated(i, TokenType::Operand);
                Pop();
                Pop();
                return Skip(i + 1);
            case kBlank: {
                AddAccumulated(i, TokenType::Operand);
                std::size_t end = i + 1;
                while (end < n_ && text_[end] == u' ') {
                    ++end;
                }
                Add(Text(i, end), TokenType::Whitespace, TokenSubtype::Nothing);
                return Skip(end);
            }
            case kComparison:
                if (i + 1 < n_ &&
                    (text_[i + 1] == u'=' || (text_[i] == u'<' && text_[i + 1] == u'>'))) {
                    AddAccumulated(i, TokenType::Operand);
                    Add(Text(i, i + 2), TokenType::OperatorInfix, TokenSubtype::Logical);
                    return Skip(i + 2);
                }
                return Operator(i, TokenSubtype::Logical);
            case kOperator:
                return Operator(i, text_[i] == u'='   ? TokenSubtype::Logical
                                   : text_[i] == u'&' ? TokenSubtype::Concatenation
                                                      : TokenSubtype::Math);
            case kSign:
                // The sign of an exponent belongs to the number (1.5E-3).
                if (i - accStart_ > 1 && MatchesScientificNotation(Text(accStart_, i))) {
                    return i + 1;
                }
                return Operator(i, TokenSubtype::Nothing);
            case kPercent:
                AddAccumulated(i, TokenType::Operand);
                Add(Text(i, i + 1), TokenType::OperatorPostfix, TokenSubtype::Nothing);
                return Skip(i + 1);
            case kParenOpen:
                if (i == accStart_) {
                    Push(TokenType::Subexpression);
                } else {
                    s_.stack.push_back(static_cast<std::uint32_t>(s_.tokens.size()));
                    Add(Text(accStart_, i), TokenType::Function, TokenSubtype::Start);
                }
                return Skip(i + 1);
            case kCommaClass:
                AddAccumulated(i, TokenType::Operand);
                if (!s_.stack.empty() && s_.tokens[s_.stack.back()].type == TokenType::Function) {
                    Add(Text(i, i + 1), TokenType::Argument, TokenSubtype::Nothing);
                } else {
                    Add(Text(i, i + 1), TokenType::OperatorInfix, TokenSubtype::Union);
                }
                return Skip(i + 1);
            case kParenClose:
                AddAccumulated(i, TokenType::Operand);
                Pop();
                return Skip(i + 1);
            default:
                return i + 1;  // stays in the accumulated text
        }
    }

    // A one-character infix operator; a sign's subtype waits for the second pass.
    std::size_t Operator(std::size_t i, TokenSubtype subtype) {
        AddAccumulated(i, TokenType::Operand);
        Add(Text(i, i + 1), TokenType::OperatorInfix, subtype);
        return Skip(i + 1);
    }

    // The string literal whose text begins at i; a doubled quote is one quote of the text. An
    // unterminated string runs to the end.
    std::size_t String(std::size_t i) {
        for (; i < n_; ++i) {
            if (text_[i] == u'"') {
                if (i + 1 < n_ && text_[i + 1] == u'"') {
                    ++i;
                    continue;
                }
                AddAccumulated(i + 1, TokenType::Operand, TokenSubtype::Text);
                return i + 1;
            }
        }
        return n_;
    }

    // A quoted sheet or book name stays part of the operand being accumulated; a doubled
    // apostrophe is one of the name.
    std::size_t QuotedName(std::size_t i) {
        for (; i < n_; ++i) {
            if (text_[i] == u'\'') {
                if (i + 1 < n_ && text_[i + 1] == u'\'') {
                    ++i;
                    continue;
                }
                return i + 1;
            }
        }
        return n_;
    }

    // Structured references nest brackets (Table1[[#This Row],[Price]]) and escape a bracket with
    // an apostrophe; the comma inside them separates no arguments. They stay in the operand.
    std::size_t Brackets(std::size_t i) {
        int depth = 1;
        while (i < n_) {
            const char16_t c = text_[i];
            if (c == u'\'' && i + 1 < n_) {
                i += 2;
                continue;
            }
            ++i;
            depth += c == u'[' ? 1 : (c == u']' ? -1 : 0);
            if (depth == 0) {
                break;
            }
        }
        return i;
    }

    // The error literal at i, the "#" that begins it; no two of them begin alike, so the one the
    // text begins with is the one. Without one the rest of the text joins the operand.
    std::size_t ErrorLiteral(std::size_t i) {
        const std::u16string_view rest = Text(i, n_);
        for (const auto literal : kErrorLiterals) {
            if (rest.starts_with(literal)) {
                AddAccumulated(i + literal.size(), TokenType::Operand, TokenSubtype::Error);
                return i + literal.size();
            }
        }
        return n_;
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
            Add(Text(accStart_, end), type, subtype);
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
    const char16_t* text_;
    std::size_t n_;
    std::size_t accStart_ = 1;
};

// Neighbours around which a run of spaces is the intersection operator. Neighbours are those of
// the first pass's list, placeholders included (they qualify as neither); the second pass changes
// nothing these look at.
bool EndsOperand(const Token& token) {
    return token.type == TokenType::Operand ||
           ((token.type == TokenType::Function || token.type == TokenType::Subexpression) &&
            token.subtype == TokenSubtype::Stop);
}

bool BeginsOperand(const Token& token) {
    return token.type == TokenType::Operand ||
           ((token.type == TokenType::Function || token.type == TokenType::Subexpression) &&
            token.subtype == TokenSubtype::Start);
}

// A sign after one of these has a left operand. An array constant is an operand too: without it,
// the plus of {1,2}+A1 would be dropped and its minus read as a sign.
bool EndsLeftOperand(const Token* token) {
    return token != nullptr &&
           (EndsOperand(*token) || token->type == TokenType::OperatorPostfix ||
            (token->type == TokenType::Array && token->subtype == TokenSubtype::Stop));
}

}  // namespace

// Second pass, in place: drops white space and placeholders, making a run of spaces between two
// operands the intersection operator; tells signs apart and gives operands their subtypes. The
// store no longer grows, so the list's handles point into it.
void Formula::Classify() {
    Store& s = *store_;
    Token* const tokens = s.tokens.data();
    const std::size_t n = s.tokens.size();
    ProvideHandles(n);
    std::size_t handed = 0;
    const Token* previous = nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        Token& token = tokens[i];
        if (token.type == kPlaceholder) {
            continue;
        }
        switch (token.type) {
            case TokenType::Whitespace:
                if (i == 0 || i + 1 == n || !EndsOperand(tokens[i - 1]) ||
                    !BeginsOperand(tokens[i + 1])) {
                    continue;
                }
                token = Token{TokenText::View(kSpace), TokenType::OperatorInfix,
                              TokenSubtype::Intersection};
                break;
            case TokenType::OperatorInfix:
                if (token.subtype == TokenSubtype::Nothing) {  // a sign
                    const bool hasLeftOperand = EndsLeftOperand(previous);
                    previous = &token;
                    if (token.text[0] == u'-') {
                        if (hasLeftOperand) {
                            token.subtype = TokenSubtype::Math;
                        } else {
                            token.type = TokenType::OperatorPrefix;
                        }
                    } else if (hasLeftOperand) {
                        token.subtype = TokenSubtype::Math;
                    } else {
                        continue;  // a one-operand plus means nothing
                    }
                    Point(handed++, token);
                    continue;
                }
                break;
            case TokenType::Operand:
                if (token.subtype == TokenSubtype::Nothing) {
                    token.subtype = OperandSubtype(token.text);
                }
                break;
            default:
                break;
        }
        previous = &token;
        Point(handed++, token);
    }
    KeepHandles(handed);
}

// The list's handles, one for each token a pass may keep: those of the last parse first, then the
// spares, then new ones (the only ones that change the store's use count).
void Formula::ProvideHandles(std::size_t count) {
    if (tokens_.size() >= count) {
        return;
    }
    const std::size_t taken = std::min(count - tokens_.size(), spare_.size());
    tokens_.insert(tokens_.end(), std::make_move_iterator(spare_.end() - taken),
                   std::make_move_iterator(spare_.end()));
    spare_.erase(spare_.end() - taken, spare_.end());
    while (tokens_.size() < count) {
        tokens_.emplace_back(store_, nullptr);
    }
}

// Makes the list's handle at the index point to the token, still sharing the store's ownership.
void Formula::Point(std::size_t index, Token& token) {
    tokens_[index] = TokenPtr(std::move(tokens_[index]), &token);
}

// Ends the list after the count of tokens; the handles after them become spares.
void Formula::KeepHandles(std::size_t count) {
    spare_.insert(spare_.end(), std::make_move_iterator(tokens_.begin() + count),
                  std::make_move_iterator(tokens_.end()));
    tokens_.erase(tokens_.begin() + count, tokens_.end());
}

void Formula::Parse(std::u16string_view text) {
    // The store is used again unless tokens of the last parse are still held elsewhere: then
    // every handle of it is ours.
    if (store_ &&
        static_cast<std::size_t>(store_.use_count()) == 1 + tokens_.size() + spare_.size()) {
        if (const std::u16string_view trimmed = Trim(text);
            trimmed.data() >= store_->source.data() &&
            trimmed.data() <= store_->source.data() + store_->source.size()) {
            store_->source = std::u16string(trimmed);
        } else {
            store_->source.assign(trimmed);
        }
    } else {
        auto fresh = std::make_shared<Store>();
        fresh->source = Trim(text);  // text may be the old store's source: copied before it goes
        tokens_.clear();
        spare_.clear();
        store_ = std::move(fresh);
    }
    Store& s = *store_;
    s.tokens.clear();
    s.stack.clear();
    if (s.source.size() < 2 || s.source.front() != u'=') {
        KeepHandles(0);
        return;
    }
    CharacterPass(s).Run();
    Classify();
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
