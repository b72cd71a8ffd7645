/*
 * Keeps the module-wide count of live objects and server locks, serves the only class object that
 * can be made from outside, and decides whether the module may unload. ModuleLockHolder members
 * move the count through Lock and Unlock, and CanUnloadNow weighs that count together with the
 * open tool dialogs.
 */
#include "gridmate/core/addin/win/gridmate_module.h"

#include <vector>

#include "gridmate/core/addin/win/class_factory.h"
#include "gridmate/core/addin/win/connect.h"
#include "gridmate/core/automation/win/this_module.h"
#include "gridmate/core/tracking/tool_dialog.h"
#include "gridmate/resources/gridmate_idl.h"

namespace gridmate {

std::atomic<long> CGridmateModule::locks_{0};

HMODULE CGridmateModule::Handle() {
    return win::ThisModule();
}

std::wstring CGridmateModule::Path() {
    return win::ModulePath(Handle());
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
        // Made on the first request for CLSID_Connect and kept for the module's life; the
        // requested interface comes from its QueryInterface.
        static CClassFactory connectFactory(&CConnect::CreateInstance);
        return connectFactory.QueryInterface(iid, object);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CGridmateModule::CanUnloadNow() {
    // An open tool window runs code of the module until it is closed, connected or not.
    return LockCount() == 0 && OpenToolDialogs().Size() == 0 ? S_OK : S_FALSE;
}

}  // namespace gridmate
