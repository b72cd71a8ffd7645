#pragma once

#include <span>
#include <string>
#include <string_view>

namespace gridmate {

// A worksheet function as the formula editor offers it: its name and its argument list, optional
// arguments in square brackets and a repeatable tail as an ellipsis.
struct WorksheetFunction {
    std::string_view name;
    std::string_view signature;
};

// Every worksheet function the editor knows, in alphabetical order. CALL and LOOKUP have a row for
// each of their two argument forms; "RAND()*" is a template row for a random number in a range.
std::span<const WorksheetFunction> WorksheetFunctions();

// The first row whose name equals the given one exactly (names compare case-sensitively), or null.
const WorksheetFunction* FindWorksheetFunction(std::string_view name);

// The keyword list of the formula lexer: every name of the table in lower case, each followed by a
// space.
std::string FunctionKeywordList();

}  // namespace gridmate
