// Loads SciLexer.dll from the test's own folder, as the add-in does from its module folder, and
// checks that the editing component answers: a "Scintilla" window round-trips a UTF-8 text.
#include <windows.h>

#include <Scintilla.h>
#include <gtest/gtest.h>

#include <string>

#include "gridmate/core/automation/win/unique_handle.h"

namespace {

using gridmate::win::UniqueLibrary;
using gridmate::win::UniqueWindow;

std::wstring ModuleFolder() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

TEST(ScintillaSmoke, RoundTripsUtf8TextThroughAScintillaWindow) {
    UniqueLibrary library(LoadLibraryW((ModuleFolder() + L"SciLexer.dll").c_str()));
    ASSERT_TRUE(library) << "SciLexer.dll not found beside the test, error " << GetLastError();

    UniqueWindow window(CreateWindowExW(0, L"Scintilla", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    ASSERT_TRUE(window) << "no \"Scintilla\" window class, error " << GetLastError();

    SendMessageW(window.Get(), SCI_SETCODEPAGE, SC_CP_UTF8, 0);
    // "=SUMME(Größe;\"€\")" with a character outside the Basic Multilingual Plane.
    const std::string text =
        "=SUMME(Gr\xC3\xB6\xC3\x9F"
        "e;\"\xE2\x82\xAC\xF0\x9F\x98\x80\")";
    SendMessageW(window.Get(), SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));

    const auto length = SendMessageW(window.Get(), SCI_GETLENGTH, 0, 0);
    EXPECT_EQ(length, static_cast<LRESULT>(text.size()));

    std::string back(static_cast<size_t>(length) + 1, '\0');
    const auto copied =
        SendMessageW(window.Get(), SCI_GETTEXT, back.size(), reinterpret_cast<LPARAM>(back.data()));
    back.resize(static_cast<size_t>(copied));
    EXPECT_EQ(back, text);
}

}  // namespace
