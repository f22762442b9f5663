/*
 * Puts the program's forms on the desktop as Win32 windows and turns their messages into calls on
 * the Program. LoadForm makes a View and hands its address to CreateWindowExA; Proc stores it with
 * the window and finds it again there for later messages. Calls from the program go the other way,
 * through views_, and those that act on one form do nothing while it has no window. Captions are
 * not kept here: Paint asks the program for them each time. CloseAll destroys the windows, but the
 * Views last until the destructor.
 */
#include "platform/win32/windows_api.h"
//
#include "shell/win32/win32_ui.h"

#include <map>
#include <vector>

#include "messages/message_log.h"
#include "platform/event_loop.h"
#include "platform/text.h"
#include "shell/program.h"
#include "shell/win32/resource_ids.h"

namespace rovanta {
namespace {

// Posted by PopupMenu to Form1's own window; the WM_APP range keeps it clear of the system's
// messages.
constexpr UINT kOpenMenu = WM_APP + 20;
// An inch is 1440 twips, which at 96 pixels an inch makes 15.
constexpr int kTwipsPerPixel = 15;

struct Rect {
  int left, top, width, height;  // twips
};

// Converts edges rather than sizes, so that controls which share an edge in twips share it in
// pixels too. Divisions truncate: Form2's height of 500 becomes 33.
RECT Pixels(const Rect& r) {
  return RECT{r.left / kTwipsPerPixel, r.top / kTwipsPerPixel,
              (r.left + r.width) / kTwipsPerPixel, (r.top + r.height) / kTwipsPerPixel};
}

struct LabelSpec {
  // The form and name together are what the program knows a label by: they go to it with mouse
  // events and caption requests.
  FormId form;
  const char* name;
  Rect place;
  const char* face;  // null: the toolkit's default font
  // Hundredths of a point: 975 is 9.75 points. Not read when face is null.
  int centipoints;
};

// As designed; the first that holds a point is the one under it.
constexpr LabelSpec kLabels[] = {
    {FormId::Form1, "Label1", {0, 0, 375, 255}, "Times New Roman", 975},
    {FormId::Form1, "Label5", {1680, 0, 255, 255}, "U001TCon", 975},
    {FormId::Form1, "Label4", {2040, 0, 255, 255}, "Times New Roman", 1125},
    {FormId::Form1, "Label6", {0, 600, 255, 255}, nullptr, 0},
    {FormId::Form1, "Label9", {240, 600, 615, 255}, nullptr, 0},
    {FormId::Form1, "Label7", {840, 600, 255, 255}, nullptr, 0},
    {FormId::Form1, "Label10", {1080, 600, 615, 255}, nullptr, 0},
    {FormId::Form1, "Label8", {1680, 600, 255, 255}, nullptr, 0},
    {FormId::Form1, "Label11", {1920, 600, 615, 255}, nullptr, 0},
    {FormId::Form1, "Label12", {240, 240, 2055, 375}, "Tahoma", 1200},
    {FormId::Form1, "Label2", {720, 1920, 1215, 495}, nullptr, 0},
    {FormId::Form9, "Label4", {0, 0, 1215, 255}, "Times New Roman", 825},
    {FormId::Form9, "Label3", {1680, 0, 1215, 255}, "Times New Roman", 825},
    {FormId::Form9, "Label2", {5160, 0, 735, 255}, "Times New Roman", 825},
    {FormId::Form9, "Label1", {7920, 0, 255, 255}, "Times New Roman", 825},
};

// An empty text rectangle marks a form that is not a panel; IsPanel relies on it.
struct FormPlacing {
  FormId form;
  Rect place;
  Rect text;    // panels: Text1
  Rect button;  // panels: Command1
};

constexpr FormPlacing kForms[] = {
    {FormId::Form1, {3570, 4005, 2340, 870}, {}, {}},
    {FormId::Form2, {0, 0, 1500, 500}, {}, {}},
    {FormId::Form4, {3495, 4380, 2565, 390}, {0, 0, 1695, 375}, {1680, 0, 855, 375}},
    {FormId::Form5, {3525, 4410, 2565, 375}, {0, 0, 1695, 375}, {1680, 0, 855, 375}},
    {FormId::Form6, {3510, 4425, 2595, 375}, {0, 0, 1695, 375}, {1680, 0, 855, 375}},
    {FormId::Form7, {3495, 4395, 2640, 360}, {0, 0, 1815, 375}, {1800, 0, 855, 375}},
    {FormId::Form8, {3375, 4350, 2640, 345}, {0, 0, 1815, 315}, {1800, 0, 855, 375}},
    {FormId::Form9, {2145, 3870, 8265, 1635}, {}, {}},
    {FormId::Form10, {3510, 4395, 2565, 390}, {0, 0, 1695, 375}, {1680, 0, 855, 375}},
};

// Form9's lists, in the order of the log's fields: screen name, message, source.
constexpr struct {
  const char* name;
  Rect place;
} kLists[] = {{"List1", {1440, 240, 1695, 1320}},
              {"List2", {3240, 240, 4935, 1320}},
              {"List3", {0, 240, 1335, 1320}}};

const FormPlacing& PlacingOf(FormId form) {
  for (const FormPlacing& placing : kForms) {
    if (placing.form == form) return placing;
  }
  // A form without a row is placed like Form1 and, having no text rectangle, is not taken for a
  // panel.
  return kForms[0];
}

bool IsPanel(FormId form) { return PlacingOf(form).text.width > 0; }

HFONT MakeFont(const char* face, int centipoints) {
  LOGFONTA lf{};
  // Negative, so that Windows matches the height of the characters and not of the whole cell. 825
  // gives 825 * 96 / 7200 = 11 pixels. The caller owns the font; here each one goes into
  // View::fonts, which CloseAll empties.
  lf.lfHeight = -MulDiv(centipoints, 96, 7200);
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
  return CreateFontIndirectA(&lf);
}

}  // namespace

// What one form's window needs between messages. A null hwnd means that the form is not loaded, or
// was closed.
struct Win32Ui::View {
  Win32Ui* ui = nullptr;
  FormId form = FormId::Form1;
  HWND hwnd = nullptr;
  HWND text = nullptr, button = nullptr;
  HWND lists[3] = {};
  std::map<std::string, HFONT> fonts;
  std::string pressed;  // the control a left press began on
  // Set by MinimiseForm alone, so that only the end of a minimising the program asked for is
  // reported as Restored.
  bool minimised = false;
  // True while PanelTextChanged writes to the edit box. Windows sends EN_CHANGE during that write,
  // and without this flag the program's own change would come back to it as typing.
  bool setting_text = false;
  // Refers to the caller's rows without owning them, so they must last until OpenMenu has run.
  std::span<const MenuItem> menu;
};

// Nested in Win32Ui so that the window procedure and its helpers can reach the private program_.
struct Win32Ui::Impl {
  static HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

  template <class F>
  static void Run(View& view, F&& handler) {
    // Until Attach is called there is no program, and events are dropped.
    if (view.ui->program_) RunHandler([&] { handler(*view.ui->program_); });
  }

  // Gives an empty name for the bare form. Right and bottom edges are outside a label: Form1's
  // Label9 covers x from 16 to 56, and as it stands before Label7, which starts at 56, it wins the
  // shared column.
  static std::string HitTest(const View& view, POINT p) {
    for (const LabelSpec& label : kLabels) {
      if (label.form != view.form) continue;
      const RECT r = Pixels(label.place);
      if (PtInRect(&r, p)) return label.name;
    }
    return {};
  }

  static void Paint(View& view) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(view.hwnd, &ps);
    RECT client;
    GetClientRect(view.hwnd, &client);
    const bool main = view.form == FormId::Form1;
    if (main) {
      // Remains as the background wherever the picture does not reach, or when it cannot be
      // loaded.
      FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      if (HBITMAP picture = static_cast<HBITMAP>(
              LoadImageA(Instance(), MAKEINTRESOURCEA(ROVANTA_BACKGROUND), IMAGE_BITMAP, 0, 0, 0))) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, picture);
        BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(picture);
      }
    } else {
      FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    }
    // Lets the picture show between the letters.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, main ? RGB(0, 255, 0) : RGB(0, 0, 0));
    for (const LabelSpec& label : kLabels) {
      if (label.form != view.form) continue;
      RECT r = Pixels(label.place);
      auto font = view.fonts.find(label.name);
      HGDIOBJ old = SelectObject(dc, font != view.fonts.end() ? font->second
                                                             : GetStockObject(DEFAULT_GUI_FONT));
      const std::string caption =
          view.ui->program_ ? Utf8ToAnsi(view.ui->program_->Caption(view.form, label.name)) : "";
      // DT_NOPREFIX draws an ampersand as it is instead of underlining the next letter.
      DrawTextA(dc, caption.c_str(), -1, &r, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
      SelectObject(dc, old);
    }
    EndPaint(view.hwnd, &ps);
  }

  // Builds the menu tree from flat rows that name their parents, shows it at the cursor and
  // destroys it again. A popup is made for each distinct parent name before any row is added, so a
  // submenu's handle is ready whatever the order of the rows.
  static void OpenMenu(View& view) {
    const std::span<const MenuItem> rows = view.menu;
    std::map<std::string_view, HMENU> popups;
    for (const MenuItem& row : rows) {
      if (!row.parent.empty()) popups.emplace(row.parent, nullptr);
    }
    for (auto& [name, menu] : popups) menu = CreatePopupMenu();
    HMENU root = nullptr;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const MenuItem& row = rows[i];
      const auto own = popups.find(row.name);
      if (row.parent.empty()) {
        // A row without a parent is not shown itself. The first such row that has children gives
        // the menu that opens.
        if (own != popups.end() && !root) root = own->second;
        continue;
      }
      const std::string caption = Utf8ToAnsi(row.caption);
      HMENU parent = popups[row.parent];
      if (own != popups.end()) {
        AppendMenuA(parent, MF_POPUP, reinterpret_cast<UINT_PTR>(own->second), caption.c_str());
      } else {
        // The id is the row's index plus kFirstMenuId, so row 4 gets 5. Proc looks the id up in
        // Program::Menu(), so the rows shown here must be in the same order as those.
        AppendMenuA(parent, MF_STRING, kFirstMenuId + i, caption.c_str());
      }
    }
    if (!root) return;
    POINT at;
    GetCursorPos(&at);
    // TrackPopupMenu needs its owner in the foreground, and a message posted after it, or the menu
    // may stay open when the user clicks elsewhere.
    SetForegroundWindow(view.hwnd);
    // The choice comes back as WM_COMMAND, like any other.
    TrackPopupMenu(root, 0, at.x, at.y, 0, view.hwnd, nullptr);
    PostMessageA(view.hwnd, WM_NULL, 0, 0);
    // Also destroys the submenus attached below the root, hence the IsMenu test on what is left.
    DestroyMenu(root);
    for (auto& [name, menu] : popups) {
      if (IsMenu(menu)) DestroyMenu(menu);  // any not attached to the tree
    }
  }

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lparam);
      // Stored at WM_NCCREATE, so that the messages which follow during creation already find
      // their View.
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* view = reinterpret_cast<View*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // Some messages, such as WM_GETMINMAXINFO, come before WM_NCCREATE, when there is no View yet.
    if (!view) return DefWindowProcA(hwnd, msg, wparam, lparam);
    // The casts to short keep the sign, as coordinates can be negative. Only the mouse messages
    // use this point.
    const POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    const FormId form = view->form;
    switch (msg) {
      case WM_PAINT:
        Paint(*view);
        return 0;
      case WM_ERASEBKGND:
        // Claims the erasing as done: Paint fills the whole client area itself, and a separate
        // erase would flicker.
        return 1;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN: {
        const std::string control = HitTest(*view, at);
        if (msg == WM_LBUTTONDOWN) view->pressed = control;
        Run(*view, [&](Program& p) { p.MouseDown(form, control); });
        return 0;
      }
      case WM_LBUTTONUP: {
        const std::string control = HitTest(*view, at);
        // A click needs the press and the release on the same label; letting go elsewhere, or on
        // the bare form, makes none.
        const bool click = !control.empty() && control == view->pressed;
        view->pressed.clear();
        if (click) Run(*view, [&](Program& p) { p.Click(form, control); });
        return 0;
      }
      case WM_MOUSEMOVE: {
        const std::string control = HitTest(*view, at);
        Run(*view, [&](Program& p) { p.MouseMove(form, control); });
        return 0;
      }
      case WM_COMMAND: {
        const HWND from = reinterpret_cast<HWND>(lparam);
        // A null window handle with a zero high word is a menu choice; the controls send their own
        // handle.
        if (from == nullptr && HIWORD(wparam) == 0) {
          const std::span<const MenuItem> rows =
              view->ui->program_ ? view->ui->program_->Menu() : std::span<const MenuItem>();
          // Id 5 is row 4. Id 0 would wrap to a huge number, and the tests on the next line reject
          // it.
          const std::size_t row = LOWORD(wparam) - static_cast<std::size_t>(kFirstMenuId);
          if (LOWORD(wparam) >= kFirstMenuId && row < rows.size()) {
            const std::string name(rows[row].name);
            Run(*view, [&](Program& p) { p.ChooseMenuItem(name); });
          }
        } else if (from && from == view->text && HIWORD(wparam) == EN_CHANGE &&
                   !view->setting_text) {
          const int length = GetWindowTextLengthA(from);
          std::string text(static_cast<std::size_t>(length) + 1, '\0');
          // The buffer has one extra place for the terminating zero, and is cut here to the
          // characters really copied.
          text.resize(static_cast<std::size_t>(GetWindowTextA(from, text.data(), length + 1)));
          Run(*view, [&](Program& p) { p.TypeText(form, AnsiToUtf8(text)); });
        } else if (from && from == view->button && HIWORD(wparam) == BN_CLICKED) {
          Run(*view, [&](Program& p) { p.Click(form, "Command1"); });
        }
        return 0;
      }
      case WM_CLOSE:
        if (form == FormId::Form1) Run(*view, [](Program& p) { p.SystemClose(); });
        // Returning without DefWindowProcA keeps the window from being destroyed: Form1 leaves the
        // decision to the program, and other forms ignore the request.
        return 0;
      case WM_SIZE:
        if (wparam == SIZE_RESTORED && view->minimised) {
          view->minimised = false;
          Run(*view, [&](Program& p) { p.Restored(form); });
        }
        return 0;
      case kOpenMenu:
        OpenMenu(*view);
        return 0;
      default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
  }
};

Win32Ui::Win32Ui() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &Impl::Proc;
  wc.hInstance = Impl::Instance();
  wc.hIcon = LoadIconA(wc.hInstance, MAKEINTRESOURCEA(ROVANTA_ICON));
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.lpszClassName = kFormClass;
  RegisterClassExA(&wc);
}

Win32Ui::~Win32Ui() {
  // Must come before the deletes, because destroying a window sends it messages that still reach
  // its View.
  CloseAll();
  for (View*& view : views_) {
    delete view;
    view = nullptr;
  }
}

// Does nothing when the window exists. After CloseAll the old View is used again with a new
// window. The window is created without WS_VISIBLE, so it stays hidden until ShowForm.
void Win32Ui::LoadForm(FormId form) {
  View*& slot = views_[static_cast<std::size_t>(form)];
  if (slot && slot->hwnd) return;
  if (!slot) slot = new View;
  View& view = *slot;
  // Set before the window is created, since Proc reads the View during CreateWindowExA.
  view.ui = this;
  view.form = form;
  const FormPlacing& placing = PlacingOf(form);
  const RECT place = Pixels(placing.place);
  const char* caption = form == FormId::Form1 ? "Rovanta 2.0" : FormName(form);
  view.hwnd = CreateWindowExA(WS_EX_TOOLWINDOW, kFormClass, caption, WS_POPUP | WS_CLIPCHILDREN,
                              place.left, place.top, place.right - place.left,
                              place.bottom - place.top, nullptr, nullptr, Impl::Instance(), &view);
  for (const LabelSpec& label : kLabels) {
    if (label.form == form && label.face) {
      view.fonts[label.name] = MakeFont(label.face, label.centipoints);
    }
  }
  if (IsPanel(form)) {
    HFONT font = MakeFont("Times New Roman", 825);
    // The controls do not own a font given by WM_SETFONT; the map keeps it so that CloseAll can
    // delete it.
    view.fonts["Text1"] = font;
    const RECT t = Pixels(placing.text), b = Pixels(placing.button);
    view.text = CreateWindowExA(WS_EX_CLIENTEDGE, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL,
                                t.left, t.top, t.right - t.left, t.bottom - t.top, view.hwnd,
                                nullptr, Impl::Instance(), nullptr);
    view.button = CreateWindowExA(0, "Button", "OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, b.left,
                                  b.top, b.right - b.left, b.bottom - b.top, view.hwnd, nullptr,
                                  Impl::Instance(), nullptr);
    SendMessageA(view.text, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageA(view.button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (program_) PanelTextChanged(form, program_->PanelText(form));
  }
  if (form == FormId::Form9) {
    HFONT font = MakeFont("Times New Roman", 825);
    view.fonts["List"] = font;
    for (std::size_t i = 0; i < std::size(kLists); ++i) {
      const RECT r = Pixels(kLists[i].place);
      // LBS_NOINTEGRALHEIGHT keeps the designed height, which a list box would otherwise cut down
      // to whole rows.
      view.lists[i] = CreateWindowExA(WS_EX_CLIENTEDGE, "ListBox", kLists[i].name,
                                      WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT,
                                      r.left, r.top, r.right - r.left, r.bottom - r.top, view.hwnd,
                                      nullptr, Impl::Instance(), nullptr);
      SendMessageA(view.lists[i], WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    // The entries kept from an earlier run, there before the window first loads.
    if (program_) {
      const MessageLog& log = program_->Log();
      // LogEntryAdded needs the window and all three list boxes, so this comes after they are
      // made.
      for (std::size_t i = 0; i < log.Count(); ++i)
        LogEntryAdded(log.Source(i), log.Name(i), log.Message(i));
    }
  }
}

void Win32Ui::ShowForm(FormId form) {
  if (View* view = views_[static_cast<std::size_t>(form)]; view && view->hwnd) {
    // SW_RESTORE brings WM_SIZE while the flag is still set, so Proc reports Restored to the
    // program before this call returns.
    ShowWindow(view->hwnd, view->minimised ? SW_RESTORE : SW_SHOW);
    view->minimised = false;
    UpdateWindow(view->hwnd);
  }
}

void Win32Ui::HideForm(FormId form) {
  if (View* view = views_[static_cast<std::size_t>(form)]; view && view->hwnd) {
    ShowWindow(view->hwnd, SW_HIDE);
  }
}

void Win32Ui::MinimiseForm(FormId form) {
  if (View* view = views_[static_cast<std::size_t>(form)]; view && view->hwnd) {
    view->minimised = true;
    ShowWindow(view->hwnd, SW_MINIMIZE);
  }
}

void Win32Ui::StayOnTop(FormId form) {
  if (View* view = views_[static_cast<std::size_t>(form)]; view && view->hwnd) {
    SetWindowPos(view->hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
}

void Win32Ui::DragForm(FormId form) {
  if (View* view = views_[static_cast<std::size_t>(form)]; view && view->hwnd) {
    // Gives up any mouse capture, which would otherwise keep the mouse from the move that follows.
    ReleaseCapture();
    // The window manager moves the window until the button is let go.
    SendMessageA(view->hwnd, WM_SYSCOMMAND, 0xF012, 0);
  }
}

void Win32Ui::CaptionChanged(FormId form, std::string_view, const std::string&) {
  if (View* view = views_[static_cast<std::size_t>(form)]; view && view->hwnd) {
    // Repaints the whole form, whichever label changed; Paint then fetches the new caption.
    InvalidateRect(view->hwnd, nullptr, FALSE);
  }
}

void Win32Ui::PanelTextChanged(FormId panel, const std::string& text) {
  View* view = views_[static_cast<std::size_t>(panel)];
  if (!view || !view->text) return;
  view->setting_text = true;
  SetWindowTextA(view->text, Utf8ToAnsi(text).c_str());
  view->setting_text = false;
}

void Win32Ui::PopupMenu(std::span<const MenuItem> menu) {
  View* view = views_[static_cast<std::size_t>(FormId::Form1)];
  if (!view || !view->hwnd) return;
  // Opened from the loop, so that this returns at once.
  view->menu = menu;
  PostMessageA(view->hwnd, kOpenMenu, 0, 0);
}

void Win32Ui::MessageBox(const std::string& caption, const std::string& text) {
  View* main = views_[static_cast<std::size_t>(FormId::Form1)];
  // Runs its own message loop until the box is answered, so timers and paint messages are still
  // handled meanwhile. Form1, when loaded, is the owner and is disabled for that time.
  MessageBoxA(main ? main->hwnd : nullptr, Utf8ToAnsi(text).c_str(), Utf8ToAnsi(caption).c_str(),
              MB_OK);
}

void Win32Ui::LogEntryAdded(const std::string& source, const std::string& name,
                            const std::string& message) {
  View* view = views_[static_cast<std::size_t>(FormId::Form9)];
  if (!view || !view->hwnd) return;
  // Reordered to match kLists. Each list gets one string per entry, so the same index in all three
  // is the same entry.
  const std::string fields[] = {name, message, source};
  for (std::size_t i = 0; i < 3; ++i) {
    SendMessageA(view->lists[i], LB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(Utf8ToAnsi(fields[i]).c_str()));
  }
}

void Win32Ui::LogCleared() {
  View* view = views_[static_cast<std::size_t>(FormId::Form9)];
  if (!view || !view->hwnd) return;
  for (HWND list : view->lists) SendMessageA(list, LB_RESETCONTENT, 0, 0);
}

void Win32Ui::CloseAll() {
  for (View* view : views_) {
    if (!view || !view->hwnd) continue;
    const HWND window = view->hwnd;
    // The handles are cleared before DestroyWindow, so that a call arriving during it finds the
    // form closed. The child controls go with their parent, and the fonts are deleted only after
    // the windows that used them.
    view->hwnd = view->text = view->button = nullptr;
    for (HWND& list : view->lists) list = nullptr;
    DestroyWindow(window);
    for (auto& [name, font] : view->fonts) DeleteObject(font);
    view->fonts.clear();
  }
}

}  // namespace rovanta
