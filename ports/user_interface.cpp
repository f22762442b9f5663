// The names of the program's windows and of their states, as the trace and
// the views give them.
#include "ports/user_interface.h"

#include <string_view>

namespace rovanta {

namespace {
constexpr std::string_view kFormNames[] = {"Form1", "Form2", "Form4", "Form5", "Form6",
                                           "Form7", "Form8", "Form9", "Form10"};
}  // namespace

const char* FormName(FormId form) { return kFormNames[static_cast<int>(form)].data(); }

std::optional<FormId> FormFromName(std::string_view name) {
  for (FormId form : kAllForms) {
    if (name == FormName(form)) return form;
  }
  return std::nullopt;
}

const char* FormStateName(FormState state) {
  switch (state) {
    case FormState::Unloaded: return "unloaded";
    case FormState::Hidden: return "hidden";
    case FormState::Shown: return "shown";
    case FormState::Minimised: return "minimised";
  }
  return "unloaded";
}

}  // namespace rovanta
