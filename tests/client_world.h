// A chat client to run the client operations against, in one of two worlds:
// the stand-in on the simulated desktop in this process ("sim"), or the Win32
// stand-in program, rovanta-standin.exe, in another process on the real
// window manager ("win32", Windows build only). The shared tests in
// client_world_test.cpp run unchanged in both.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/event_loop.h"
#include "ports/window_system.h"
#include "world/standin_client.h"

namespace rovanta {

class ClientWorld {
 public:
  virtual ~ClientWorld() = default;

  virtual void Start(const ClientSetup& setup) = 0;
  virtual void Say(const std::string& name, const std::string& text) = 0;
  virtual void Im(const std::string& from, const std::string& text) = 0;
  virtual void RoomOpen(const std::string& name) = 0;
  virtual void RoomClose() = 0;
  virtual void SignOff() = 0;
  virtual void SignOn(const std::string& name) = 0;
  virtual void Hang(Millis duration) = 0;
  virtual void NoticeOnNextSend() = 0;
  // Whether the client sends a message back to the program's windows while
  // it handles each character (where the world can).
  virtual void CallBack(bool on) = 0;
  // An inner window ("AOL Child") on top, with the caption and one child of
  // each class, found in the order given.
  virtual void OpenBareChild(const std::string& caption, const std::vector<std::string>& classes) = 0;

  // Lets the client handle everything it was sent or posted so far, and gives
  // what it did since the last call, as control lines (EventLine).
  virtual std::vector<std::string> TakeEvents() = 0;
  virtual std::string TopRoomPane() = 0;
  virtual int SendImWindows() = 0;
  virtual bool NoticeShown() = 0;

  // The program's side: the window system that reaches this client, and the
  // loop the operations wait in.
  virtual WindowSystem& windows() = 0;
  virtual EventLoop& loop() = 0;
};

std::unique_ptr<ClientWorld> MakeSimWorld();
#ifdef _WIN32
std::unique_ptr<ClientWorld> MakeWin32World();
#endif

}  // namespace rovanta
