#pragma once

#include <windows.h>

namespace gridmate {

// The calling thread's last error as an HRESULT; E_FAIL when a failed call left no error code,
// so that a failure is never reported as S_OK.
inline HRESULT HResultFromLastError() {
    DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

}  // namespace gridmate
