// The module (DLL or program) that holds the calling code, and its path.
#pragma once

#include <windows.h>

#include <string>

namespace gridmate::win {

// The module this code is linked into: Gridmate.dll inside the add-in, the test program in a test.
HMODULE ThisModule();

// The full path of a module; empty when it cannot be read.
std::wstring ModulePath(HMODULE module);

}  // namespace gridmate::win
