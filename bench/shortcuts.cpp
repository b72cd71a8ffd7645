// What the additional shortcuts add to the get-message hook, which runs for every message of
// Excel's thread: the portable hook chain (CWindowTracker::OnGetMessage) with and without the
// shortcuts feature, for a key that is no shortcut and for a message that is no key, and the
// table's Dispatch alone. The goal is under 50 ns added per message, with no allocation (the
// allocations per message are counted and reported).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "gridmate/core/settings/memory_settings_backend.h"
#include "gridmate/core/settings/settings_store.h"
#include "gridmate/core/tracking/window_tracker.h"
#include "gridmate/shortcuts/command_table.h"
#include "gridmate/shortcuts/shortcuts_feature.h"
#include "testing/window_tracking_fakes.h"
#include "xlsim/excel_sim.h"

// The program's own operator new counts allocations; GCC takes the pairs of new and delete it
// then inlines for mismatched ones.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<std::int64_t> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace gridmate;

constexpr WindowHandle kMain = 0x100;
constexpr WindowHandle kGrid = 0x102;
constexpr std::uint32_t kTimer = 0x0113;  // WM_TIMER: a message that is no key

// Twenty stored shortcuts, as a user who uses the feature has.
std::vector<std::uint8_t> StoredShortcuts() {
    std::map<std::int32_t, ShortcutKey> byId;
    for (std::int32_t i = 0; i < 20; ++i) {
        byId[100 + i] =
            MakeShortcutKey(static_cast<std::uint8_t>('A' + i), hotkey::kControl | hotkey::kShift);
    }
    return WriteShortcutRecords(byId);
}

// The hook chain as the connection puts it together, on fakes of the window system.
struct Chain {
    explicit Chain(bool withShortcuts) {
        CSettingsStore::Instance().SetBlob(kAdditionShortcutsKey, StoredShortcuts());
        windows.Add(kMain, u"XLMAIN");
        windows.Add(kGrid, u"EXCEL7", kMain);
        windows.foreground = kMain;
        windows.focus = kGrid;
        registry.SetOwner(&host);
        if (withShortcuts) {
            RegisterShortcuts(set, featureHost);
        }
    }
    ~Chain() { ReleaseCommandTable(); }

    testing::FakeWindowSystem windows;
    testing::FakeUiTimer timer;
    FeatureSet set;
    xlsim::ExcelSim excel;
    testing::FakeHost host{excel.Application()};
    ToolDialogRegistry dialogs;
    WindowRegistry registry{windows, set};
    testing::FakeFeatureHost featureHost{registry, {}};
    CUIUpdate uiUpdate{timer};
    CWindowTracker tracker{registry, uiUpdate, dialogs, windows, set};
};

void Run(benchmark::State& state, bool withShortcuts, std::uint32_t message) {
    ScopedSettingsBackend settings(std::make_shared<CMemorySettingsBackend>());
    Chain chain(withShortcuts);
    const HookMessage sent{kGrid, message, 'K', 0x00250001, std::nullopt};
    {
        HookMessage first = sent;  // the table is made on the first key message
        chain.tracker.OnGetMessage(first);
    }
    const std::int64_t before = g_allocations.load();
    for (auto _ : state) {
        HookMessage m = sent;
        benchmark::DoNotOptimize(chain.tracker.OnGetMessage(m));
        benchmark::DoNotOptimize(m);
    }
    state.counters["allocs/msg"] = static_cast<double>(g_allocations.load() - before) /
                                   static_cast<double>(state.iterations());
}

void BM_HookChainKeyWithoutShortcuts(benchmark::State& state) {
    Run(state, false, wm::kKeyDown);
}
void BM_HookChainKeyWithShortcuts(benchmark::State& state) {
    Run(state, true, wm::kKeyDown);
}
void BM_HookChainOtherWithoutShortcuts(benchmark::State& state) {
    Run(state, false, kTimer);
}
void BM_HookChainOtherWithShortcuts(benchmark::State& state) {
    Run(state, true, kTimer);
}

// The table's own share: a key that is no shortcut (one map look-up) and a message that is no key.
void Dispatch(benchmark::State& state, std::uint32_t message) {
    ScopedSettingsBackend settings(std::make_shared<CMemorySettingsBackend>());
    CSettingsStore::Instance().SetBlob(kAdditionShortcutsKey, StoredShortcuts());
    CExcelCommandTable table(ShortcutPlatform{}, [] { return DispatchRef(); });
    const HookMessage m{kGrid, message, 'K', 0x00250001, std::nullopt};
    const std::int64_t before = g_allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.Dispatch(m));
    }
    state.counters["allocs/msg"] = static_cast<double>(g_allocations.load() - before) /
                                   static_cast<double>(state.iterations());
}
void BM_DispatchKeyThatIsNoShortcut(benchmark::State& state) {
    Dispatch(state, wm::kKeyDown);
}
void BM_DispatchMessageThatIsNoKey(benchmark::State& state) {
    Dispatch(state, kTimer);
}

BENCHMARK(BM_HookChainKeyWithoutShortcuts);
BENCHMARK(BM_HookChainKeyWithShortcuts);
BENCHMARK(BM_HookChainOtherWithoutShortcuts);
BENCHMARK(BM_HookChainOtherWithShortcuts);
BENCHMARK(BM_DispatchKeyThatIsNoShortcut);
BENCHMARK(BM_DispatchMessageThatIsNoKey);

}  // namespace

BENCHMARK_MAIN();
