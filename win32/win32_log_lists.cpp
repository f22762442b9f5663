// The message log's window: one list box a field (screen name, message,
// source), one row an entry.
#include "core/text.h"
#include "program/messages/message_log.h"
#include "win32/win32_views.h"

namespace rovanta {

using namespace win32_views;

void Win32Ui::Impl::CreateLogLists(View& view, const layout::Control& control) {
  for (std::size_t l = 0; l < std::size(kLogLists); ++l) {
    if (control.name != kLogLists[l]) continue;
    view.lists[l] = CreateWindowExA(WS_EX_CLIENTEDGE, "ListBox", std::string(control.name).c_str(),
                                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0,
                                    0, 0, 0, view.hwnd, nullptr, Instance(), nullptr);
  }
}

// The log's entries so far, some perhaps kept from an earlier run.
void Win32Ui::Impl::FillLogLists(View& view) {
  if (!view.lists[0] || !program) return;
  const MessageLog& log = program->Log();
  for (std::size_t i = 0; i < log.Count(); ++i) {
    AddLogRow(view, log.Source(i), log.Name(i), log.Message(i));
  }
}

void Win32Ui::Impl::AddLogRow(View& view, const std::string& source, const std::string& name,
                              const std::string& message) {
  const std::string fields[] = {name, message, source};
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    SendMessageA(view.lists[i], LB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(Utf8ToAnsi(fields[i]).c_str()));
  }
}

void Win32Ui::Impl::ClearLogLists(View& view) {
  for (HWND list : view.lists) SendMessageA(list, LB_RESETCONTENT, 0, 0);
}

}  // namespace rovanta
