// The workbooks the visible host opens: a built-in sample that exercises what the add-in reads
// (numbers, dates, texts, formulas with their values, comments, merged cells, hyperlinks and a
// long sheet), and sheets read from CSV files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "xlsim/excel_sim.h"

namespace xlsim {

// Rows of the sample's long sheet "Long".
inline constexpr std::int32_t kSampleLongRows = 100000;

// Adds the sample's sheets to a workbook: "Summary", "Dates", "Texts", "Long".
void FillSampleWorkbook(Workbook& book);

// Reads CSV text (UTF-8, a leading byte-order mark skipped) into a sheet from A1: fields split at
// commas, double quotes around a field keep commas, line breaks and doubled quotes; each field is
// read as Excel reads a typed text (numbers, TRUE/FALSE, percentages), an empty field leaves its
// cell empty. Returns an empty text, or what is wrong with the input (the cells read up to there
// stay).
std::u16string ReadCsv(Sheet& sheet, std::string_view text);

// A sheet name made from a file name: the folder and extension dropped, the characters Excel
// refuses in a sheet name (: \ / ? * [ ]) replaced by "_", at most 31 characters; "Sheet1" when
// nothing is left.
std::u16string SheetNameOfFile(std::u16string_view path);

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
std::u16string Utf8ToU16(std::string_view text);

}  // namespace xlsim
