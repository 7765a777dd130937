// Costs of the stage engine's hot paths on the simulated desktop (call log
// off, so the figures are the engine's own plus the desktop's bookkeeping).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "src/platform/sim/sim_desktop.h"
#include "src/platform/win_constants.h"
#include "src/stage/stage_state.h"
#include "src/stage/toggle.h"
#include "src/stage/transform.h"
#include "src/stage/view.h"
#include "src/stage/watcher.h"

namespace vistrel {
namespace {

class Desktop {
 public:
  Desktop() {
    resetStageStateForTesting();
    resetViewForTesting();
    sim.setLogging(false);
    sim.setEnv("PATH", "");
    sim.addMonitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040});
    window = sim.addWindow({200, 150, 1000, 750}, WS_THICKFRAME);
    sim.setCursor({600, 450});
    setPlatform(&sim);
    g_stage.magReady = initializeViewOnThisThread();
  }
  ~Desktop() { setPlatform(nullptr); }

  void opticalStage(bool on) {
    MutexLock lock(g_stage.mutex);
    g_stage.magActive = on;
    g_stage.targetRect = {200, 150, 1000, 750};
    g_stage.monitorRect = {0, 0, 1920, 1080};
    g_stage.extraZoom = 2.0;
  }

  SimDesktop sim;
  windowHandle window = 0;
};

void BM_ComputeTransform(benchmark::State& state) {
  rect window{200, 150, 1000, 750}, monitor{0, 0, 1920, 1080};
  point cursor{600, 450};
  for (auto _ : state) {
    benchmark::DoNotOptimize(computeTransform(window, monitor, 2.0, "fitScreen", cursor));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ComputeTransform);

// A tick that also reads the caret (a system caret in the staged window, as
// GetGUIThreadInfo reports it), and one with caret following switched off.
void BM_TransformTick(benchmark::State& state) {
  Desktop desktop;
  desktop.opticalStage(true);
  desktop.sim.setCaret(desktop.window, {400, 300, 402, 316});
  for (auto _ : state) applyMagnificationTick();
}
BENCHMARK(BM_TransformTick);

void BM_TransformTickMouseOnly(benchmark::State& state) {
  Desktop desktop;
  desktop.opticalStage(true);
  {
    MutexLock lock(g_stage.mutex);
    g_stage.followCaret = false;
  }
  for (auto _ : state) applyMagnificationTick();
}
BENCHMARK(BM_TransformTickMouseOnly);

void BM_WatcherPassIdle(benchmark::State& state) {
  Desktop desktop;
  DoubleTapDetector detector;
  auto now = [] { return WatcherClock::now(); };
  for (auto _ : state) runWatcherPass(detector, now);
}
BENCHMARK(BM_WatcherPassIdle);

void BM_WatcherPassOpticalStage(benchmark::State& state) {
  Desktop desktop;
  desktop.opticalStage(true);
  {
    MutexLock lock(g_stage.mutex);
    g_stage.config.DoubleTapCtrl = true;
  }
  DoubleTapDetector detector;
  auto now = [] { return WatcherClock::now(); };
  for (auto _ : state) runWatcherPass(detector, now);
}
BENCHMARK(BM_WatcherPassOpticalStage);

// The view thread's period on this machine's clock: an optical stage ticking
// for 10 s, the intervals between the transforms it pushed. Counters in ms.
void BM_ViewTickPeriod(benchmark::State& state) {
  Desktop desktop;
  resetViewForTesting();
  g_stage.magReady = startViewThread();
  for (auto _ : state) {
    desktop.opticalStage(true);
    viewRefresh();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    desktop.opticalStage(false);
  }
  stopViewThread();
  std::vector<double> gaps;
  std::vector<std::chrono::steady_clock::time_point> times = desktop.sim.transformTimes();
  for (std::size_t i = 1; i < times.size(); ++i) {
    gaps.push_back(std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count());
  }
  std::sort(gaps.begin(), gaps.end());
  if (gaps.empty()) return;
  state.counters["ticks"] = static_cast<double>(times.size());
  state.counters["median_ms"] = gaps[gaps.size() / 2];
  state.counters["p99_ms"] = gaps[std::min(gaps.size() - 1, gaps.size() * 99 / 100)];
  state.counters["max_ms"] = gaps.back();
  resetViewForTesting();
}
BENCHMARK(BM_ViewTickPeriod)->Iterations(1)->Unit(benchmark::kSecond);

// A native stage and its restore: two toggles per iteration.
void BM_ToggleStageNativePair(benchmark::State& state) {
  Desktop desktop;
  {
    MutexLock lock(g_stage.mutex);
    g_stage.config.EngineMode = "smartHybrid";
  }
  for (auto _ : state) {
    toggleStage("fitScreen");
    toggleStage("fitScreen");
  }
}
BENCHMARK(BM_ToggleStageNativePair);

// An optical stage started and ended: two toggles per iteration.
void BM_ToggleStageOpticalPair(benchmark::State& state) {
  Desktop desktop;
  for (auto _ : state) {
    toggleStage("fitScreen");
    toggleStage("fitScreen");
  }
}
BENCHMARK(BM_ToggleStageOpticalPair);

}  // namespace
}  // namespace vistrel

BENCHMARK_MAIN();
