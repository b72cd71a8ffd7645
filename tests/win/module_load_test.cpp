// The shipped modules load under Windows and export the in-process server entry points.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

namespace {

struct LibraryCloser {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using UniqueLibrary = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryCloser>;

class ModuleLoad : public testing::TestWithParam<const wchar_t*> {};

TEST_P(ModuleLoad, LoadsAndExportsServerEntryPoints) {
    UniqueLibrary module(LoadLibraryW(GetParam()));
    ASSERT_NE(module, nullptr) << "error " << GetLastError();
    for (const char* name : {"DllGetClassObject", "DllCanUnloadNow"}) {
        EXPECT_NE(GetProcAddress(module.get(), name), nullptr) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ModuleLoad, testing::Values(L"Gridmate.dll", L"Cellpeek.dll"));

}  // namespace
