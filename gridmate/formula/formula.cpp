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

constexpr std::u16string_view kComma = u",";
constexpr std::u16string_view kTrue = u"TRUE";
constexpr std::u16string_view kFalse = u"FALSE";
constexpr std::u16string_view kSpace = u" ";

// What a character does outside strings, quoted names, brackets and error literals. Most
// characters of a formula (every one from 128 up) only add to the text being accumulated.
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
    if (text == kTrue || text == kFalse) {
        return TokenSubtype::Logical;
    }
    if (text.front() == u'\'' && text.back() == u'\'') {
        return TokenSubtype::Text;
    }
    return TokenSubtype::Range;
}

// Neighbours around which a run of spaces is the intersection operator.
constexpr bool EndsOperand(TokenType type, TokenSubtype subtype) {
    return type == TokenType::Operand ||
           ((type == TokenType::Function || type == TokenType::Subexpression) &&
            subtype == TokenSubtype::Stop);
}

constexpr bool BeginsOperand(TokenType type, TokenSubtype subtype) {
    return type == TokenType::Operand ||
           ((type == TokenType::Function || type == TokenType::Subexpression) &&
            subtype == TokenSubtype::Start);
}

// A sign after one of these has a left operand. An array constant is an operand too: without it,
// the plus of {1,2}+A1 would be dropped and its minus read as a sign.
constexpr bool EndsLeftOperand(TokenType type, TokenSubtype subtype) {
    return EndsOperand(type, subtype) || type == TokenType::OperatorPostfix ||
           (type == TokenType::Array && subtype == TokenSubtype::Stop);
}

}  // namespace

// The source of one parse and its tokens, in order.
struct Formula::Store {
    std::u16string source;
    std::vector<Token> tokens;
    std::vector<TokenType> stack;  // the types of the open start tokens
};

namespace {

// Cuts the text after the leading "=" into tokens and gives each its final type and subtype. The
// text being accumulated is always the run of source characters just before the current one. A
// sign is read by the token before it, a run of spaces by what comes before and after it: between
// the end of one operand and the start of another it is the intersection operator, otherwise
// nothing. A closer that closes nothing makes no token but still parts spaces from an operand.
class CharacterPass {
  public:
    explicit CharacterPass(Formula::Store& store)
        : s_(store), text_(store.source.data()), n_(store.source.size()) {}

    void Run() {
        std::size_t i = 1;
        accStart_ = 1;
        for (;;) {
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
        KeepBlank(false);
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
                AddBlank();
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
                return Sign(i);
            case kPercent:
                AddAccumulated(i, TokenType::Operand);
                Add(Text(i, i + 1), TokenType::OperatorPostfix, TokenSubtype::Nothing);
                return Skip(i + 1);
            case kParenOpen:
                if (i == accStart_) {
                    Push(TokenType::Subexpression);
                } else {
                    s_.stack.push_back(TokenType::Function);
                    Add(Text(accStart_, i), TokenType::Function, TokenSubtype::Start);
                }
                return Skip(i + 1);
            case kCommaClass:
                AddAccumulated(i, TokenType::Operand);
                if (!s_.stack.empty() && s_.stack.back() == TokenType::Function) {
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

    // A one-character infix operator other than a sign.
    std::size_t Operator(std::size_t i, TokenSubtype subtype) {
        AddAccumulated(i, TokenType::Operand);
        Add(Text(i, i + 1), TokenType::OperatorInfix, subtype);
        return Skip(i + 1);
    }

    // A plus or minus: an infix operator after a left operand, else a minus is a prefix and a
    // plus means nothing. Either way it is the token before what follows.
    std::size_t Sign(std::size_t i) {
        AddAccumulated(i, TokenType::Operand);
        if (leftOperand_) {
            Add(Text(i, i + 1), TokenType::OperatorInfix, TokenSubtype::Math);
        } else if (text_[i] == u'-') {
            Add(Text(i, i + 1), TokenType::OperatorPrefix, TokenSubtype::Nothing);
        } else {
            Nothing();
            leftOperand_ = false;
        }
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
        if (blankAfterOperand_) {
            KeepBlank(BeginsOperand(type, subtype));
        }
        Token& token = s_.tokens.emplace_back();
        token.text = TokenText::View(text);
        token.type = type;
        token.subtype = subtype;
        afterOperand_ = EndsOperand(type, subtype);
        leftOperand_ = EndsLeftOperand(type, subtype);
    }

    // What makes no token: spaces after it or before it are no intersection.
    void Nothing() {
        KeepBlank(false);
        afterOperand_ = false;
    }

    // A run of spaces after the end of an operand is taken for the intersection operator until
    // what follows it shows otherwise. The token after it decides what a sign reads.
    void AddBlank() {
        const bool afterOperand = afterOperand_;
        Nothing();
        if (afterOperand) {
            s_.tokens.push_back(Token{TokenText::View(kSpace), TokenType::OperatorInfix,
                                      TokenSubtype::Intersection});
            blankAfterOperand_ = true;
        }
    }

    void KeepBlank(bool beforeOperand) {
        if (blankAfterOperand_ && !beforeOperand) {
            s_.tokens.pop_back();
        }
        blankAfterOperand_ = false;
    }

    // Makes a token of the text accumulated before end, if any, and starts a new one at end. An
    // operand without a subtype gets one by its text.
    void AddAccumulated(std::size_t end, TokenType type,
                        TokenSubtype subtype = TokenSubtype::Nothing) {
        if (end > accStart_) {
            const std::u16string_view text = Text(accStart_, end);
            if (type == TokenType::Operand && subtype == TokenSubtype::Nothing) {
                subtype = OperandSubtype(text);
            }
            Add(text, type, subtype);
        }
        accStart_ = end;
    }

    void Push(TokenType type) {
        s_.stack.push_back(type);
        Add({}, type, TokenSubtype::Start);
    }

    void Pop() {
        if (s_.stack.empty()) {
            Nothing();
            return;
        }
        const TokenType type = s_.stack.back();
        s_.stack.pop_back();
        Add({}, type, TokenSubtype::Stop);
    }

    Formula::Store& s_;
    const char16_t* text_;
    std::size_t n_;
    std::size_t accStart_ = 1;
    bool afterOperand_ = false;       // what was read last ends an operand
    bool leftOperand_ = false;        // the last token, or a plus that means nothing, ends one
    bool blankAfterOperand_ = false;  // a run of spaces after the end of an operand
};

}  // namespace

// The list: a handle for each token of the store, the one at each index pointing to the store's
// token at that index. Handles that already did so (the store's tokens stayed where they were) are
// left as they are; the others are pointed anew, which keeps the store's use count as it is.
void Formula::List(bool storeMoved) {
    const std::size_t n = store_->tokens.size();
    const std::size_t pointed = storeMoved ? 0 : std::min(n, tokens_.size());
    Resize(n);
    for (std::size_t i = pointed; i < n; ++i) {
        tokens_[i] = TokenPtr(std::move(tokens_[i]), &store_->tokens[i]);
    }
}

// Gives the list as many handles into the store as the count: those it has, then spares, then new
// ones (the only ones that change the store's use count). Handles it no longer needs become spares.
void Formula::Resize(std::size_t count) {
    if (tokens_.size() > count) {
        const auto surplus = tokens_.begin() + static_cast<std::ptrdiff_t>(count);
        spare_.insert(spare_.end(), std::make_move_iterator(surplus),
                      std::make_move_iterator(tokens_.end()));
        tokens_.erase(surplus, tokens_.end());
        return;
    }
    const auto taken =
        spare_.end() - static_cast<std::ptrdiff_t>(std::min(count - tokens_.size(), spare_.size()));
    tokens_.insert(tokens_.end(), std::make_move_iterator(taken),
                   std::make_move_iterator(spare_.end()));
    spare_.erase(taken, spare_.end());
    while (tokens_.size() < count) {
        tokens_.emplace_back(store_, nullptr);
    }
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
        Resize(0);
        return;
    }
    // Tokens move only when the store grows.
    const std::size_t capacity = s.tokens.capacity();
    CharacterPass(s).Run();
    List(s.tokens.capacity() != capacity);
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
