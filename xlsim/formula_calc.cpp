/*
 * Evaluates spreadsheet formula text against the stored values of a Sheet, parsing and computing
 * in one recursive-descent pass without building a tree. Each precedence level calls the next
 * tighter one: comparison, then "&", then + and -, then * and /, then ^, then unary signs and %,
 * then literals, references and function calls. Cell errors travel as error Variants, with the
 * leftmost error winning. Syntax or functions the parser cannot handle throw NotSupported, which
 * CalculateFormula turns into nullopt. RecalculateSheet uses that nullopt to keep a cell's
 * previous value.
 */
#include "xlsim/formula_calc.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "xlsim/number_format.h"

namespace xlsim {

namespace {

// A value of the calculation: a single value, or the cells of a range (for the functions).
struct Operand {
    Operand() = default;
    // Implicit on purpose, so the levels can write left = {someVariant} and get a non-range
    // operand.
    Operand(Variant v) : value(std::move(v)) {}  // NOLINT: a value is an operand

    Variant value;
    std::vector<Variant> cells;  // a range's stored values, empty cells included
    // Set only by a range reference, so A1:A1 stays a range with one cell and is read through
    // cells, not value.
    bool isRange = false;
};

// Thrown for any unsupported syntax or function and caught only in CalculateFormula.
class NotSupported {};

// Numbers read from texts need no year; dates without one are not what a calculation reads.
constexpr int kAnyYear = 2000;

class Parser {
  public:
    Parser(const Sheet& sheet, std::u16string_view text) : sheet_(sheet), text_(text) {}

    // The whole text must be one expression; trailing input such as "1 2" leaves pos_ short of the
    // end and throws.
    Variant Run() {
        Variant v = Single(Comparison());
        Skip();
        if (pos_ != text_.size()) {
            throw NotSupported();
        }
        return v;
    }

  private:
    // Only U+0020 counts as space; a tab reaches Primary, matches nothing there and throws.
    void Skip() {
        while (pos_ < text_.size() && text_[pos_] == u' ') {
            ++pos_;
        }
    }
    // pos_ moves only on a match, so callers can try several tokens in turn.
    bool Eat(std::u16string_view token) {
        Skip();
        if (text_.substr(pos_).starts_with(token)) {
            pos_ += token.size();
            return true;
        }
        return false;
    }

    static bool IsError(const Variant& v) { return v.IsError(); }

    // A single value of an operand: a range gives its only cell, or #VALUE!.
    static Variant Single(const Operand& o) {
        if (!o.isRange) {
            return o.value;
        }
        // A1:A1 yields A1's value, while A1:A2 yields #VALUE!.
        return o.cells.size() == 1 ? o.cells.front() : ErrorValue(CellError::Value);
    }

    // The number of a value in arithmetic: empty is 0, a logical 1 or 0, a text that reads as a
    // number that number; otherwise #VALUE!.
    static std::optional<double> Number(const Variant& v) {
        // A missing cell reads as an empty Variant, so a blank reference counts as 0.
        if (v.IsEmpty()) {
            return 0.0;
        }
        if (v.IsBool()) {
            return v.AsBool() ? 1.0 : 0.0;
        }
        if (v.IsNumber() || v.IsDate()) {
            return v.AsDouble();
        }
        if (v.IsString()) {
            const TypedValue typed = ReadTypedText(v.AsString(), kAnyYear);
            if (typed.value.IsNumber()) {
                return typed.value.AsDouble();
            }
        }
        // Error values also end here, so callers test IsError before asking for a number.
        return std::nullopt;
    }

    static std::u16string Text(const Variant& v) {
        if (v.IsString()) {
            return v.AsString();
        }
        // Non-text values are shown through FormatValue with an empty format code; this feeds &,
        // text comparison and LEN.
        return FormatValue(v, u"");
    }

    // Left-associative, so 1<2<3 compares TRUE with 3, and Number(TRUE)=1 makes that TRUE.
    Operand Comparison() {
        Operand left = Concatenation();
        for (;;) {
            // Two-character operators come first, or "<=" would be eaten as "<" and then fail on
            // "=".
            static constexpr std::u16string_view kOps[] = {u"<=", u">=", u"<>", u"=", u"<", u">"};
            std::u16string_view op;
            for (std::u16string_view candidate : kOps) {
                if (Eat(candidate)) {
                    op = candidate;
                    break;
                }
            }
            if (op.empty()) {
                return left;
            }
            const Variant a = Single(left);
            const Variant b = Single(Concatenation());
            if (IsError(a) || IsError(b)) {
                // The first error found, left before right, becomes the result, and the chain goes
                // on with it.
                left = {IsError(a) ? a : b};
                continue;
            }
            int order = 0;
            const auto na = Number(a);
            const auto nb = Number(b);
            // Numbers compare numerically only if neither side is text; otherwise both become text
            // and compare by UTF-16 code unit, case-sensitively, so "B"<"a" is TRUE because 0x42 <
            // 0x61.
            if (!a.IsString() && !b.IsString() && na && nb) {
                order = *na < *nb ? -1 : *na > *nb ? 1 : 0;
            } else {
                const std::u16string ta = Text(a);
                const std::u16string tb = Text(b);
                order = ta < tb ? -1 : ta > tb ? 1 : 0;
            }
            const bool result = op == u"="    ? order == 0
                                : op == u"<>" ? order != 0
                                : op == u"<"  ? order < 0
                                : op == u">"  ? order > 0
                                : op == u"<=" ? order <= 0
                                              : order >= 0;
            left = {Variant(result)};
        }
    }

    Operand Concatenation() {
        Operand left = Additive();
        // Binds looser than + and -, so 1+2&"x" joins the text of 3 with "x".
        while (Eat(u"&")) {
            const Variant a = Single(left);
            const Variant b = Single(Additive());
            left = {IsError(a) ? a : IsError(b) ? b : Variant(Text(a) + Text(b))};
        }
        return left;
    }

    // Checks errors in a before b, then converts both through Number, so "2"+1 gives 3 and "x"+1
    // gives #VALUE!.
    Variant Arithmetic(const Variant& a, const Variant& b, char16_t op) {
        if (IsError(a)) {
            return a;
        }
        if (IsError(b)) {
            return b;
        }
        const auto x = Number(a);
        const auto y = Number(b);
        if (!x || !y) {
            return ErrorValue(CellError::Value);
        }
        switch (op) {
            case u'+':
                return Variant(*x + *y);
            case u'-':
                return Variant(*x - *y);
            case u'*':
                return Variant(*x * *y);
            case u'/':
                return *y == 0 ? ErrorValue(CellError::Div0) : Variant(*x / *y);
            // Only '^' reaches here; a non-finite power such as 0^-1 (infinity) or (-8)^0.5 (NaN)
            // becomes #NUM!.
            default: {
                const double r = std::pow(*x, *y);
                return std::isfinite(r) ? Variant(r) : ErrorValue(CellError::Num);
            }
        }
    }

    Operand Additive() {
        // Left-associative: 10-3-2 evaluates as (10-3)-2 = 5.
        Operand left = Term();
        for (;;) {
            char16_t op = 0;
            if (Eat(u"+")) {
                op = u'+';
            } else if (Eat(u"-")) {
                op = u'-';
            } else {
                return left;
            }
            left = {Arithmetic(Single(left), Single(Term()), op)};
        }
    }

    Operand Term() {
        Operand left = Power();
        for (;;) {
            char16_t op = 0;
            if (Eat(u"*")) {
                op = u'*';
            } else if (Eat(u"/")) {
                op = u'/';
            } else {
                return left;
            }
            left = {Arithmetic(Single(left), Single(Power()), op)};
        }
    }

    Operand Power() {
        // Left-associative and looser than unary minus: 2^3^2 is 64, and -2^2 is 4.
        Operand left = Unary();
        while (Eat(u"^")) {
            left = {Arithmetic(Single(left), Single(Unary()), u'^')};
        }
        return left;
    }

    Operand Unary() {
        if (Eat(u"-")) {
            // Negation is computed as 0 - x, so it shares Arithmetic's errors and conversions;
            // -"x" gives #VALUE!.
            return {Arithmetic(Variant(0.0), Single(Unary()), u'-')};
        }
        if (Eat(u"+")) {
            return Unary();
        }
        Operand o = Primary();
        // Postfix and repeatable, dividing by 100 each time: 50%% gives 0.005.
        while (Eat(u"%")) {
            o = {Arithmetic(Single(o), Variant(100.0), u'/')};
        }
        return o;
    }

    // A cell reference at the position: [$]letters[$]digits.
    std::optional<std::pair<std::int32_t, std::int32_t>> CellRef() {
        // Works on a local cursor p and commits to pos_ only on success, so a failed match leaves
        // the text for name parsing.
        Skip();
        std::size_t p = pos_;
        if (p < text_.size() && text_[p] == u'$') {
            ++p;
        }
        std::int32_t column = 0;
        std::size_t letters = 0;
        while (p < text_.size() && letters < 3 &&
               ((text_[p] >= u'A' && text_[p] <= u'Z') || (text_[p] >= u'a' && text_[p] <= u'z'))) {
            // Base-26 with A=1 and case ignored: "AB" gives 1*26+2 = 28.
            column = column * 26 + ((text_[p] | 0x20) - u'a' + 1);
            ++p;
            ++letters;
        }
        if (letters == 0) {
            return std::nullopt;
        }
        if (p < text_.size() && text_[p] == u'$') {
            ++p;
        }
        std::int32_t row = 0;
        std::size_t digits = 0;
        while (p < text_.size() && text_[p] >= u'0' && text_[p] <= u'9' && digits < 8) {
            row = row * 10 + (text_[p] - u'0');
            ++p;
            ++digits;
        }
        // A following '(', '!' or capital letter means this is not a reference, so LOG10( is left
        // to be read as a function name.
        if (digits == 0 || row < 1 || row > kMaxRows || column > kMaxColumns ||
            (p < text_.size() &&
             (text_[p] == u'(' || text_[p] == u'!' || (text_[p] >= u'A' && text_[p] <= u'Z')))) {
            return std::nullopt;
        }
        pos_ = p;
        return std::make_pair(row, column);
    }

    Variant CellValue(std::int32_t row, std::int32_t column) const {
        const Cell* cell = sheet_.CellAt(row, column);
        // A cell absent from the sheet reads as an empty Variant.
        return cell != nullptr ? cell->value : Variant();
    }

    Operand Primary() {
        Skip();
        if (pos_ >= text_.size()) {
            throw NotSupported();
        }
        const char16_t c = text_[pos_];
        if (c == u'(') {
            ++pos_;
            // Parentheses restart at the loosest level and return the inner operand unchanged, so
            // (A1:B2) stays a range.
            Operand inner = Comparison();
            if (!Eat(u")")) {
                throw NotSupported();
            }
            return inner;
        }
        if (c == u'"') {
            std::u16string s;
            for (++pos_; pos_ < text_.size(); ++pos_) {
                if (text_[pos_] == u'"') {
                    // A doubled quote inside a literal stands for one quote: "a""b" gives a"b. An
                    // unclosed literal throws.
                    if (pos_ + 1 < text_.size() && text_[pos_ + 1] == u'"') {
                        s += u'"';
                        ++pos_;
                        continue;
                    }
                    ++pos_;
                    return {Variant(s)};
                }
                s += text_[pos_];
            }
            throw NotSupported();
        }
        if ((c >= u'0' && c <= u'9') || c == u'.') {
            const std::size_t start = pos_;
            // A sign is taken only right after E or e, so 1E-3 is one literal while 1-3 stops at
            // the minus. The first character is a digit or dot, so pos_ - 1 stays in range.
            while (pos_ < text_.size() &&
                   ((text_[pos_] >= u'0' && text_[pos_] <= u'9') || text_[pos_] == u'.' ||
                    text_[pos_] == u'E' || text_[pos_] == u'e' ||
                    ((text_[pos_] == u'+' || text_[pos_] == u'-') &&
                     (text_[pos_ - 1] == u'E' || text_[pos_ - 1] == u'e')))) {
                ++pos_;
            }
            const TypedValue typed = ReadTypedText(text_.substr(start, pos_ - start), kAnyYear);
            // Scanned text that does not read as a number, such as 1.2.3, is rejected rather than
            // evaluated.
            if (!typed.value.IsNumber()) {
                throw NotSupported();
            }
            return {typed.value};
        }
        if (const auto ref = CellRef()) {
            if (Eat(u":")) {
                const auto last = CellRef();
                if (!last) {
                    throw NotSupported();
                }
                // Corners are sorted with min/max, so B3:A1 covers the same area as A1:B3.
                const CellRect area{
                    std::min(ref->first, last->first), std::min(ref->second, last->second),
                    std::max(ref->first, last->first), std::max(ref->second, last->second)};
                if (area.CellCount() > 1'000'000) {
                    throw NotSupported();
                }
                Operand range;
                range.isRange = true;
                for (std::int32_t r = area.top; r <= area.bottom; ++r) {
                    for (std::int32_t col = area.left; col <= area.right; ++col) {
                        // Cells are copied row by row, left to right, empty ones included.
                        range.cells.push_back(CellValue(r, col));
                    }
                }
                return range;
            }
            return {CellValue(ref->first, ref->second)};
        }
        // A function name or TRUE/FALSE.
        std::u16string name;
        while (pos_ < text_.size() && ((text_[pos_] >= u'A' && text_[pos_] <= u'Z') ||
                                       (text_[pos_] >= u'a' && text_[pos_] <= u'z'))) {
            // Clearing bit 0x20 upper-cases ASCII letters, so sum( and SUM( are the same function.
            name += static_cast<char16_t>(text_[pos_] & ~0x20);
            ++pos_;
        }
        if (name == u"TRUE" || name == u"FALSE") {
            // TRUE and FALSE read as constants, with or without an empty "()".
            if (!Eat(u"(")) {
                return {Variant(name == u"TRUE")};
            }
            if (!Eat(u")")) {
                throw NotSupported();
            }
            return {Variant(name == u"TRUE")};
        }
        if (name.empty() || !Eat(u"(")) {
            throw NotSupported();
        }
        std::vector<Operand> args;
        // An empty argument list is allowed: SUM() gives 0, AVERAGE() gives #DIV/0!.
        if (!Eat(u")")) {
            do {
                args.push_back(Comparison());
            } while (Eat(u","));
            if (!Eat(u")")) {
                throw NotSupported();
            }
        }
        return {Function(name, args)};
    }

    Variant Function(const std::u16string& name, const std::vector<Operand>& args) {
        // LEN counts UTF-16 code units of the value's text.
        if (name == u"LEN" || name == u"ABS") {
            if (args.size() != 1) {
                throw NotSupported();
            }
            const Variant v = Single(args[0]);
            if (IsError(v)) {
                return v;
            }
            if (name == u"LEN") {
                return Variant(static_cast<double>(Text(v).size()));
            }
            const auto n = Number(v);
            return n ? Variant(std::fabs(*n)) : ErrorValue(CellError::Value);
        }
        if (name == u"ROUND") {
            if (args.size() != 2) {
                throw NotSupported();
            }
            const Variant v = Single(args[0]);
            const Variant d = Single(args[1]);
            const auto n = Number(v);
            const auto digits = Number(d);
            if (!n || !digits) {
                // An error in the value wins over one in the digit count; any other non-number
                // gives #VALUE!.
                return IsError(v) ? v : IsError(d) ? d : ErrorValue(CellError::Value);
            }
            // Digits are truncated toward zero and std::round rounds halves away from zero, so
            // ROUND(2.5,0) is 3 and ROUND(-1.5,0) is -2; negative digits round to tens and above.
            const double scale = std::pow(10.0, std::trunc(*digits));
            return Variant(std::round(*n * scale) / scale);
        }
        // The aggregates: numbers of ranges (texts and empty cells skipped), values given directly.
        std::vector<double> numbers;
        for (const Operand& a : args) {
            // In ranges, texts, logicals and blanks are skipped, but the first error cell is
            // returned. Direct arguments go through Number instead, so SUM(TRUE,"3") gives 4 and
            // COUNT("x") gives #VALUE!.
            if (a.isRange) {
                for (const Variant& v : a.cells) {
                    if (IsError(v)) {
                        return v;
                    }
                    if (v.IsNumber() || v.IsDate()) {
                        numbers.push_back(v.AsDouble());
                    }
                }
            } else {
                if (IsError(a.value)) {
                    return a.value;
                }
                const auto n = Number(a.value);
                if (!n) {
                    return ErrorValue(CellError::Value);
                }
                numbers.push_back(*n);
            }
        }
        double sum = 0;
        for (double n : numbers) {
            sum += n;
        }
        if (name == u"SUM") {
            return Variant(sum);
        }
        if (name == u"COUNT") {
            return Variant(static_cast<double>(numbers.size()));
        }
        if (name == u"AVERAGE") {
            return numbers.empty() ? ErrorValue(CellError::Div0)
                                   : Variant(sum / static_cast<double>(numbers.size()));
        }
        if (name == u"MIN" || name == u"MAX") {
            if (numbers.empty()) {
                // MIN and MAX of no numbers give 0, not an error.
                return Variant(0.0);
            }
            return Variant(name == u"MIN" ? *std::min_element(numbers.begin(), numbers.end())
                                          : *std::max_element(numbers.begin(), numbers.end()));
        }
        // Unknown names throw only after their arguments were evaluated, so an error argument
        // returns that error first.
        throw NotSupported();
    }

    // Held by reference, so the sheet must outlive the parser.
    const Sheet& sheet_;
    // A view only: the formula's storage must outlive the parser.
    std::u16string_view text_;
    // Index of the next unread code unit, moved forward only by Skip, Eat, CellRef and Primary.
    std::size_t pos_ = 0;
};

}  // namespace

std::optional<Variant> CalculateFormula(const Sheet& sheet, std::u16string_view formula) {
    // Text must start with "=", which is stripped; the 8192-unit cap also limits how deep
    // parentheses can nest.
    if (!formula.starts_with(u"=") || formula.size() > 8192) {
        return std::nullopt;
    }
    try {
        return Parser(sheet, formula.substr(1)).Run();
    } catch (const NotSupported&) {
        return std::nullopt;
    }
}

void RecalculateSheet(Sheet& sheet) {
    // Formulas run in the order sheet.cells iterates, each reading whatever values are stored at
    // that moment. A second pass lets a formula read a result written later in the first pass, but
    // longer chains in unfavourable order can still end up stale.
    for (int pass = 0; pass < 2; ++pass) {
        for (auto& [key, cell] : sheet.cells) {
            if (cell.formula.empty()) {
                continue;
            }
            // An unsupported formula keeps its previously stored value.
            if (auto value = CalculateFormula(sheet, cell.formula)) {
                cell.value = std::move(*value);
            }
        }
    }
}

}  // namespace xlsim
