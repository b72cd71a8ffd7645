/*
 * Keeps one process-wide record of the Scintilla library: its module handle, whether a load was
 * tried, and how many editor windows are alive. Load finds SciLexer.dll beside a module, and
 * LoadPath loads it at most once until Free resets both the handle and the tried flag. Editor
 * windows raise and lower the count. CanUnloadNow refuses while the count is above zero and frees
 * the library only when the module itself agrees to unload.
 */
#include "shared/win/scintilla_library.h"

#include "gridmate/core/automation/win/unique_handle.h"

namespace gridmate::win {

namespace {

struct State {
    UniqueLibrary library;
    bool tried = false;
    int editors = 0;
};

// Touched only on the host's user-interface thread and at module load and unload.
State& TheState() {
    // A function-local static is built on first use, so its order against other statics at load
    // time does not matter.
    static State state;
    return state;
}

}  // namespace

std::wstring ScintillaLibrary::PathBeside(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    // When the name is cut short, GetModuleFileNameW returns the buffer size, so the buffer is
    // retried at double size: 260, then 520, then 1040 characters.
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);  // a long path was cut short
    }
    // Either separator is accepted, and the trailing slash is kept so the file name can be
    // appended directly.
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return {};
    }
    return path.substr(0, slash + 1) + L"SciLexer.dll";
}

bool ScintillaLibrary::Load(HMODULE module) {
    return LoadPath(PathBeside(module));
}

bool ScintillaLibrary::LoadPath(const std::wstring& path) {
    State& state = TheState();
    // Repeat calls return the first outcome, even when given another path.
    if (state.tried) {
        return static_cast<bool>(state.library);
    }
    state.tried = true;
    if (!path.empty()) {
        // A full path, and its own folder first for what the library itself loads.
        state.library.Reset(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    }
    return static_cast<bool>(state.library);
}

bool ScintillaLibrary::IsLoaded() {
    return static_cast<bool>(TheState().library);
}

bool ScintillaLibrary::WasTried() {
    return TheState().tried;
}

int ScintillaLibrary::EditorCount() {
    return TheState().editors;
}

void ScintillaLibrary::EditorCreated() {
    ++TheState().editors;
}

void ScintillaLibrary::EditorDestroyed() {
    // The count never drops below zero, so an extra Destroy or Forget cannot make it negative.
    if (TheState().editors > 0) {
        --TheState().editors;
    }
}

HRESULT ScintillaLibrary::CanUnloadNow(HRESULT (*moduleCanUnloadNow)()) {
    if (EditorCount() != 0) {
        return S_FALSE;
    }
    // The module's own check runs only when no editor is alive.
    const HRESULT hr = moduleCanUnloadNow();
    if (hr == S_OK) {
        Free();
    }
    return hr;
}

void ScintillaLibrary::Free() {
    State& state = TheState();
    state.library.Reset();
    // Clearing tried lets a module that is loaded again retry the load.
    state.tried = false;
}

}  // namespace gridmate::win
