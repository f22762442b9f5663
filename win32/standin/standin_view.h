// The Win32 stand-in client as a window a person can use: its windows placed
// and painted (the room pane, the people list, the IM and Send Instant Message
// windows), and a strip at the top of the frame to speak or send an IM as
// anyone and to make the client misbehave. It changes nothing the program
// sees: no text, no window order, no class.
//
// It watches the stand-in's thread for its windows as they are made (a CBT
// hook) and subclasses those of the client's classes; the stand-in hands it
// what the strip's controls do.
#pragma once

#include <functional>
#include <string>

namespace rovanta {

struct StandinActions {
  std::function<void(const std::string& name, const std::string& text)> say, im;
  std::function<void(const std::string& name)> room_open, sign_on;
  std::function<void()> room_close, sign_off, notice_next, ignore_keywords;
  std::function<void(unsigned ms)> hang;
  std::function<void(int characters)> pane_limit;  // 0: no cap
};

// Call on the stand-in's window thread before its first window is made.
void InstallStandinView(StandinActions actions);

}  // namespace rovanta
