#include "program/state/forms.h"

namespace rovanta {

void Forms::Load(FormId form) {
  if (Loaded(form)) return;
  states_[Index(form)] = FormState::Hidden;
  ui_.LoadForm(form);
  if (on_loaded_) on_loaded_(form);
  // Form1's Load is the program's start and Form2 has none; every other
  // window's Load makes it topmost.
  if (form != FormId::Form1 && form != FormId::Form2) StayOnTop(form);
}

void Forms::Show(FormId form) {
  Load(form);
  if (State(form) == FormState::Shown) return;
  states_[Index(form)] = FormState::Shown;
  ui_.ShowForm(form);
}

void Forms::Hide(FormId form) {
  Load(form);
  if (State(form) == FormState::Hidden) return;
  states_[Index(form)] = FormState::Hidden;
  ui_.HideForm(form);
}

void Forms::Minimise(FormId form) {
  Load(form);
  if (State(form) == FormState::Minimised) return;
  states_[Index(form)] = FormState::Minimised;
  ui_.MinimiseForm(form);
}

void Forms::Restored(FormId form) {
  if (State(form) == FormState::Minimised) states_[Index(form)] = FormState::Shown;
}

}  // namespace rovanta
