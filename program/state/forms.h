// Which of the program's windows are loaded, hidden, shown or minimised: the
// one record of it. Windows are created on first use and stay until the end;
// the settings panels and the message log make themselves topmost as they load.
#pragma once

#include <array>
#include <functional>

#include "ports/user_interface.h"

namespace rovanta {

class Forms {
 public:
  explicit Forms(UserInterface& ui) : ui_(ui) {}

  FormState State(FormId form) const { return states_[Index(form)]; }
  bool Loaded(FormId form) const { return State(form) != FormState::Unloaded; }

  // Creates the window hidden if it is not loaded yet, and runs its Load event.
  void Load(FormId form);
  void Show(FormId form);
  void Hide(FormId form);
  void Minimise(FormId form);
  // The window manager changed the state itself (a restore, say).
  void Restored(FormId form);

  void StayOnTop(FormId form) { ui_.StayOnTop(form); }
  void Drag(FormId form) { ui_.DragForm(form); }

  // Called as a form loads, before its Load event, so that its view can be
  // given its values.
  void SetOnLoaded(std::function<void(FormId)> on_loaded) { on_loaded_ = std::move(on_loaded); }

 private:
  static std::size_t Index(FormId form) { return static_cast<std::size_t>(form); }

  UserInterface& ui_;
  std::array<FormState, std::size(kAllForms)> states_{};
  std::function<void(FormId)> on_loaded_;
};

}  // namespace rovanta
