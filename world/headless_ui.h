// The user interface without windows: it keeps nothing of its own and writes
// what a person would have seen to the trace. A message box is answered with
// OK at once; the menu pops up and closes.
#pragma once

#include "ports/user_interface.h"
#include "world/trace.h"

namespace rovanta {

class HeadlessUi : public UserInterface {
 public:
  explicit HeadlessUi(Trace& trace) : trace_(trace) {}

  void LoadForm(FormId) override {}
  void ShowForm(FormId form) override { trace_.Write("shown", FormName(form)); }
  void HideForm(FormId form) override { trace_.Write("hidden", FormName(form)); }
  void MinimiseForm(FormId form) override { trace_.Write("minimised", FormName(form)); }
  void StayOnTop(FormId form) override { trace_.Write("topmost", FormName(form)); }
  void DragForm(FormId form) override { trace_.Write("drag", FormName(form)); }
  void CaptionChanged(FormId, std::string_view, const std::string&) override {}
  void StatusChanged(const std::string& status) override { trace_.WriteQuoted("status", status); }
  void PanelTextChanged(FormId, const std::string&) override {}
  void PopupMenu(std::span<const MenuItem>) override {}
  void MessageBox(const std::string& caption, const std::string& text) override;
  void LogEntryAdded(const std::string& source, const std::string& name,
                     const std::string& message) override;
  void LogCleared() override { trace_.Write("log-cleared"); }
  void AwayChanged(bool away) override { trace_.Write("away", away ? "start" : "back"); }
  void Notify(const std::string& text) override { trace_.WriteQuoted("notify", text); }
  // Not a line of the trace: "show log" tells what the log holds.
  void LogTrimmed(std::size_t) override {}
  void CloseAll() override { trace_.Write("exit"); }

 private:
  Trace& trace_;
};

}  // namespace rovanta
