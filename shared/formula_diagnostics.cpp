/*
 * Checks a formula's text for parentheses and braces that don't match, strings and names that are
 * never closed, unknown functions, and calls whose arguments don't fit any signature in the
 * function table. Checker makes one pass over the scanner's lexemes, skipping blanks, and keeps a
 * stack of open parentheses and braces. A parenthesis that directly follows a Function lexeme
 * opens a call frame, which records each argument's delimiters and whether anything appeared in
 * it. When the call closes, CloseCall checks the frame against the parsed signatures. Frames still
 * open at the end are reported, and all findings are sorted stably by start before DiagnosticAt
 * picks the one under a caret.
 */
#include "shared/formula_diagnostics.h"

#include <algorithm>
#include <optional>

#include "shared/formula_scanner.h"
#include "shared/function_table.h"

namespace gridmate {

namespace {

// The most arguments Excel passes to a function.
constexpr std::size_t kMaxArguments = 255;

// One parameter name, viewed in the function table's signature text; optional when it came from a
// bracketed group.
struct Parameter {
    std::string_view name;
    bool optional = false;
};

// The argument list of a signature such as "SUMIFS(sum_range,criteria_range1,criteria1,
// [criteria_range2,criteria2],...)": a bracketed group is optional, and an ellipsis repeats the
// group before it.
struct Signature {
    std::string_view function;
    std::vector<Parameter> parameters;
    bool repeats = false;
    std::size_t repeatUnit = 1;  // parameters in the repeated group

    // With an ellipsis the cap is kMaxArguments whatever the listed count; otherwise it is exactly
    // the listed parameters.
    std::size_t MaxArguments() const { return repeats ? kMaxArguments : parameters.size(); }

    // Past the listed parameters, a repeating signature cycles through its last repeatUnit
    // parameters. For five parameters with unit 2, tail is 3, so index 5 maps to 3 + (5 - 3) % 2 =
    // 3 and index 6 maps to 4.
    std::optional<Parameter> ParameterAt(std::size_t index) const {
        if (index < parameters.size()) {
            return parameters[index];
        }
        if (!repeats || parameters.empty()) {
            return std::nullopt;
        }
        // The min keeps a unit larger than the list from making tail wrap below zero.
        const std::size_t unit = std::min(repeatUnit, parameters.size());
        const std::size_t tail = parameters.size() - unit;
        return parameters[tail + (index - tail) % unit];
    }

    // The number of leading arguments up to and including the last required one.
    std::size_t RequiredCount() const {
        std::size_t count = 0;
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            if (!parameters[i].optional) {
                count = i + 1;
            }
        }
        return count;
    }
};

// Splits on commas and drops empty pieces, so "a,,b" or a trailing comma adds only a and b. The
// loop runs while i <= size, and npos is clamped to size, so the piece after the last comma is
// still read.
void AddNames(std::string_view list, bool optional, std::vector<Parameter>& parameters) {
    std::size_t i = 0;
    while (i <= list.size()) {
        const std::size_t comma = std::min(list.find(',', i), list.size());
        if (comma > i) {
            parameters.push_back({list.substr(i, comma - i), optional});
        }
        i = comma + 1;
    }
}

// Text without a "(" before a ")" yields a signature with no parameters and no repetition, which
// then accepts only an empty call.
Signature ParseSignature(const WorksheetFunction& function) {
    Signature signature{function.name, {}, false, 1};
    const std::string_view text = function.signature;
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        return signature;
    }
    const std::string_view list = text.substr(open + 1, close - open - 1);
    std::size_t i = 0;
    while (i < list.size()) {
        if (list[i] == ',') {
            ++i;
        } else if (list[i] == '[') {
            // A "[" with no "]" takes the rest of the list as its group.
            const std::size_t end = std::min(list.find(']', i), list.size());
            const std::size_t before = signature.parameters.size();
            AddNames(list.substr(i + 1, end - i - 1), true, signature.parameters);
            // The ellipsis that follows repeats the whole latest group, at least one name, so
            // "[criteria_range2,criteria2],..." repeats two names.
            signature.repeatUnit = std::max<std::size_t>(1, signature.parameters.size() - before);
            i = end + 1;
        } else {
            const std::size_t end = std::min(list.find(',', i), list.size());
            const std::string_view item = list.substr(i, end - i);
            // The ellipsis only sets repetition and is never counted as a parameter.
            if (item == "...") {
                signature.repeats = true;
            } else {
                signature.parameters.push_back({item, false});
                // A plain parameter resets the unit, so an ellipsis right after it repeats just
                // that one.
                signature.repeatUnit = 1;
            }
            // This leaves i on the comma, which the first branch skips.
            i = end;
        }
    }
    return signature;
}

// The name is uppercased before it is compared. Every matching table row gives its own signature,
// and an empty result means the function is unknown.
std::vector<Signature> SignaturesOf(std::string_view name) {
    std::string upper(name);
    AsciiUpper(upper);
    std::vector<Signature> signatures;
    for (const WorksheetFunction& function : WorksheetFunctions()) {
        if (function.name == upper) {
            signatures.push_back(ParseSignature(function));
        }
    }
    return signatures;
}

// Stays empty until a non-blank lexeme other than a comma or closer appears inside it.
struct Argument {
    std::size_t delimiterBefore = 0;  // position of the "(" or "," before it
    std::size_t delimiterAfter = 0;   // position of the "," or ")" after it
    bool empty = true;
};

// One per open parenthesis or brace; only call frames collect arguments.
struct Frame {
    LexemeKind opener = LexemeKind::Open;
    std::size_t openAt = 0;
    bool call = false;
    std::string_view function;  // as written
    std::vector<Argument> arguments;
};

// The complaints about one closed call against one signature of its function.
std::vector<FormulaDiagnostic> CheckCall(const Frame& frame, const Signature& signature,
                                         std::size_t closeAt) {
    std::vector<FormulaDiagnostic> found;
    const std::string name = std::string(signature.function);
    std::size_t count = frame.arguments.size();
    if (count == 1 && frame.arguments[0].empty) {
        count = 0;  // NOW() has no argument, not one empty one
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Argument& argument = frame.arguments[i];
        const std::optional<Parameter> parameter = signature.ParameterAt(i);
        // Only an empty argument in a required position is reported; extra arguments have no
        // parameter and are left to the count check below.
        if (argument.empty && parameter && !parameter->optional) {
            found.push_back({DiagnosticKind::MissingArgument, argument.delimiterBefore,
                             argument.delimiterAfter + 1 - argument.delimiterBefore,
                             name + " needs a value for " + std::string(parameter->name) + "."});
        }
    }
    const std::size_t required = signature.RequiredCount();
    // This is reported only when no empty argument was found, and it names the first required
    // parameter not given. For one argument where two are required, the span is just the ")"; with
    // no arguments it runs from "(" to ")".
    if (count < required && found.empty()) {
        const std::string missing(signature.parameters[count].name);
        const std::size_t start = count == 0 ? frame.openAt : closeAt;
        found.push_back({DiagnosticKind::MissingArgument, start, closeAt + 1 - start,
                         name + " needs a value for " + missing + "."});
    }
    const std::size_t max = signature.MaxArguments();
    if (count > max) {
        // The span starts at the comma before the first argument past the limit and ends just
        // before the ")".
        const std::size_t start = frame.arguments[max].delimiterBefore;
        found.push_back({DiagnosticKind::TooManyArguments, start, closeAt - start,
                         name + " takes at most " + std::to_string(max) +
                             (max == 1 ? " argument." : " arguments.")});
    }
    return found;
}

class Checker {
  public:
    explicit Checker(std::string_view text) : text_(text) {}

    std::vector<FormulaDiagnostic> Run() {
        const std::vector<Lexeme> lexemes = ScanFormula(text_);
        // This points into lexemes, which outlives the loop.
        const Lexeme* previous = nullptr;  // the last lexeme that is not blank
        for (const Lexeme& lexeme : lexemes) {
            if (lexeme.kind == LexemeKind::Blank) {
                continue;
            }
            Visit(lexeme, previous);
            previous = &lexeme;
        }
        for (const Frame& frame : stack_) {
            found_.push_back({DiagnosticKind::UnmatchedOpening, frame.openAt, 1,
                              frame.opener == LexemeKind::Open ? "This parenthesis is never closed."
                                                               : "This brace is never closed."});
        }
        std::stable_sort(found_.begin(), found_.end(),
                         [](const FormulaDiagnostic& a, const FormulaDiagnostic& b) {
                             return a.start < b.start;
                         });
        return std::move(found_);
    }

  private:
    // Marks only the innermost frame. An argument holding a nested parenthesis is already marked
    // when its opener is visited.
    void MarkArgumentUsed() {
        if (!stack_.empty() && stack_.back().call) {
            stack_.back().arguments.back().empty = false;
        }
    }

    void Visit(const Lexeme& lexeme, const Lexeme* previous) {
        const std::string_view word = text_.substr(lexeme.start, lexeme.length);
        switch (lexeme.kind) {
            case LexemeKind::Open:
            case LexemeKind::ArrayOpen: {
                MarkArgumentUsed();
                Frame frame{lexeme.kind, lexeme.start, false, {}, {}};
                // Blanks are never stored in previous, so "SUM (" still counts as a call. The
                // first argument starts empty, with both delimiters at the "(".
                if (lexeme.kind == LexemeKind::Open && previous != nullptr &&
                    previous->kind == LexemeKind::Function) {
                    frame.call = true;
                    frame.function = text_.substr(previous->start, previous->length);
                    frame.arguments.push_back({lexeme.start, lexeme.start, true});
                }
                stack_.push_back(std::move(frame));
                break;
            }
            case LexemeKind::Close:
            case LexemeKind::ArrayClose: {
                const LexemeKind opener =
                    lexeme.kind == LexemeKind::Close ? LexemeKind::Open : LexemeKind::ArrayOpen;
                // A closer that doesn't match is reported and otherwise ignored, so the open frame
                // stays on the stack. In "(1}" the brace is reported here, and the parenthesis is
                // reported as never closed at the end.
                if (stack_.empty() || stack_.back().opener != opener) {
                    const bool paren = lexeme.kind == LexemeKind::Close;
                    std::string message = stack_.empty()
                                              ? (paren ? "This parenthesis closes nothing."
                                                       : "This brace closes nothing.")
                                              : (paren ? "This parenthesis does not close the "
                                                         "brace before it."
                                                       : "This brace does not close the "
                                                         "parenthesis before it.");
                    found_.push_back(
                        {DiagnosticKind::UnmatchedClosing, lexeme.start, 1, std::move(message)});
                    break;
                }
                Frame frame = std::move(stack_.back());
                stack_.pop_back();
                if (frame.call) {
                    // The last argument ends at the ")". A call with no commas has one argument,
                    // which CheckCall treats as none when it is empty.
                    frame.arguments.back().delimiterAfter = lexeme.start;
                    CloseCall(frame, lexeme.start);
                }
                break;
            }
            case LexemeKind::Comma:
                // Commas directly inside a brace or a plain parenthesis don't split any argument.
                if (!stack_.empty() && stack_.back().call) {
                    Frame& frame = stack_.back();
                    frame.arguments.back().delimiterAfter = lexeme.start;
                    frame.arguments.push_back({lexeme.start, lexeme.start, true});
                }
                break;
            case LexemeKind::Function:
                MarkArgumentUsed();
                // A call to an unknown function still gets a frame; at its close CloseCall finds
                // no signatures and adds nothing.
                if (SignaturesOf(word).empty()) {
                    found_.push_back({DiagnosticKind::UnknownFunction, lexeme.start, lexeme.length,
                                      std::string(word) + " is not a known worksheet function."});
                }
                break;
            default:
                MarkArgumentUsed();
                break;
        }
        // An unclosed lexeme of any kind is reported after the handling for its kind.
        if (!lexeme.closed) {
            if (lexeme.kind == LexemeKind::String) {
                found_.push_back({DiagnosticKind::UnterminatedString, lexeme.start, lexeme.length,
                                  "The text has no closing double quote."});
            } else {
                // The apostrophe is blamed when it comes before any "[", and the bracket
                // otherwise.
                const bool quote =
                    word.find('\'') != std::string_view::npos &&
                    (word.find('[') == std::string_view::npos || word.find('\'') < word.find('['));
                found_.push_back({DiagnosticKind::UnterminatedName, lexeme.start, lexeme.length,
                                  quote ? "The sheet name has no closing apostrophe."
                                        : "The bracket is never closed."});
            }
        }
    }

    void CloseCall(const Frame& frame, std::size_t closeAt) {
        const std::vector<Signature> signatures = SignaturesOf(frame.function);
        std::vector<FormulaDiagnostic> first;
        // If any signature accepts the call, nothing is reported. Otherwise only the first
        // signature's complaints are kept, so a function with several forms produces one set of
        // complaints.
        for (std::size_t i = 0; i < signatures.size(); ++i) {
            std::vector<FormulaDiagnostic> complaints = CheckCall(frame, signatures[i], closeAt);
            if (complaints.empty()) {
                return;  // one form of the function takes the call as it is
            }
            if (i == 0) {
                first = std::move(complaints);
            }
        }
        found_.insert(found_.end(), first.begin(), first.end());
    }

    std::string_view text_;
    std::vector<Frame> stack_;
    std::vector<FormulaDiagnostic> found_;
};

}  // namespace

std::vector<FormulaDiagnostic> DiagnoseFormula(std::string_view text) {
    return Checker(text).Run();
}

// The first pass looks for a diagnostic that covers the position. The second lets a caret sitting
// just past a diagnostic's End() still find it, unless its length is zero. Within each pass, the
// first match in the vector's order wins.
const FormulaDiagnostic* DiagnosticAt(const std::vector<FormulaDiagnostic>& diagnostics,
                                      std::size_t position) {
    for (const FormulaDiagnostic& diagnostic : diagnostics) {
        if (diagnostic.start <= position && position < diagnostic.End()) {
            return &diagnostic;
        }
    }
    for (const FormulaDiagnostic& diagnostic : diagnostics) {
        if (diagnostic.End() == position && diagnostic.length != 0) {
            return &diagnostic;
        }
    }
    return nullptr;
}

}  // namespace gridmate
