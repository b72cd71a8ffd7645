// The shipped modules load under Windows and export the in-process server entry points.
#include <windows.h>

#include <gtest/gtest.h>

#include "gridmate/core/automation/win/unique_handle.h"

namespace {

using gridmate::win::UniqueLibrary;

class ModuleLoad : public testing::TestWithParam<const wchar_t*> {};

TEST_P(ModuleLoad, LoadsAndExportsServerEntryPoints) {
    UniqueLibrary module(LoadLibraryW(GetParam()));
    ASSERT_TRUE(module) << "error " << GetLastError();
    for (const char* name : {"DllGetClassObject", "DllCanUnloadNow"}) {
        EXPECT_NE(GetProcAddress(module.Get(), name), nullptr) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ModuleLoad, testing::Values(L"Gridmate.dll", L"Cellpeek.dll"));

}  // namespace
