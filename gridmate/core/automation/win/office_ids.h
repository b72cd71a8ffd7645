// Identifiers of Excel and Office interfaces that the add-in only holds or asks for, so they are
// not declared in our type library.
#pragma once

#include <windows.h>

namespace gridmate {

// Excel's _Application: OnConnection checks the host with it.
inline constexpr IID kIidExcelApplication = {
    0x000208D5, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// Excel's application events (the source interface the event sink connects to).
inline constexpr IID kIidExcelAppEvents = {
    0x00024413, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// Office's COMAddIn: the add-in instance handed to OnConnection, held only.
inline constexpr IID kIidComAddIn = {
    0x000C033A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

}  // namespace gridmate
