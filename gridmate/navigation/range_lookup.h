// The few range texts and lookups the navigation history needs, each over the automation
// interface. A failing Excel call gives the empty result; nothing raises.
#pragma once

#include <string>
#include <string_view>

#include "gridmate/core/dispatch_object.h"

namespace gridmate::navigation {

// Absolute A1 address of the range; a cell inside a merged area gives the whole area.
std::u16string AddressText(const DispatchRef& range);
// Name of the range's worksheet.
std::u16string SheetNameOf(const DispatchRef& range);
// Range.Text when Excel gives a string.
std::u16string DisplayedText(const DispatchRef& range);
// Name of the application's active sheet.
std::u16string ActiveSheetName(const DispatchRef& application);
// The range at the address on the named worksheet of the active workbook; without a worksheet
// of that name the address is taken on the active sheet. Comma-separated areas are united.
DispatchRef FindRange(const DispatchRef& application, std::u16string_view address,
                      std::u16string_view sheetName);

}  // namespace gridmate::navigation
