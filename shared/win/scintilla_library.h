// The Scintilla library, "SciLexer.dll", loaded once per process from the folder of the module
// that uses it (never through the search path) and freed when that module unloads.
#pragma once

#include <windows.h>

#include <string>

namespace gridmate::win {

class ScintillaLibrary {
  public:
    // Loads SciLexer.dll from the folder of the given module (Gridmate.dll, Cellpeek.dll, or a
    // test program) by its full path. Only the first call tries: a failed load is remembered,
    // and the editor controls then have no editor. Returns whether the library is loaded.
    static bool Load(HMODULE module);
    // Loads the library at this full path; the same once-only rule.
    static bool LoadPath(const std::wstring& path);
    static bool IsLoaded();
    // Whether a load was tried (and failed, when not loaded).
    static bool WasTried();
    // Frees the library (at module unload). Windows of class "Scintilla" must be gone.
    static void Free();

    // Editor windows alive in the process; the module must not unload while there are any.
    static int EditorCount();
    static void EditorCreated();
    static void EditorDestroyed();

    // DllCanUnloadNow of a module that uses the library: S_FALSE while an editor window exists,
    // else the module's own answer; when that is S_OK, COM unloads the module next, so the
    // library is freed first.
    static HRESULT CanUnloadNow(HRESULT (*moduleCanUnloadNow)());

    // The full path of SciLexer.dll beside the module; empty when the module's path is unknown.
    static std::wstring PathBeside(HMODULE module);
};

}  // namespace gridmate::win
