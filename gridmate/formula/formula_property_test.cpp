/*
 * Property tests for Formula's tokenizer and its two writers. FormulaGenerator builds random
 * well-formed formulas as typed pieces and renders each one four ways: canonical, decorated with
 * harmless spaces, broken over lines, or mutated. The tests then parse and flatten these texts.
 * ExpectWritersKeepText checks two things: the flat text is a fixed point, and every layout still
 * holds each token's text in order. Each test uses a fixed seed (kSeed, kSeed + 1, kSeed + 2), so
 * a failing formula comes back the same on every run.
 */
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gridmate/formula/formula.h"
#include "testing/formula_test_util.h"

namespace ExcelFormula {
namespace {

using testing::Printable;

// Builds random well-formed worksheet formulas as a list of pieces, so that white space and line
// breaks can be put only where they do not change the meaning.
class FormulaGenerator {
  public:
    // SpaceAllowed reads the kind of a piece to decide where optional white space cannot change
    // the meaning. An Intersection piece is itself the space that separates two references.
    enum class Kind { Atom, Name, Open, Close, Separator, Operator, Postfix, Intersection };
    struct Piece {
        std::u16string text;
        Kind kind;
    };

    // With a fixed seed, every run produces the same sequence of formulas.
    explicit FormulaGenerator(std::uint32_t seed) : random_(seed) {}

    std::vector<Piece> Make() {
        std::vector<Piece> pieces;
        Expression(pieces, 0);
        return pieces;
    }

    // The formula without any optional white space: the text Flatten must give back.
    static std::u16string Canonical(const std::vector<Piece>& pieces) {
        std::u16string out = u"=";
        for (const auto& piece : pieces) {
            out += piece.text;
        }
        return out;
    }

    // The same formula with runs of spaces wherever they are only white space, and sometimes
    // blanks around it.
    std::u16string Decorated(const std::vector<Piece>& pieces) {
        // Parse trims spaces and tabs at both ends, so these outer blanks must not show up in the
        // flat text.
        std::u16string out = Pick({u"", u" ", u"\t ", u"  "});
        out += u'=';
        for (size_t i = 0; i < pieces.size(); ++i) {
            // A run of one to three spaces between two references must flatten to the single-space
            // intersection token, which is what Canonical holds.
            if (pieces[i].kind == Kind::Intersection) {
                out += Pick({u" ", u"  ", u"   "});
                continue;
            }
            out += pieces[i].text;
            // About one eligible gap in three gets extra spaces, which the tokenizer drops because
            // they do not fall between two operands.
            if (i + 1 < pieces.size() && SpaceAllowed(pieces[i], pieces[i + 1]) && Chance(3)) {
                out += Pick({u" ", u"  "});
            }
        }
        out += Pick({u"", u" ", u"\t"});
        return out;
    }

    // The formula with line breaks and tabs typed between pieces, as an edited layout has them.
    std::u16string WithLineBreaks(const std::vector<Piece>& pieces) {
        std::u16string out = u"=";
        for (size_t i = 0; i < pieces.size(); ++i) {
            out += pieces[i].text;
            if (i + 1 < pieces.size() && SpaceAllowed(pieces[i], pieces[i + 1]) && Chance(4)) {
                // The tokenizer classes \r, \n and \t as plain characters, so these breaks stay
                // inside tokens, and the test expects the broken text to flatten unchanged.
                out += Pick({u"\r\n", u"\r\n\t", u"\r\n\t\t"});
            }
        }
        return out;
    }

    // Breaks the formula: drops, doubles or inserts characters that steer the tokenizer.
    std::u16string Mutated(std::u16string text) {
        // Each edit lands at index 1 or later, so the leading "=" is kept. Editing stops if the
        // text shrinks to that "=" alone. For "=A1", at is 1 + Below(2), which is 1 or 2.
        static constexpr std::u16string_view kSteering = u"()\"'{};,[]#+-% E\r\t";
        const int edits = 1 + static_cast<int>(Below(4));
        for (int e = 0; e < edits && text.size() > 1; ++e) {
            const size_t at = 1 + Below(static_cast<std::uint32_t>(text.size() - 1));
            switch (Below(3)) {
                case 0:
                    text.erase(at, 1);
                    break;
                case 1:
                    text.insert(at, 1, text[at]);
                    break;
                default:
                    // The steering characters are the ones that open strings, names, brackets,
                    // arrays and error literals, or that act as signs, blanks and exponent
                    // letters.
                    text.insert(at, 1, kSteering[Below(kSteering.size())]);
                    break;
            }
        }
        return text;
    }

  private:
    // After a Name no space is allowed: the "(" must directly follow the name to be read as a call
    // rather than as a subexpression after an operand.
    static bool SpaceAllowed(const Piece& left, const Piece& right) {
        if (left.kind == Kind::Name || left.kind == Kind::Intersection ||
            right.kind == Kind::Intersection) {
            return false;
        }
        // Between the end of one operand and the start of another a space would intersect.
        const bool leftEnds = left.kind == Kind::Atom || left.kind == Kind::Close;
        const bool rightBegins =
            right.kind == Kind::Atom || right.kind == Kind::Name || right.kind == Kind::Open;
        return !(leftEnds && rightBegins);
    }

    // The modulo needs n to be nonzero, so Pick must always be given at least one choice.
    std::uint32_t Below(size_t n) { return static_cast<std::uint32_t>(random_() % n); }
    bool Chance(std::uint32_t oneIn) { return Below(oneIn) == 0; }
    std::u16string Pick(std::initializer_list<std::u16string_view> choices) {
        return std::u16string(*(choices.begin() + Below(choices.size())));
    }

    void Expression(std::vector<Piece>& out, int depth) {
        Term(out, depth);
        // Below depth 3 an expression chains up to two more operators; deeper expressions stay a
        // single term.
        const int more = depth > 2 ? 0 : static_cast<int>(Below(3));
        for (int i = 0; i < more; ++i) {
            out.push_back(
                {Pick({u"+", u"-", u"*", u"/", u"^", u"&", u"=", u"<>", u"<", u">", u"<=", u">="}),
                 Kind::Operator});
            Term(out, depth + 1);
        }
    }

    void Term(std::vector<Piece>& out, int depth) {
        // Beyond depth 3 only choices 0 to 4 are drawn, and none of them recurse, so generation
        // always ends. Otherwise calls get 3 of the 11 choices.
        const std::uint32_t choice = Below(depth > 3 ? 5 : 11);
        switch (choice) {
            case 0:
                out.push_back(
                    {Pick({u"0", u"12", u"3.25", u"1.5E-3", u"2E+10", u"100", u".5"}), Kind::Atom});
                break;
            case 1:
                out.push_back({Reference(), Kind::Atom});
                break;
            case 2:
                out.push_back({Pick({u"\"abc\"", u"\"say \"\"hi\"\"\"", u"\"\"",
                                     u"\"a,b;c(d) {e}\"", u"\"it's\""}),
                               Kind::Atom});
                break;
            case 3:
                out.push_back({Pick({u"TRUE", u"FALSE", u"#N/A", u"#DIV/0!", u"#REF!", u"Rate"}),
                               Kind::Atom});
                break;
            case 4:
                ArrayConstant(out);
                break;
            case 5:
            case 6:
            case 7:
                Call(out, depth);
                break;
            case 8:
                out.push_back({u"(", Kind::Open});
                Expression(out, depth + 1);
                out.push_back({u")", Kind::Close});
                break;
            case 9:
                // A leading minus is read as a prefix operator because no left operand comes
                // before it.
                out.push_back({u"-", Kind::Operator});
                Term(out, depth + 1);
                break;
            default:
                out.push_back({Reference(), Kind::Atom});
                // Both neighbours are operands, so the tokenizer must keep this space as the
                // intersection operator.
                out.push_back({u" ", Kind::Intersection});
                out.push_back({Reference(), Kind::Atom});
                break;
        }
        // About one term in twelve is followed by a percent, which must become a postfix token.
        if (Chance(12)) {
            out.push_back({u"%", Kind::Postfix});
        }
    }

    std::u16string Reference() {
        // The references cover quoted names with spaces, a doubled apostrophe, book brackets,
        // nested structured references with an inner comma, and characters of 128 and above, which
        // the tokenizer treats as plain.
        return Pick({u"A1", u"$B$2", u"C3:D10", u"Sheet1!A1", u"'My Sheet'!B2:B9", u"'O''Brien'!C1",
                     u"[Book1.xlsx]Data!$A$1", u"Table1[[#This Row],[Qty]]", u"Table1[Price]",
                     u"R1C1", u"'Q1 (\u00e9t\u00e9)'!A:A"});
    }

    void Call(std::vector<Piece>& out, int depth) {
        out.push_back({Pick({u"SUM", u"IF", u"VLOOKUP", u"INDEX", u"MATCH", u"IFERROR", u"NOW",
                             u"CONCATENATE", u"SUMIFS", u"_xlfn.XLOOKUP"}),
                       Kind::Name});
        out.push_back({u"(", Kind::Open});
        // Zero arguments gives an empty call such as NOW(). Calls deeper than depth 2 get at most
        // one argument.
        const int arguments = static_cast<int>(Below(depth > 2 ? 2 : 4));
        for (int i = 0; i < arguments; ++i) {
            if (i > 0) {
                out.push_back({u",", Kind::Separator});
            }
            Expression(out, depth + 1);
        }
        out.push_back({u")", Kind::Close});
    }

    // Rows are separated by ";", which the tokenizer turns into an argument token plus a new row
    // start. An optional minus before an element tests a sign right after "{" or a separator.
    void ArrayConstant(std::vector<Piece>& out) {
        out.push_back({u"{", Kind::Open});
        const int rows = 1 + static_cast<int>(Below(3));
        const int columns = 1 + static_cast<int>(Below(3));
        for (int r = 0; r < rows; ++r) {
            if (r > 0) {
                out.push_back({u";", Kind::Separator});
            }
            for (int c = 0; c < columns; ++c) {
                if (c > 0) {
                    out.push_back({u",", Kind::Separator});
                }
                if (Chance(4)) {
                    out.push_back({u"-", Kind::Operator});
                }
                out.push_back({Pick({u"1", u"2.5", u"\"x\"", u"TRUE", u"#N/A"}), Kind::Atom});
            }
        }
        out.push_back({u"}", Kind::Close});
    }

    std::mt19937 random_;
};

// A fresh Formula each time, so no store or spare handles carry over from an earlier parse.
std::u16string FlattenOf(std::u16string_view text) {
    Formula formula;
    formula.Parse(text);
    return formula.Flatten();
}

// Strips only the characters a layout adds, so the result matches the flat text only when the
// tokens hold none of them.
std::u16string WithoutLayoutBlanks(std::u16string text) {
    std::erase_if(text, [](char16_t c) { return c == u'\r' || c == u'\n' || c == u'\t'; });
    return text;
}

// Every layout keeps every token's text, in order (and, when the tokens hold no line breaks or
// tabs, nothing else), and the flat text is a fixed point: the editor may write it back and read
// it again any number of times.
void ExpectWritersKeepText(std::u16string_view text) {
    Formula formula;
    formula.Parse(text);
    // Parsing the flat text again and flattening it must give the same text; otherwise text
    // written to a cell would drift on each round.
    const std::u16string flat = formula.Flatten();
    ASSERT_EQ(Printable(FlattenOf(flat)), Printable(flat)) << "from " << Printable(text);

    bool blanksInTokens = false;
    for (const auto& token : formula.Tokens()) {
        blanksInTokens =
            blanksInTokens || token->text.find_first_of(u"\r\n\t") != std::u16string::npos;
    }
    for (const bool newLine : {false, true}) {
        for (const bool commaLine : {false, true}) {
            const std::u16string layout = formula.Layout(newLine, commaLine);
            size_t at = 0;
            const TokenList& tokens = formula.Tokens();
            for (size_t i = 0; i < tokens.size(); ++i) {
                // The argument token that the tokenizer made of an array row's ";".
                const bool rowSeparator =
                    tokens[i]->type == TokenType::Argument && i + 1 < tokens.size() &&
                    tokens[i + 1]->type == TokenType::ArrayRow && tokens[i + 1]->IsStart();
                const std::u16string_view written =
                    rowSeparator ? std::u16string_view(u";") : std::u16string_view(tokens[i]->text);
                // The search resumes after the last match, so the token texts must appear in
                // order, without overlap.
                at = layout.find(written, at);
                ASSERT_NE(at, std::u16string::npos)
                    << Printable(written) << " lost from " << Printable(layout);
                at += written.size();
            }
            if (!blanksInTokens) {
                ASSERT_EQ(Printable(WithoutLayoutBlanks(layout)), Printable(flat))
                    << "from " << Printable(text);
            }
        }
    }
}

// A fixed seed keeps failures reproducible.
constexpr std::uint32_t kSeed = 20240611;
constexpr int kFormulas = 3000;

TEST(FormulaPropertyTest, WellFormedFormulasComeBackUnchanged) {
    FormulaGenerator generator(kSeed);
    for (int i = 0; i < kFormulas; ++i) {
        const auto pieces = generator.Make();
        const std::u16string canonical = FormulaGenerator::Canonical(pieces);
        // The canonical text must survive a round trip. The decorated text must lose every
        // optional blank, leaving only the intersection spaces.
        ASSERT_EQ(Printable(FlattenOf(canonical)), Printable(canonical));
        const std::u16string decorated = generator.Decorated(pieces);
        ASSERT_EQ(Printable(FlattenOf(decorated)), Printable(canonical))
            << "from " << Printable(decorated);
        const std::u16string broken = generator.WithLineBreaks(pieces);
        ASSERT_EQ(Printable(FlattenOf(broken)), Printable(broken));
    }
}

TEST(FormulaPropertyTest, WritersKeepEveryTokenText) {
    FormulaGenerator generator(kSeed + 1);
    for (int i = 0; i < kFormulas; ++i) {
        const auto pieces = generator.Make();
        ExpectWritersKeepText(generator.Decorated(pieces));
        ExpectWritersKeepText(generator.WithLineBreaks(pieces));
        ExpectWritersKeepText(generator.Mutated(FormulaGenerator::Canonical(pieces)));
        // An ASSERT inside a helper returns only from the helper, so the loop checks for a fatal
        // failure here to stop at the first bad formula.
        if (HasFatalFailure()) {
            return;
        }
    }
}

// Text made of the characters that steer the tokenizer, in any order: mostly after an "=", with
// blanks around it now and then.
std::u16string Garbage(std::mt19937& random) {
    // Characters listed more than once, such as the parentheses, separators and spaces, are drawn
    // more often.
    static constexpr std::u16string_view kCharacters =
        u"=()();;,,{}\"'!:+-*/^&%<>#[].0123456789EAaBbFz    \t";
    const auto below = [&random](size_t n) { return static_cast<size_t>(random() % n); };
    // About one text in eight starts with a space, and about one in ten lacks "=", which gives no
    // tokens and an empty flat text.
    std::u16string text = below(8) == 0 ? u" " : u"";
    if (below(10) != 0) {
        text += u'=';
    }
    const size_t length = 1 + below(24);
    for (size_t i = 0; i < length; ++i) {
        text += kCharacters[below(kCharacters.size())];
    }
    return text;
}

TEST(FormulaPropertyTest, AnyTextSettlesAfterOneRound) {
    std::mt19937 random(kSeed + 2);
    // 9000 texts, three times kFormulas.
    for (int i = 0; i < 3 * kFormulas; ++i) {
        ExpectWritersKeepText(Garbage(random));
        if (HasFatalFailure()) {
            return;
        }
    }
}

}  // namespace
}  // namespace ExcelFormula
