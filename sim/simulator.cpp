#include "sim/simulator.h"

#include <iostream>
#include <memory>

#include "client/chat_scan_control.h"
#include "messages/message_log.h"
#include "platform/file_storage.h"
#include "platform/sim_desktop.h"
#include "platform/virtual_loop.h"
#include "shell/controls.h"
#include "shell/program.h"
#include "sim/headless_ui.h"
#include "sim/trace.h"
#include "standin/standin_client.h"

namespace rovanta {
namespace {

class TracedClient : public ClientObserver {
 public:
  explicit TracedClient(Trace& trace) : trace_(trace) {}
  void Chat(const std::string& text) override { trace_.Write("chat", Quote(text)); }
  void ChatOther(const std::string& room, const std::string& text) override {
    trace_.Write("chat-other", Quote(room) + " " + Quote(text));
  }
  void Keyword(const std::string& text) override { trace_.Write("keyword", Quote(text)); }
  void ImSent(const std::string& to, const std::string& text) override {
    trace_.Write("im-sent", Quote(to) + " " + Quote(text));
  }
  void Notice(const std::string& text) override { trace_.Write("notice", Quote(text)); }
  void NoticeDismissed() override { trace_.Write("notice-dismissed"); }
  void ImReply(const std::string& with, const std::string& text) override {
    trace_.Write("im-reply", Quote(with) + " " + Quote(text));
  }
  void ImClosed(const std::string& with) override { trace_.Write("im-closed", Quote(with)); }
  void ImsSwitched(bool on) override { trace_.Write("ims", on ? "on" : "off"); }
  void ImHeld(const std::string& from) override { trace_.Write("im-held", Quote(from)); }

 private:
  Trace& trace_;
};

class TracedScan : public ChatScan {
 public:
  TracedScan(ChatScan& scan, Trace& trace) : scan_(scan), trace_(trace) {}
  void StartScan() override {
    trace_.Write("scan", "start");
    scan_.StartScan();
  }
  void StopScan() override {
    trace_.Write("scan", "stop");
    scan_.StopScan();
  }
  bool Scanning() const override { return scan_.Scanning(); }
  void SetChatLineHandler(ChatLineHandler handler) override {
    scan_.SetChatLineHandler(std::move(handler));
  }

 private:
  ChatScan& scan_;
  Trace& trace_;
};

// With state-dir, the files of the desktop programs, both in that folder. The
// simulated world has no date: an entry's time is its time of day on the first
// day of 1970.
std::unique_ptr<Storage> MakeStorage(const ScriptSetup& setup, VirtualLoop& loop) {
  if (!setup.state_dir) return nullptr;
  const std::string& dir = *setup.state_dir;
  const std::filesystem::path folder(std::u8string(dir.begin(), dir.end()));
  return std::make_unique<FileStorage>(StorageFolders{folder, folder},
                                       [&loop] { return loop.Now(); }, &std::cerr);
}

class World {
 public:
  World(const Script& script, std::ostream& out)
      : loop_(script.setup.start_time_of_day),
        desktop_(loop_, [this](Millis t) { loop_.BlockUntil(t); }),
        trace_(out, loop_),
        observer_(trace_),
        client_(desktop_, &observer_),
        pane_scan_(desktop_, loop_),
        scan_(pane_scan_, trace_),
        ui_(trace_),
        storage_(MakeStorage(script.setup, loop_)),
        program_({desktop_, loop_, ui_, scan_}, storage_.get()) {
    if (script.setup.client) {
      ClientSetup setup = script.setup.client_setup;
      setup.pane_limit = script.setup.pane_limit.value_or(0);
      setup.im_build = script.setup.im_build;
      client_.Start(setup);
    }
    for (const ScriptAction& action : script.actions) {
      // The farewell, and the script's own end, come at their time however
      // deep the program's waits are nested.
      const bool farewell = (action.verb == "menu" && Program::EndsProgram(action.name)) ||
                            (action.verb == "click" && Program::EndsProgram(action.form, action.name)) ||
                            action.verb == "end";
      loop_.ScheduleAction(loop_.Now() + action.time, [this, &action] { Perform(action); },
                           farewell ? Urgency::EndsProgram : Urgency::Normal);
    }
  }

  SimulationReport Run() {
    loop_.RunNow([this] { program_.Load(); });
    loop_.Run([this] {
      return !loop_.ActionsLeft() && !loop_.PostedLeft() && !loop_.ScheduledLeft();
    });
    if (!loop_.Ended()) trace_.Write("end");
    return {loop_.DeepestNesting()};
  }

 private:
  void Perform(const ScriptAction& a);
  void Show(const ScriptAction& a);

  VirtualLoop loop_;
  SimDesktop desktop_;
  Trace trace_;
  TracedClient observer_;
  StandinClient client_;
  PaneChatScan pane_scan_;
  TracedScan scan_;
  HeadlessUi ui_;
  std::unique_ptr<Storage> storage_;
  Program program_;
};

void World::Perform(const ScriptAction& a) {
  const std::string& v = a.verb;
  if (v == "menu") {
    program_.Click(FormId::Form1, controls::main_window::kOptions);
    program_.ChooseMenuItem(a.name);
  } else if (v == "click") {
    program_.Click(a.form, a.name);
  } else if (v == "hover") {
    program_.MouseMove(a.form, a.name);
  } else if (v == "press") {
    program_.MouseDown(a.form, a.name);
  } else if (v == "type") {
    program_.TypeText(a.form, a.text);
  } else if (v == "say") {
    client_.Say(a.name, a.text);
  } else if (v == "im") {
    client_.Im(a.name, a.text);
  } else if (v == "room-open") {
    client_.RoomOpen(a.name);
  } else if (v == "room-close") {
    client_.RoomClose();
  } else if (v == "signoff") {
    client_.SignOff();
  } else if (v == "signon") {
    client_.SignOn(a.name);
  } else if (v == "client-hang") {
    client_.Hang(a.duration);
  } else if (v == "client-notice") {
    client_.NoticeOnNextSend();
  } else if (v == "client-ignore-keywords") {
    client_.IgnoreKeywords();
  } else if (v == "show") {
    Show(a);
  } else if (v == "end") {
    trace_.Write("end");
    loop_.EndProgram();
    throw ProgramEnded{};
  }
}

void World::Show(const ScriptAction& a) {
  const std::string& q = a.name;
  if (q == "clock") {
    namespace main_window = controls::main_window;
    trace_.Write("clock", program_.Caption(FormId::Form1, main_window::kDays) + " " +
                              program_.Caption(FormId::Form1, main_window::kHours) + " " +
                              program_.Caption(FormId::Form1, main_window::kMinutes));
  } else if (q == "title") {
    trace_.Write("title", Quote(program_.Caption(FormId::Form1, controls::main_window::kTitle)));
  } else if (q == "colour") {
    trace_.Write("colour", Quote(program_.ColourPrefix()));
  } else if (q == "timers") {
    std::string fields;
    for (int t = 1; t <= 5; ++t) {
      if (t > 1) fields += ' ';
      fields += "Timer" + std::to_string(t) + (program_.TimerEnabled(t) ? "=on" : "=off");
    }
    trace_.Write("timers", fields);
  } else if (q == "scanning") {
    trace_.Write("scanning", program_.Scanning() ? "yes" : "no");
  } else if (q == "log") {
    const MessageLog& log = program_.Log();
    trace_.Write("log-count", std::to_string(log.Count()));
    for (std::size_t i = 0; i < log.Count(); ++i) {
      trace_.Write("entry", std::to_string(i) + " " + Quote(log.Source(i)) + " " +
                                Quote(log.Name(i)) + " " + Quote(log.Message(i)));
    }
  } else if (q == "setting") {
    if (auto setting = SettingFromName(a.text)) {
      trace_.Write("setting", a.text + " " + Quote(program_.SettingText(*setting)));
    }
  } else if (q == "windows") {
    std::string fields;
    for (FormId form : kAllForms) {
      if (!fields.empty()) fields += ' ';
      fields += std::string(FormName(form)) + "=" + FormStateName(program_.State(form));
    }
    trace_.Write("windows", fields);
  } else if (q == "menu") {
    for (const MenuItem& item : program_.Menu()) {
      trace_.Write("menu", std::string(item.name) + " " + Quote(item.caption) + " " +
                               (item.parent.empty() ? std::string("-") : std::string(item.parent)));
    }
  }
}

}  // namespace

SimulationReport RunSimulation(const Script& script, std::ostream& trace_out) {
  World world(script, trace_out);
  return world.Run();
}

}  // namespace rovanta
