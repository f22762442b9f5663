// The whole program on the desktop world (world/desktop_world.h), with its
// trace: the one fixture of the simulator and of the tests. Program parts a
// test needs to be its own (a window system between the program and the
// desktop, a scan, a user interface, a storage) are given to Build; the
// world's own serve otherwise.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "program/client/pane_chat_scan.h"
#include "program/shell/program.h"
#include "world/desktop_world.h"
#include "world/headless_ui.h"
#include "world/trace.h"

namespace rovanta {

namespace program_world_detail {

// The client's doings, written to the trace.
class TracedClient : public ClientObserver {
 public:
  explicit TracedClient(Trace& trace) : trace_(trace) {}
  void Chat(const std::string& text) override;
  void ChatOther(const std::string& room, const std::string& text) override;
  void Keyword(const std::string& text) override;
  void ImSent(const std::string& to, const std::string& text) override;
  void Notice(const std::string& text) override;
  void NoticeDismissed() override;
  void ImReply(const std::string& with, const std::string& text) override;
  void ImClosed(const std::string& with) override;
  void ImsSwitched(bool on) override;
  void ImHeld(const std::string& from) override;

 private:
  Trace& trace_;
};

// A scan whose starts and stops are written to the trace.
class TracedScan : public ChatScan {
 public:
  TracedScan(ChatScan& scan, Trace& trace) : scan_(scan), trace_(trace) {}
  void StartScan() override;
  void StopScan() override;
  bool Scanning() const override { return scan_.Scanning(); }
  void SetChatLineHandler(ChatLineHandler handler) override {
    scan_.SetChatLineHandler(std::move(handler));
  }

 private:
  ChatScan& scan_;
  Trace& trace_;
};

}  // namespace program_world_detail

class ProgramWorld : public DesktopWorld {
 public:
  struct Options {
    Millis start_time_of_day = 12 * 3600 * 1000;
    std::ostream* trace_out = nullptr;  // none: the world keeps the trace (TraceText)
    // The client's doings (its observer) and the scan's starts and stops in
    // the trace, as the simulator writes them.
    bool traced = false;
  };
  struct Parts {
    WindowSystem* windows = nullptr;  // what the program sees of the desktop
    ChatScan* scan = nullptr;         // otherwise the pane scan on `windows`
    UserInterface* ui = nullptr;      // otherwise the headless one on the trace
    Storage* storage = nullptr;       // otherwise the world's own `storage`
  };

  ProgramWorld() : ProgramWorld(Options{}) {}
  explicit ProgramWorld(Options options);
  // A test's observer may be gone before the program: it hears nothing of
  // the program's end.
  ~ProgramWorld();

  // Builds the program on these parts; once, before the program's first use.
  Program& Build(Parts parts);
  // The program, built on the world's own parts if Build was not called.
  Program& program() { return program_ ? *program_ : Build({}); }
  // Loads the program, as its start does.
  void Load() { loop.RunNow([this] { program().Load(); }); }
  // Runs `f` now, as an event of the loop.
  void Do(const VirtualLoop::Handler& f) { loop.RunNow(f); }
  // What the trace holds, when the world keeps it.
  std::string TraceText() const { return own_out_.str(); }

  // A part of a test's own for the program (a window system over the
  // desktop, a scan, a user interface on the trace), built here and kept by
  // the world, so that it outlives the program.
  template <class Part, class... Args>
  Part& Keep(Args&&... args) {
    auto part = std::make_shared<Part>(std::forward<Args>(args)...);
    kept_.push_back(part);
    return *part;
  }

 private:
  std::ostringstream own_out_;

 public:
  Trace trace;
  HeadlessUi ui{trace};

 private:
  program_world_detail::TracedClient traced_client_{trace};
  bool traced_;
  std::vector<std::shared_ptr<void>> kept_;  // outlives everything built on it
  std::optional<PaneChatScan> pane_scan_;
  std::optional<program_world_detail::TracedScan> traced_scan_;

 public:
  // Where the program keeps its files, if the world is to give it one
  // (none: nothing is kept); it outlives the program.
  std::unique_ptr<Storage> storage;

 private:
  std::optional<Program> program_;
};

}  // namespace rovanta
