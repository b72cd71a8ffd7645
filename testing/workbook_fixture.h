// The simulated Excel most tests start from: one workbook, Book1.xlsx, with two worksheets, Sheet1
// (the active one) and Sheet2, both empty. Derive a test fixture from it (beside ::testing::Test)
// or a plain struct, and add cells and links from there:
//
//   class MyTest : public ::testing::Test, public TwoSheetWorkbook {};
//   TEST_F(MyTest, ...) { sheet1.SetValue(u"A1", Variant(1.0)); ... excel.Application() ... }
#pragma once

#include "xlsim/excel_sim.h"

namespace gridmate {

struct TwoSheetWorkbook {
    xlsim::ExcelSim excel;
    xlsim::Workbook& book = excel.AddWorkbook(u"Book1.xlsx");
    xlsim::Sheet& sheet1 = book.AddSheet(u"Sheet1");
    xlsim::Sheet& sheet2 = book.AddSheet(u"Sheet2");
};

}  // namespace gridmate
