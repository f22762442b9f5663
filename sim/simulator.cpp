#include "sim/simulator.h"

#include <deque>
#include <iostream>
#include <memory>
#include <vector>

#include "files/file_storage.h"
#include "program/messages/message_log.h"
#include "program/shell/controls.h"
#include "program/shell/program.h"
#include "sim/program_world.h"
#include "world/world_events.h"

namespace rovanta {
namespace {

// With state-dir, the files of the desktop programs, both in that folder. The
// simulated world has no date: an entry's time is its time of day on the first
// day of 1970.
std::unique_ptr<Storage> MakeStorage(const ScriptSetup& setup, VirtualLoop& loop) {
  if (!setup.state_dir) return nullptr;
  const std::string& dir = *setup.state_dir;
  const std::filesystem::path folder(std::u8string(dir.begin(), dir.end()));
  auto storage = std::make_unique<FileStorage>(StorageFolders{folder, folder},
                                               [&loop] { return loop.Now(); }, &std::cerr);
  std::string reason;
  if (storage->Claim(reason) == FolderLock::Result::InUse) throw StateDirInUse{dir};
  return storage;
}

// With the storage the set-up asks for.
Program& BuildProgram(ProgramWorld& world, const ScriptSetup& setup) {
  world.storage = MakeStorage(setup, world.loop);
  return world.Build({});
}

class World {
 public:
  World(const ScriptSetup& setup, ActionFeed& feed, std::ostream& out)
      : world_({.start_time_of_day = setup.start_time_of_day, .trace_out = &out, .traced = true}),
        loop_(world_.loop),
        trace_(world_.trace),
        client_(world_.client),
        start_(loop_.Now()),
        program_(BuildProgram(world_, setup)),
        feed_(feed) {
    if (setup.client) {
      ClientSetup client = setup.client_setup;
      client.pane_limit = setup.pane_limit.value_or(0);
      client.im_build = setup.im_build;
      client_.Start(client);
    }
    Refill(false);
    loop_.SetActionSource([this](bool past_first) { Refill(past_first); });
  }

  SimulationReport Run() {
    if (!feed_.Stopped()) {
      loop_.RunNow([this] { program_.Load(); });
      loop_.Run([this] {
        return feed_done_ && !loop_.ActionsLeft() && !loop_.PostedLeft() &&
               !loop_.ScheduledLeft();
      });
    }
    if (!loop_.Ended() && !feed_.Stopped()) trace_.Write("end");
    return {loop_.DeepestNesting(), feed_.Stopped()};
  }

 private:
  // The script is never held whole, and is read only as the loop needs it,
  // so that a script piped in as it is written runs each action as soon as
  // its line has come: the loop holds the next action whenever it looks (its
  // time bounds how far the clock may go), and the action runs before the
  // line after it is read. Where the loop looks past the first, at the
  // nesting bound, a window of the next actions is read: it reaches well past
  // the actions that can be held up there, so that a farewell behind them is
  // in the loop to run at once.
  static constexpr std::size_t kWindowActions = 4096;
  static constexpr std::size_t kWindowBytes = 4 << 20;

  void Refill(bool window) {
    while (!feed_done_ &&
           (queued_ == 0 || (window && queued_ < kWindowActions && queued_bytes_ < kWindowBytes))) {
      // The action is read straight into a free slot, over the strings of
      // an action already performed there.
      std::size_t slot;
      if (free_slots_.empty()) {
        slot = slots_.size();
        slots_.emplace_back();
      } else {
        slot = free_slots_.back();
        free_slots_.pop_back();
      }
      ScriptAction* next = &slots_[slot];
      if (!feed_.NextInto(*next)) {
        free_slots_.push_back(slot);
        feed_done_ = true;
        if (feed_.Stopped()) {
          loop_.EndProgram();  // a bad line: nothing more runs
          if (loop_.Depth() > 0) throw ProgramEnded{};
        }
        return;
      }
      // The farewell, and the script's own end, come at their time however
      // deep the program's waits are nested.
      const bool farewell =
          (next->verb == Verb::kMenu && Program::EndsProgram(next->name)) ||
          (next->verb == Verb::kClick && Program::EndsProgram(next->form, next->name)) ||
          next->verb == Verb::kEnd;
      const std::size_t bytes = ActionBytes(*next);
      ++queued_;
      queued_bytes_ += bytes;
      const Millis when = start_ + next->time;
      // The action waits in a slot of its own, so that the event holds only
      // its number and needs no room of its own.
      loop_.ScheduleAction(
          when,
          [this, slot] {
            // The slot stays put while Refill adds others, and is free
            // again once the action is done (or the run ended in it).
            const ScriptAction& action = slots_[slot];
            struct Free {
              World& world;
              std::size_t slot;
              ~Free() { world.FreeSlot(slot); }
            } free{*this, slot};
            --queued_;
            queued_bytes_ -= ActionBytes(action);
            Perform(action);
          },
          farewell ? Urgency::EndsProgram : Urgency::Normal);
    }
  }

  void FreeSlot(std::size_t slot) {
    // A rare long action gives its room back.
    ScriptAction& action = slots_[slot];
    if (ActionBytes(action) > kKeptSlotBytes) action = ScriptAction{};
    free_slots_.push_back(slot);
  }

  static std::size_t ActionBytes(const ScriptAction& a) {
    return sizeof(ScriptAction) + a.name.size() + a.text.size() + a.event.name.size() +
           a.event.text.size();
  }

  void Perform(const ScriptAction& a);
  void Show(const ScriptAction& a);

  ProgramWorld world_;
  VirtualLoop& loop_;
  Trace& trace_;
  StandinClient& client_;
  const Millis start_;
  Program& program_;
  ActionFeed& feed_;
  bool feed_done_ = false;
  std::size_t queued_ = 0;
  std::size_t queued_bytes_ = 0;
  // The actions in the loop, each in a slot that stays put as others come.
  std::deque<ScriptAction> slots_;
  std::vector<std::size_t> free_slots_;
  static constexpr std::size_t kKeptSlotBytes = 64 << 10;
};

void World::Perform(const ScriptAction& a) {
  // The user's actions on Rovanta's windows are input on the desktop too.
  switch (a.verb) {
    case Verb::kMenu:
    case Verb::kClick:
    case Verb::kHover:
    case Verb::kPress:
    case Verb::kType: world_.presence.Input(); break;
    default: break;
  }
  switch (a.verb) {
    case Verb::kUserInput: world_.presence.Input(); break;
    case Verb::kScreenLock: world_.presence.Lock(); break;
    case Verb::kScreenUnlock: world_.presence.Unlock(); break;
    case Verb::kAwayAfter: {
      std::string error;
      if (auto setting = ParseAwaySetting(a.text, error)) program_.SetAwayAfter(std::move(*setting));
      break;
    }
    case Verb::kMenu:
      program_.Click(FormId::Form1, controls::main_window::kOptions);
      program_.ChooseMenuItem(a.name);
      break;
    case Verb::kClick: program_.Click(a.form, a.name); break;
    case Verb::kHover: program_.MouseMove(a.form, a.name); break;
    case Verb::kPress: program_.MouseDown(a.form, a.name); break;
    case Verb::kType: program_.TypeText(a.form, a.text); break;
    case Verb::kWorldEvent: PerformWorldEvent(client_, a.event); break;
    case Verb::kShow: Show(a); break;
    case Verb::kEnd:
      trace_.Write("end");
      loop_.EndProgram();
      throw ProgramEnded{};
    case Verb::kClient:
    case Verb::kScreenName:
    case Verb::kWelcomeCaption:
    case Verb::kNoWelcome:
    case Verb::kRoom:
    case Verb::kNoRoom:
    case Verb::kStartTime:
    case Verb::kPaneLimit:
    case Verb::kImBuild:
    case Verb::kStateDir:
      break;  // set-up lines are no actions; the reader never gives one
  }
}

void World::Show(const ScriptAction& a) {
  switch (a.query) {
    case Query::kClock: {
      namespace main_window = controls::main_window;
      trace_.Write("clock", program_.Caption(FormId::Form1, main_window::kDays) + " " +
                                program_.Caption(FormId::Form1, main_window::kHours) + " " +
                                program_.Caption(FormId::Form1, main_window::kMinutes));
      break;
    }
    case Query::kTitle:
      trace_.Write("title", Quote(program_.Caption(FormId::Form1, controls::main_window::kTitle)));
      break;
    case Query::kColour: trace_.Write("colour", Quote(program_.ColourPrefix())); break;
    case Query::kTimers: {
      std::string fields;
      for (int t = 1; t <= 5; ++t) {
        if (t > 1) fields += ' ';
        fields += "Timer" + std::to_string(t) + (program_.TimerEnabled(t) ? "=on" : "=off");
      }
      trace_.Write("timers", fields);
      break;
    }
    case Query::kScanning: trace_.Write("scanning", program_.Scanning() ? "yes" : "no"); break;
    case Query::kLog: {
      const MessageLog& log = program_.Log();
      trace_.Write("log-count", std::to_string(log.Count()));
      for (std::size_t i = 0; i < log.Count(); ++i) {
        trace_.Write("entry", std::to_string(i) + " " + Quote(log.Source(i)) + " " +
                                  Quote(log.Name(i)) + " " + Quote(log.Message(i)));
      }
      break;
    }
    case Query::kSetting:
      if (auto setting = SettingFromName(a.text)) {
        trace_.Write("setting", a.text + " " + Quote(program_.SettingText(*setting)));
      }
      break;
    case Query::kWindows: {
      std::string fields;
      for (FormId form : kAllForms) {
        if (!fields.empty()) fields += ' ';
        fields += std::string(FormName(form)) + "=" + FormStateName(program_.State(form));
      }
      trace_.Write("windows", fields);
      break;
    }
    case Query::kMenu:
      for (const MenuItem& item : program_.Menu()) {
        trace_.Write("menu", std::string(item.name) + " " + Quote(item.caption) + " " +
                                 (item.parent.empty() ? std::string("-") : std::string(item.parent)));
      }
      break;
  }
}

// The actions of a script held whole.
class HeldActions : public ActionFeed {
 public:
  explicit HeldActions(const std::vector<ScriptAction>& actions) : actions_(actions) {}
  std::optional<ScriptAction> Next() override {
    if (next_ == actions_.size()) return std::nullopt;
    return actions_[next_++];
  }
  // Copied over the slot's strings, whose room it keeps.
  bool NextInto(ScriptAction& action) override {
    if (next_ == actions_.size()) return false;
    action = actions_[next_++];
    return true;
  }

 private:
  const std::vector<ScriptAction>& actions_;
  std::size_t next_ = 0;
};

}  // namespace

SimulationReport RunSimulation(const ScriptSetup& setup, ActionFeed& actions,
                               std::ostream& trace_out) {
  World world(setup, actions, trace_out);
  return world.Run();
}

SimulationReport RunSimulation(const Script& script, std::ostream& trace_out) {
  HeldActions actions(script.actions);
  return RunSimulation(script.setup, actions, trace_out);
}

}  // namespace rovanta
