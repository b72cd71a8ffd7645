/*
 * Creates a COM object from a ProgID registered under HKEY_CURRENT_USER\Software\Classes, doing by
 * hand what COM activation would do with that view. It reads the ProgID's CLSID, then that CLSID's
 * InprocServer32 path, loads the module, takes its class factory from DllGetClassObject and asks
 * it for an IUnknown. Each step returns its own failure HRESULT at once. The loaded library moves
 * into module only when CreateInstance succeeds.
 */
#include "xlsim/win/user_classes.h"

#include <cwchar>
#include <utility>

namespace xlsim::host {

namespace {

// The default value of a key below HKEY_CURRENT_USER.
HRESULT ReadUserString(const std::wstring& key, std::wstring& value) {
    // The first call passes no buffer and only learns the value's size in bytes, terminator
    // included.
    DWORD size = 0;
    LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr,
                                  nullptr, &size);
    if (status != ERROR_SUCCESS) {
        return HRESULT_FROM_WIN32(status);
    }
    // Bytes to characters, plus one spare: a size of 10 bytes gives 6 characters.
    value.assign(size / sizeof(wchar_t) + 1, L'\0');
    // RegGetValueW takes the capacity in bytes, so the buffer's full size goes back in.
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    status = RegGetValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr,
                          value.data(), &size);
    // A value that grew between the two calls fails here with the second call's status.
    if (status != ERROR_SUCCESS) {
        return HRESULT_FROM_WIN32(status);
    }
    // Cuts the string at its first terminator, dropping the trailing zeros of the spare room.
    value.resize(wcsnlen(value.c_str(), value.size()));
    return S_OK;
}

}  // namespace

HRESULT CreateFromUserClasses(const std::wstring& progId, gridmate::win::ComPtr<IUnknown>& object,
                              gridmate::win::UniqueLibrary& module) {
    const std::wstring classes = L"Software\\Classes\\";
    std::wstring clsidText;
    std::wstring server;
    HRESULT hr = ReadUserString(classes + progId + L"\\CLSID", clsidText);
    if (FAILED(hr)) {
        return hr;
    }
    CLSID clsid{};
    hr = CLSIDFromString(clsidText.c_str(), &clsid);
    if (FAILED(hr)) {
        return hr;
    }
    // The server key is built from the CLSID text exactly as it was stored.
    hr = ReadUserString(classes + L"CLSID\\" + clsidText + L"\\InprocServer32", server);
    if (FAILED(hr)) {
        return hr;
    }
    gridmate::win::UniqueLibrary library(LoadLibraryW(server.c_str()));
    if (!library) {
        return HRESULT_FROM_WIN32(GetLastError());
    }
    using GetClassObjectFunction = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    // FARPROC goes through a generic function pointer type before becoming the typed
    // DllGetClassObject pointer.
    auto getClassObject = reinterpret_cast<GetClassObjectFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(library.Get(), "DllGetClassObject")));
    if (getClassObject == nullptr) {
        return CO_E_ERRORINDLL;
    }
    gridmate::win::ComPtr<IClassFactory> factory;
    hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory.Receive()));
    if (FAILED(hr)) {
        return hr;
    }
    // No outer object: the instance is not aggregated.
    hr = factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(object.Receive()));
    if (SUCCEEDED(hr)) {
        module = std::move(library);
    }
    return hr;
}

}  // namespace xlsim::host
