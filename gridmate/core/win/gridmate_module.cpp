/*
 * Holds the COM module's process-wide pieces: the image handle and the file path of the loaded
 * module, a lock count that CanUnloadNow reports, and the one class factory it hands out, for
 * CLSID_Connect.
 */
#include "gridmate/core/win/gridmate_module.h"

#include <vector>

#include "gridmate/core/win/class_factory.h"
#include "gridmate/core/win/connect.h"
#include "gridmate/resources/gridmate_idl.h"

// The linker's symbol for the image base of the module being linked.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace gridmate {

// Counts outstanding locks; CanUnloadNow gives S_OK only when it reads 0.
std::atomic<long> CGridmateModule::locks_{0};

HMODULE CGridmateModule::Handle() {
    return reinterpret_cast<HMODULE>(&__ImageBase);
}

// GetModuleFileNameW fills the whole buffer when the path is cut off, so only a length below the
// size proves the path is complete. The buffer doubles from MAX_PATH and gives up with an empty
// string once it reaches 32768.
std::wstring CGridmateModule::Path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD length =
            GetModuleFileNameW(Handle(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            return std::wstring(buffer.data(), length);
        }
        if (buffer.size() >= 32768) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

void CGridmateModule::Lock() {
    locks_.fetch_add(1, std::memory_order_relaxed);
}

void CGridmateModule::Unlock() {
    locks_.fetch_sub(1, std::memory_order_acq_rel);
}

long CGridmateModule::LockCount() {
    return locks_.load(std::memory_order_acquire);
}

HRESULT CGridmateModule::GetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if (IsEqualCLSID(clsid, CLSID_Connect)) {
        // Made on the first request for this CLSID, then shared by every later call for the life
        // of the process.
        static CClassFactory connectFactory(&CConnect::CreateInstance);
        return connectFactory.QueryInterface(iid, object);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CGridmateModule::CanUnloadNow() {
    return LockCount() == 0 ? S_OK : S_FALSE;
}

}  // namespace gridmate
