// Costs of the stage engine's hot paths on the simulated desktop (call log
// off, so the figures are the engine's own plus the desktop's bookkeeping).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "src/app/app.h"
#include "src/base/win_constants.h"
#include "src/core/transform.h"
#include "src/os/sim/sim_os.h"
#include "tests/os/fault_os.h"

namespace vistrel {
namespace {

// An App on a simulated desktop of its own, the magnifier initialised on
// the benchmark's thread.
class Bench {
 public:
  Bench() {
    sim.scene.setLogging(false);
    sim.system.setEnv("PATH", "");
    sim.system.setEnv("USERPROFILE", "/nonexistent-vistrel-bench");
    sim.scene.addMonitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040});
    window = sim.scene.addWindow({200, 150, 1000, 750}, WS_THICKFRAME);
    sim.scene.setCursor({600, 450});
    app.startViewForTesting();
  }

  void opticalStage(bool on) {
    LiveStage live;
    live.magActive = on;
    live.targetRect = {200, 150, 1000, 750};
    live.monitorRect = {0, 0, 1920, 1080};
    live.extraZoom = 2.0;
    app.stage().setLiveForTesting(live);
  }

  SimOs sim;
  App app{sim.os()};
  windowHandle window{};
};

void BM_ComputeTransform(benchmark::State& state) {
  rect window{200, 150, 1000, 750}, monitor{0, 0, 1920, 1080};
  point cursor{600, 450};
  for (auto _ : state) {
    benchmark::DoNotOptimize(computeTransform(window, monitor, 2.0, FitMode::kFitScreen, cursor));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ComputeTransform);

// A view pushed on request, from the command to the idle thread, that also
// reads the caret (a system caret in the staged window, as
// GetGUIThreadInfo reports it), and one with caret following switched off.
void BM_TransformTick(benchmark::State& state) {
  Bench bench;
  bench.opticalStage(true);
  bench.sim.desktop.setCaret(bench.window, {400, 300, 402, 316});
  for (auto _ : state) {
    bench.app.view().refresh();
    bench.app.view().waitIdleForTesting();
  }
}
BENCHMARK(BM_TransformTick);

void BM_TransformTickMouseOnly(benchmark::State& state) {
  Bench bench;
  bench.opticalStage(true);
  bench.app.settings().setFollowCaret(false);
  for (auto _ : state) {
    bench.app.view().refresh();
    bench.app.view().waitIdleForTesting();
  }
}
BENCHMARK(BM_TransformTickMouseOnly);

// What the low-level mouse hook's procedure does for each event: every mouse
// event in the session waits for it.
void BM_MouseHookMove(benchmark::State& state) {
  Bench bench;
  point to{600, 450};
  for (auto _ : state) {
    bench.app.view().pointerMoved(to);
    to.X ^= 1;
  }
}
BENCHMARK(BM_MouseHookMove);

void BM_MouseHookWheel(benchmark::State& state) {
  Bench bench;
  WheelZoom wheel(bench.sim.desktop, bench.app.settings(), [](Command) {});
  for (auto _ : state) benchmark::DoNotOptimize(wheel.onWheel(120));  // Ctrl+Alt not held: passed on
}
BENCHMARK(BM_MouseHookWheel);

// A speaker that is ready at once and notes when a request reaches it.
class InstantSpeakerSystem : public SystemWrapper {
 public:
  using SystemWrapper::SystemWrapper;
  std::optional<std::string> findSystemProgram(const std::string&) override { return "powershell"; }
  std::unique_ptr<ChildProcess> startPipedProcess(const std::string&, const std::vector<std::string>&,
                                                  const std::vector<std::string>&) override {
    return std::make_unique<Child>(requests);
  }
  std::atomic<int> requests{0};

 private:
  class Child : public ChildProcess {
   public:
    explicit Child(std::atomic<int>& requests) : requests_(requests) {}
    bool write(const std::string&, std::chrono::milliseconds) override {
      requests_.fetch_add(1, std::memory_order_release);
      return true;
    }
    void terminate() override {}
    std::optional<std::string> readLine(std::chrono::milliseconds, bool*) override { return "ready"; }
    std::size_t linesCut() override { return 0; }
    std::string errorOutput() override { return {}; }

   private:
    std::atomic<int>& requests_;
  };
};

// From a cue asked for to its line written to the resident speaker's input:
// the hand-off to the speaker's thread and the encoding.
void BM_CueToSpeakerInput(benchmark::State& state) {
  SimOs sim;
  InstantSpeakerSystem system(sim.system);
  Speech speech(system);
  speech.warmUp();
  speech.waitIdleForTesting();
  for (auto _ : state) {
    int before = system.requests.load(std::memory_order_acquire);
    auto start = std::chrono::steady_clock::now();
    speech.speakAsync("Full screen");
    while (system.requests.load(std::memory_order_acquire) == before) {
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_CueToSpeakerInput)->UseManualTime()->Unit(benchmark::kMicrosecond);

// From the command to read the text under the pointer to its line written
// to the speaker's input: the cursor, the reader's thread and its call into
// UI Automation (the simulated one), the words, the speaker's thread.
void BM_ReadCommandToSpeakerInput(benchmark::State& state) {
  SimOs sim;
  InstantSpeakerSystem system(sim.system);
  Speech speech(system);
  Reading reading(sim.desktop, speech);
  sim.desktop.addAccessibleElement(
      SimAccessibleElement{rect{0, 0, 800, 600},
                           u"Text Editor",
                           u"edit",
                           std::nullopt,
                           false,
                           {{u"The quick brown fox ", u"jumps over the lazy dog."}, {u"A second paragraph."}},
                           {},
                           false,
                           false});
  sim.scene.setCursor({45, 5});
  speech.warmUp();
  speech.waitIdleForTesting();
  for (auto _ : state) {
    int before = system.requests.load(std::memory_order_acquire);
    auto start = std::chrono::steady_clock::now();
    reading.readTextUnderPointer();
    while (system.requests.load(std::memory_order_acquire) == before) {
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_ReadCommandToSpeakerInput)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_WatcherPassIdle(benchmark::State& state) {
  Bench bench;
  DoubleTapDetector detector;
  auto now = [] { return WatcherClock::now(); };
  for (auto _ : state) bench.app.watcher().runPass(detector, now);
}
BENCHMARK(BM_WatcherPassIdle);

void BM_WatcherPassOpticalStage(benchmark::State& state) {
  Bench bench;
  bench.opticalStage(true);
  bench.app.settings().updateConfig([](StageConfig& c) { c.doubleTapCtrl = true; });
  DoubleTapDetector detector;
  auto now = [] { return WatcherClock::now(); };
  for (auto _ : state) bench.app.watcher().runPass(detector, now);
}
BENCHMARK(BM_WatcherPassOpticalStage);

// An optical stage on this machine's clock: a glide in (its frames a
// display refresh apart), then 3 s with the pointer at rest, when nothing
// should be pushed. Counters in ms and pushes.
void BM_ViewGlideThenRest(benchmark::State& state) {
  Bench bench;
  bench.app.view().start();
  std::size_t glideFrames = 0;
  std::size_t atRest = 0;
  for (auto _ : state) {
    bench.opticalStage(true);
    bench.app.view().refresh();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the glide is 150 ms
    glideFrames = bench.sim.magnifier.transformTimes().size();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    atRest = bench.sim.magnifier.transformTimes().size() - glideFrames;
    bench.opticalStage(false);
  }
  bench.app.view().stop();
  std::vector<std::chrono::steady_clock::time_point> times = bench.sim.magnifier.transformTimes();
  times.resize(std::min(times.size(), glideFrames));
  std::vector<double> gaps;
  for (std::size_t i = 1; i < times.size(); ++i) {
    gaps.push_back(std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count());
  }
  std::sort(gaps.begin(), gaps.end());
  state.counters["glide_frames"] = static_cast<double>(times.size());
  state.counters["pushes_at_rest_3s"] = static_cast<double>(atRest);
  if (gaps.empty()) return;
  state.counters["frame_median_ms"] = gaps[gaps.size() / 2];
  state.counters["frame_max_ms"] = gaps.back();
}
BENCHMARK(BM_ViewGlideThenRest)->Iterations(1)->Unit(benchmark::kSecond);

// A native stage and its restore: two toggles per iteration.
void BM_ToggleStageNativePair(benchmark::State& state) {
  Bench bench;
  bench.app.settings().updateConfig([](StageConfig& c) { c.engine = "smartHybrid"; });
  for (auto _ : state) {
    bench.app.stage().toggle("fitScreen");
    bench.app.stage().toggle("fitScreen");
  }
}
BENCHMARK(BM_ToggleStageNativePair);

// An optical stage started and ended: two toggles per iteration.
void BM_ToggleStageOpticalPair(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) {
    bench.app.stage().toggle("fitScreen");
    bench.app.stage().toggle("fitScreen");
  }
}
BENCHMARK(BM_ToggleStageOpticalPair);

}  // namespace
}  // namespace vistrel

BENCHMARK_MAIN();
