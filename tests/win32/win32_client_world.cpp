// The Win32 world: rovanta-standin.exe (next to this test program) in a
// process of its own, driven over its standard input and output, and reached
// by the program's side through the real user32.
#include "win32/windows_api.h"
//
#include "client_world.h"
#include "win32/user32_window_system.h"
#include "win32/win32_event_loop.h"
#include "world/control_line.h"
#include "world/trace.h"
#include "win32/standin_process.h"

namespace rovanta {
namespace {

class Win32World : public ClientWorld {
 public:
  Win32World() = default;

  void Start(const ClientSetup& setup) override {
    standin_.Command("pane-limit " + std::to_string(setup.pane_limit));
    standin_.Command("im-build " + std::to_string(setup.im_build));
    // The caption is sent even with "no-welcome", so the rooms begin at the same place in the
    // command either way. For "Jo Smith" without a caption of its own it is "Welcome, Jo Smith!".
    std::string line = "start " + Quote(setup.screen_name) +
                       (setup.welcome ? " welcome " : " no-welcome ") +
                       Quote(setup.welcome_caption.value_or("Welcome, " + setup.screen_name + "!"));
    for (const std::string& room : setup.rooms) line += " " + Quote(room);
    standin_.Command(line);
  }
  void Say(const std::string& name, const std::string& text) override {
    standin_.Command("say " + Quote(name) + " " + Quote(text));
  }
  void Im(const std::string& from, const std::string& text) override {
    standin_.Command("im " + Quote(from) + " " + Quote(text));
  }
  void RoomOpen(const std::string& name) override { standin_.Command("room-open " + Quote(name)); }
  void RoomClose() override { standin_.Command("room-close"); }
  void SignOff() override { standin_.Command("signoff"); }
  void SignOn(const std::string& name) override { standin_.Command("signon " + Quote(name)); }
  void Hang(Millis duration) override { standin_.Command("client-hang " + FormatSeconds(duration)); }
  void NoticeOnNextSend() override { standin_.Command("client-notice"); }
  void CallBack(bool on) override { standin_.Command(on ? "callback on" : "callback off"); }
  void OpenBareChild(const std::string& caption, const std::vector<std::string>& classes) override {
    std::string line = "child " + Quote(caption);
    // Class names go bare, split only by spaces, while the caption is quoted.
    for (const std::string& c : classes) line += " " + c;
    standin_.Command(line);
  }

  std::vector<std::string> TakeEvents() override {
    // Messages the program posted are queued before the command, so the
    // client has handled them when it answers.
    standin_.Command("sync");
    return standin_.TakeEvents();
  }
  std::string TopRoomPane() override { return Field(standin_.Command("pane")); }
  // A reply without a number makes std::stoi throw instead of passing for zero windows.
  int SendImWindows() override { return std::stoi(Field(standin_.Command("send-ims"))); }
  bool NoticeShown() override { return Field(standin_.Command("notice-shown")) == "yes"; }

  WindowSystem& windows() override { return windows_; }
  EventLoop& loop() override { return loop_; }

 private:
  // An empty reply gives an empty string, which NoticeShown takes for no.
  static std::string Field(const std::vector<std::string>& reply) {
    return reply.empty() ? std::string() : reply.front();
  }

  // Declared first and so destroyed last: the window system and the loop are gone before it.
  StandinProcess standin_;
  User32WindowSystem windows_;
  Win32EventLoop loop_;
};

}  // namespace

std::unique_ptr<ClientWorld> MakeWin32World() { return std::make_unique<Win32World>(); }

}  // namespace rovanta
