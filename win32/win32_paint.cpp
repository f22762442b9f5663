// A form's face: its labels painted off-screen over the background picture,
// the label under a point, and its child windows placed at its DPI.
#include "core/text.h"
#include "program/shell/controls.h"
#include "win32/win32_views.h"

namespace rovanta {

using namespace win32_views;

std::string Win32Ui::Impl::CaptionOf(const View& view, const layout::Control& control) const {
  // The title label shows the status while there is one, in its short form.
  if (program && view.form == FormId::Form1 && control.name == controls::main_window::kTitle &&
      !program->Status().empty())
    return Utf8ToAnsi(std::string(Program::StatusTitle(program->Status())));
  return program ? Utf8ToAnsi(program->Caption(view.form, control.name))
                 : Utf8ToAnsi(std::string(control.caption));
}

// The point is in client pixels, the same space Paint draws in. Labels are tried in design order
// and the first that contains the point wins. PtInRect leaves out the right and bottom edges, so
// labels that touch do not both match. An empty string means no label.
std::string Win32Ui::Impl::HitTest(const View& view, POINT p) {
  for (const layout::Control& control : view.design->controls) {
    if (control.kind != layout::Kind::Label) continue;
    const RECT r = PixelRect(control.rect, view.dpi);
    if (PtInRect(&r, p)) return std::string(control.name);
  }
  return {};
}

// Draws the whole client area off-screen and puts it on the screen at once.
void Win32Ui::Impl::Paint(View& view) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(view.hwnd, &ps);
  RECT client;
  GetClientRect(view.hwnd, &client);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP canvas = CreateCompatibleBitmap(dc, client.right, client.bottom);
  HGDIOBJ old_canvas = SelectObject(mem, canvas);
  const bool main = view.form == FormId::Form1;
  if (main) {
    FillRect(mem, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (background) {
      HDC picture = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(picture, background);
      SetStretchBltMode(mem, HALFTONE);
      StretchBlt(mem, 0, 0, Scale(layout::kBackgroundWidth, view.dpi),
                 Scale(layout::kBackgroundHeight, view.dpi), picture, 0, 0,
                 layout::kBackgroundWidth, layout::kBackgroundHeight, SRCCOPY);
      SelectObject(picture, old);
      DeleteDC(picture);
    }
  } else {
    FillRect(mem, &client, GetSysColorBrush(COLOR_BTNFACE));
  }
  SetBkMode(mem, TRANSPARENT);
  const layout::Rgb text = layout::kMainLabelText;
  SetTextColor(mem, main ? RGB(text.r, text.g, text.b) : GetSysColor(COLOR_BTNTEXT));
  for (const layout::Control& control : view.design->controls) {
    if (control.kind != layout::Kind::Label) continue;
    RECT r = PixelRect(control.rect, view.dpi);
    const std::string caption = CaptionOf(view, control);
    view.shown[std::string(control.name)] = caption;
    HGDIOBJ old = SelectObject(mem, FittedFont(view, control, caption, mem));
    DrawTextA(mem, caption.c_str(), static_cast<int>(caption.size()), &r,
              DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(mem, old);
  }
  // The main window's button-label with the keyboard is framed, as a focused
  // button is.
  if (main && GetFocus() == view.hwnd) {
    for (const layout::Control& control : view.design->controls) {
      if (control.name != kKeyLabels[view.focus % std::size(kKeyLabels)]) continue;
      RECT r = PixelRect(control.rect, view.dpi);
      SetTextColor(mem, RGB(text.r, text.g, text.b));
      SetBkColor(mem, RGB(0, 0, 0));
      DrawFocusRect(mem, &r);
    }
  }
  BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
         ps.rcPaint.bottom - ps.rcPaint.top, mem, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
  SelectObject(mem, old_canvas);
  DeleteObject(canvas);
  DeleteDC(mem);
  EndPaint(view.hwnd, &ps);
}

// Places and fonts of a view's windows at its DPI.
void Win32Ui::Impl::Place(View& view) {
  const layout::Control* controls = view.design->controls.data();
  for (std::size_t i = 0; i < view.design->controls.size(); ++i) {
    const layout::Control& control = controls[i];
    // Controls are matched to windows by name. One with no window of its own, such as a label,
    // leaves this null and is skipped.
    HWND child = nullptr;
    if (control.name == controls::panel::kText) child = view.text;
    if (control.name == controls::panel::kOk) child = view.button;
    for (std::size_t l = 0; l < std::size(kLogLists); ++l) {
      if (control.name == kLogLists[l]) child = view.lists[l];
    }
    if (!child) continue;
    const RECT r = PixelRect(control.rect, view.dpi);
    MoveWindow(child, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    HFONT font = Font(Face(DesignedFont(view, control).family),
                      FontPixels(DesignedFont(view, control), view.dpi));
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  // Runs after the loop because a list's font decides the row height it asks for. If the lists ask
  // for 16, 18 and 16 pixels, all three get 18.
  if (view.lists[0]) EqualiseLogRows(view);
  InvalidateRect(view.hwnd, nullptr, TRUE);
}

}  // namespace rovanta
