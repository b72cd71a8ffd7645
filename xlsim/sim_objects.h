// The simulated automation objects (internal to xlsim).
#pragma once

#include <memory>
#include <vector>

#include "xlsim/excel_sim.h"

namespace xlsim {

DispatchRef MakeApplication(const std::shared_ptr<SimState>& state);
DispatchRef MakeWorkbook(const std::shared_ptr<SimState>& state,
                         const std::shared_ptr<Workbook>& book);
DispatchRef MakeSheet(const std::shared_ptr<SimState>& state, const std::shared_ptr<Sheet>& sheet);
DispatchRef MakeRange(const std::shared_ptr<SimState>& state, const std::shared_ptr<Sheet>& sheet,
                      std::vector<CellRect> areas);

// Resolves a reference text such as "Sheet2!A1:B2" against the active workbook and sheet.
struct ResolvedReference {
    std::shared_ptr<Sheet> sheet;
    std::vector<CellRect> areas;
};
std::optional<ResolvedReference> ResolveReference(const SimState& state, std::u16string_view text);

}  // namespace xlsim
