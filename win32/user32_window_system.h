// The window-system port on the real user32: the client's windows belong to
// another process. Sends are bounded as SendMessageTimeoutA with
// SMTO_NORMAL | SMTO_ABORTIFHUNG and 5 seconds, so that messages sent to this
// thread are handled while it waits. A control's text read for a reader that
// nobody waits on is read on a thread of its own and waited for no longer
// than that reader's bound. Change notifications come from
// SetWinEventHook on the client's process alone (the owner of the window
// given to WatchOwnerOf), set while someone listens and removed when the last
// listener goes; out of context, they arrive while this thread handles its
// messages, so they count as late. Where no hook can be set, there are none
// and callers poll.
#pragma once

#include <memory>

#include "ports/window_system.h"

namespace rovanta {

class User32WindowSystem : public WindowSystem {
 public:
  static constexpr unsigned kSendTimeoutMs = 5000;

  User32WindowSystem();
  ~User32WindowSystem() override;
  User32WindowSystem(const User32WindowSystem&) = delete;
  User32WindowSystem& operator=(const User32WindowSystem&) = delete;

  Hwnd FindWindow(const char* cls, const char* caption) override;
  Hwnd FindWindowEx(Hwnd parent, Hwnd after, const char* cls, const char* caption) override;
  Hwnd GetParent(Hwnd window) override;
  LResult SendMessage(Hwnd window, std::uint32_t msg, WParam wparam, LParam lparam) override;
  std::optional<LResult> TrySendMessage(Hwnd window, std::uint32_t msg, WParam wparam,
                                        LParam lparam, Millis bound) override;
  bool PostMessage(Hwnd window, std::uint32_t msg, WParam wparam, LParam lparam) override;
  int GetWindowTextLength(Hwnd window) override;
  int GetWindowText(Hwnd window, char* buffer, int max) override;
  std::optional<std::size_t> GetControlTextLength(Hwnd window, Millis bound) override;
  std::optional<std::string> GetControlTextFrom(Hwnd window, std::size_t offset,
                                                Millis bound) override;
  ChangeNotices Notices() const override;
  void WatchOwnerOf(Hwnd window) override;

  // As on a system where SetWinEventHook fails: no notices, callers poll.
  void RefuseHooks(bool refuse);
  // Whether WinEvent hooks are set now (on the watched process).
  bool Hooked() const;

  // The system's ANSI code page (the logic's text conversion assumes 1252).
  static unsigned AnsiCodePage();

  struct Hooks;
  struct Read;
  struct Reader;

 protected:
  void ListeningChanged(bool listening) override;

 private:
  std::shared_ptr<Read> Background(Hwnd window, bool text, Millis bound);
  void StopReader();

  std::unique_ptr<Hooks> hooks_;
  std::shared_ptr<Read> reading_;  // the last background read, maybe still under way
  std::shared_ptr<Reader> reader_;  // started at the first read
};

}  // namespace rovanta
