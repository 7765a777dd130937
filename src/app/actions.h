// The one runner: every command (a hotkey, a tray item, an API action) and
// every setting action of the API goes through run(), and the window thread
// and the control server hand their work to the same background workers.
#pragma once

#include <functional>
#include <string_view>

#include "src/app/front.h"
#include "src/app/settings/settings_store.h"
#include "src/app/speech/reading.h"
#include "src/app/speech/speech.h"
#include "src/app/stage/stage.h"
#include "src/app/stage/watcher.h"
#include "src/app/vision.h"
#include "src/base/on_demand_pool.h"
#include "src/core/command.h"
#include "src/core/command_table.h"

namespace vistrel {

class Actions {
 public:
  Actions(Stage& stage, Vision& vision, Speech& speech, Reading& reading, SettingsStore& settings, Watcher& watcher,
          Front& front, OnDemandPool& workers)
      : stage_(stage),
        vision_(vision),
        speech_(speech),
        reading_(reading),
        settings_(settings),
        watcher_(watcher),
        front_(front),
        workers_(workers) {}

  // What kCheckThisPc runs; set once before any command.
  void setCheckRunner(std::function<void()> check) { check_ = std::move(check); }

  // Runs the action and returns when it is done. Any thread, with no lock
  // held. kQuit restores every stage, then ends the message loop.
  void run(const Action& action);
  // The API's action by name; an unknown name runs nothing.
  void runNamed(std::string_view name, std::string value);

  // Any thread: runs the work on a background worker and returns at once.
  // A command may move a window, and SetWindowPos waits for that window's
  // thread: one that has stopped answering must hold up neither the thread
  // that asked (the window thread, the server's I/O thread) nor actions
  // aimed elsewhere, which get workers of their own. False when no worker
  // could be had: the work is not done.
  [[nodiscard]] bool inBackground(std::function<void()> work) { return workers_.post(std::move(work)); }
  [[nodiscard]] bool dispatch(Action action) {
    return inBackground([this, action = std::move(action)] { run(action); });
  }
  [[nodiscard]] bool dispatch(Command command) { return dispatch(Action{command, std::nullopt, {}}); }

 private:
  // Stores the API's value in the setting's row and saves its file.
  void runSetting(Setting setting, const std::string& value);
  // What else a stored change reaches: the speaker, the key watcher.
  void afterSetting(Setting setting, const std::string& value);

  Stage& stage_;
  Vision& vision_;
  Speech& speech_;
  Reading& reading_;
  SettingsStore& settings_;
  Watcher& watcher_;
  Front& front_;
  OnDemandPool& workers_;
  std::function<void()> check_;
};

}  // namespace vistrel
