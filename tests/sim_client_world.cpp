#include "client_world.h"
#include "world/control_line.h"
#include "world/desktop_world.h"

namespace rovanta {
namespace {

class Recorder : public ClientObserver {
 public:
  std::vector<std::string> events;
  void Chat(const std::string& text) override { Add("chat", {text}); }
  void ChatOther(const std::string& room, const std::string& text) override {
    Add("chat-other", {room, text});
  }
  void Keyword(const std::string& text) override { Add("keyword", {text}); }
  void ImSent(const std::string& to, const std::string& text) override { Add("im-sent", {to, text}); }
  void Notice(const std::string& text) override { Add("notice", {text}); }
  void NoticeDismissed() override { Add("notice-dismissed", {}); }
  void ImReply(const std::string& with, const std::string& text) override {
    Add("im-reply", {with, text});
  }
  void ImClosed(const std::string& with) override { Add("im-closed", {with}); }
  void ImsSwitched(bool on) override { Add("ims", {on ? "on" : "off"}); }
  void ImHeld(const std::string& from) override { Add("im-held", {from}); }

 private:
  void Add(const char* kind, const std::vector<std::string>& fields) {
    events.push_back(EventLine(kind, fields));
  }
};

class SimClientWorld : public ClientWorld {
 public:
  SimClientWorld() { client_.SetObserver(&recorder_); }

  void Start(const ClientSetup& setup) override { client_.Start(setup); }
  void Say(const std::string& name, const std::string& text) override { client_.Say(name, text); }
  void Im(const std::string& from, const std::string& text) override { client_.Im(from, text); }
  void RoomOpen(const std::string& name) override { client_.RoomOpen(name); }
  void RoomClose() override { client_.RoomClose(); }
  void SignOff() override { client_.SignOff(); }
  void SignOn(const std::string& name) override { client_.SignOn(name); }
  void Hang(Millis duration) override { client_.Hang(duration); }
  void NoticeOnNextSend() override { client_.NoticeOnNextSend(); }
  void CallBack(bool on) override { client_.SetCallBack(on); }

  void OpenBareChild(const std::string& caption, const std::vector<std::string>& classes) override {
    client_.OpenBareChild(caption, classes);
  }

  std::vector<std::string> TakeEvents() override {
    // What is already due runs before the list is taken, so an event caused by a pending task
    // falls in this batch and not in the next.
    loop_.RunNow([this] { loop_.RunPending(); });
    // Leaves an empty list behind: a second call gives only what came since the first.
    return std::exchange(recorder_.events, {});
  }
  std::string TopRoomPane() override { return client_.TopRoomPane(); }
  int SendImWindows() override { return client_.SendImWindows(); }
  bool NoticeShown() override { return client_.NoticeShown(); }

  WindowSystem& windows() override { return desktop_; }
  EventLoop& loop() override { return loop_; }

 private:
  Recorder recorder_;
  DesktopWorld world_;
  VirtualLoop& loop_ = world_.loop;
  SimDesktop& desktop_ = world_.desktop;
  StandinClient& client_ = world_.client;
};

}  // namespace

std::unique_ptr<ClientWorld> MakeSimWorld() { return std::make_unique<SimClientWorld>(); }

}  // namespace rovanta
