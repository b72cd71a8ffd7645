// The two-sheet workbook linked to the process-wide engine and worksheet access, with helpers to
// build searches by criterion id and to read what a search found. Shared by the search and
// selection tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gridmate/core/automation/excel_dispids.h"
#include "gridmate/search/range_finder.h"
#include "gridmate/search/selection_engine.h"
#include "gridmate/selection/criteria_table.h"
#include "gridmate/worksheet/worksheet_access.h"
#include "testing/workbook_fixture.h"
#include "xlsim/excel_sim.h"

namespace gridmate {

class FinderFixture : public ::testing::Test, public TwoSheetWorkbook {
  public:
    FinderFixture() {
        SelectionEngine().SetExcelApplication(excel.Application());
        WorksheetAccess::Instance().Link(excel.Application());
    }
    ~FinderFixture() override {
        SelectionEngine().SetExcelApplication(DispatchRef());
        WorksheetAccess::Instance().Unlink();
    }

    static CCriterionInfo Criterion(int id) {
        static const CriteriaTable table;
        for (int i = 0; i < table.Count(); ++i) {
            if (table.Row(i).id == id) {
                return table.Row(i);
            }
        }
        ADD_FAILURE() << "no criterion " << id;
        return {};
    }

    // A search within the given address of Sheet1 (the whole sheet when address is empty).
    static CSearchParams Search(int id, std::u16string text1 = u"", std::u16string address = u"",
                                LookIn lookIn = LookInText) {
        CSearchParams p;
        p.criterion = Criterion(id);
        p.text1 = std::move(text1);
        p.lookIn = lookIn;
        p.sheetName = u"Sheet1";
        p.rangeAddress = std::move(address);
        p.within = p.rangeAddress.empty() ? WithinSheet : WithinSelection;
        return p;
    }

    static std::u16string Address(const DispatchRef& range) {
        const InvokeResult r = range.Get(excel::range::kAddress, {Variant(false), Variant(false)});
        return r.value.IsString() ? r.value.AsString() : u"?";
    }

    static std::u16string SheetName(const RangeDataPtr& match) {
        return match->worksheet.Get(excel::worksheet::kName).value.AsString();
    }

    // The addresses of every match, joined by spaces.
    static std::u16string Join(const std::vector<RangeDataPtr>& matches) {
        std::u16string out;
        for (const RangeDataPtr& m : matches) {
            out += (out.empty() ? u"" : u" ") + Address(m->range);
        }
        return out;
    }

    std::u16string Collect(const CSearchParams& params) {
        CRangeFinder finder(params);
        std::vector<RangeDataPtr> matches;
        finder.CollectMatches(matches);
        return Join(matches);
    }

    // Every FindNext result in one direction until the walk stops.
    std::u16string Walk(CRangeFinder& finder, bool forward, FindStatus* last = nullptr) {
        std::vector<RangeDataPtr> found;
        RangeDataPtr match;
        FindStatus status;
        while ((status = finder.FindNext(forward, match)) == FindFound) {
            found.push_back(match);
        }
        if (last) {
            *last = status;
        }
        return Join(found);
    }
};

}  // namespace gridmate
