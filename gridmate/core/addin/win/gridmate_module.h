// CGridmateModule: the in-process server as a whole (its handle, lock count and class objects).
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

namespace gridmate {

class CGridmateModule {
  public:
    // The module holding this code: Gridmate.dll once linked into it.
    static HMODULE Handle();
    // The module's full path; empty when it cannot be read.
    static std::wstring Path();

    // Live objects and LockServer locks. DllCanUnloadNow answers S_OK only at zero, and only
    // while no tool window of the module is open.
    static void Lock();
    static void Unlock();
    static long LockCount();

    // DllGetClassObject: only CConnect can be created from outside; the sink classes are
    // registered but made by the add-in itself.
    static HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object);
    static HRESULT CanUnloadNow();

  private:
    static std::atomic<long> locks_;
};

// Holds one module lock for as long as it lives; a member of every COM object of ours.
class ModuleLockHolder {
  public:
    ModuleLockHolder() { CGridmateModule::Lock(); }
    ~ModuleLockHolder() { CGridmateModule::Unlock(); }
    ModuleLockHolder(const ModuleLockHolder&) = delete;
    ModuleLockHolder& operator=(const ModuleLockHolder&) = delete;
};

}  // namespace gridmate
