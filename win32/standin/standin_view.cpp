#include "win32/windows_api.h"
//
#include "win32/standin/standin_view.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "world/client_windows.h"

namespace rovanta {
namespace {

using namespace standin;

// Posted rather than sent, so that it is handled from the message queue and not in the middle of a
// window's creation.
constexpr UINT kLayOut = WM_APP + 40;
// The strip is looked up under its frame by this class, which is also how ViewProc knows whether
// it has been made yet.
constexpr const char* kStripClass = "RovantaStandinStrip";

// Even the "As" label has an id of its own, because LayOutStrip finds each control by id.
enum StripControl {
  kAs = 199, kName = 200, kText, kSay, kIm, kHang, kNotice, kIgnore, kOther, kOpenRoom, kCloseRoom,
  kSignOff, kSignOn, kCap, kSetCap
};

// The top also tells the row: top / 30 is 0 for 4 and 8, and 1 for 34. What is left beyond 4
// pushes the control down within its row, so "As" at 8 sits 4 lower than the edits beside it.
struct StripItem {
  int id;
  const char* cls;
  const char* text;
  int left, top, width;
};
// Two rows as designed at 96 dots per inch: speak as anyone; then the
// client's failure modes. Laid out at the screen's DPI in their order, a row
// that does not fit the window's width going on in the next.
constexpr StripItem kStrip[] = {
    {kAs, "Static", "As", 6, 8, 20},
    {kName, "Edit", "Ann", 28, 4, 80},
    {kText, "Edit", "", 112, 4, 330},
    {kSay, "Button", "Say in room", 446, 4, 100},
    {kIm, "Button", "Send as IM", 550, 4, 100},
    {kHang, "Button", "Hang 6 s", 6, 34, 80},
    {kNotice, "Button", "Notice on next send", 90, 34, 140},
    {kIgnore, "Button", "Ignore keywords", 234, 34, 120},
    {kOther, "Edit", "Lobby 13", 358, 34, 90},
    {kOpenRoom, "Button", "Open room", 452, 34, 84},
    {kSignOn, "Button", "Sign on as", 540, 34, 84},
    {kCloseRoom, "Button", "Close room", 628, 34, 84},
    {kSignOff, "Button", "Sign off", 716, 34, 70},
    {kCap, "Edit", "0", 654, 4, 50},
    {kSetCap, "Button", "Cap pane", 708, 4, 78},
};

// An action left empty is skipped by StripProc, so its button does nothing.
StandinActions actions;
HHOOK cbt_hook = nullptr;
// The procedure each subclassed window had before ViewProc. An entry lives from CbtProc to the
// window's WM_NCDESTROY, so a handle that Windows uses again starts afresh.
std::map<HWND, WNDPROC> originals;
HFONT ui_font = nullptr;

// The buffer starts zeroed, so a failed call gives an empty name; a name over 63 characters is
// cut.
std::string ClassOf(HWND w) {
  char name[64] = {};
  GetClassNameA(w, name, sizeof name);
  return name;
}

// One byte more than the length is reserved for the terminating null, then the string is cut to
// what was really copied: a length of 5 takes a buffer of 6 and ends at 5.
std::string TextOf(HWND w) {
  const int length = GetWindowTextLengthA(w);
  std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
  text.resize(static_cast<std::size_t>(std::max(GetWindowTextA(w, text.data(), length + 1), 0)));
  return text;
}

// Gives the children in window order, topmost first, as a list taken before the caller moves
// anything.
std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> all;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) all.push_back(c);
  return all;
}

// Places on the strip are designed at 96 dots per inch and scaled to the
// screen's, as the message font is, so that no caption is clipped.
int Scaled(int pixels) {
  // The resolution is asked for once and kept. At 144 dots per inch a row of 30 becomes 45.
  static const int dpi = [] {
    HDC screen = GetDC(nullptr);
    const int d = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return d > 0 ? d : 96;
  }();
  return MulDiv(pixels, dpi, 96);
}

// Made at the first use and then shared by Paint and the strip's controls, which go on using it,
// so it must not be deleted while they live.
HFONT Font() {
  if (!ui_font) {
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    ui_font = CreateFontIndirectA(&metrics.lfMessageFont);
  }
  return ui_font;
}

// The people list holds no items of its own: it shows who has spoken in the
// room's pane, each once.
std::string People(HWND list) {
  // The pane is found as a sibling of the list, so the list stays empty in a window that has no
  // text pane.
  const HWND pane = FindWindowExA(GetParent(list), nullptr, cls::RichText, nullptr);
  if (!pane) return {};
  const std::string talk = TextOf(pane);
  std::vector<std::string> seen;
  // Goes line by line: "Pat:\thi", "Sam:\tyo", "Pat:\tbye" give Pat and Sam, in the order they
  // first spoke.
  for (std::size_t from = 0; from < talk.size();) {
    std::size_t end = talk.find("\r\n", from);
    if (end == std::string::npos) end = talk.size();
    const std::size_t tab = talk.find(":\t", from);
    // The search runs on past the line's end, so a match beyond it belongs to a later line and
    // must not count for this one.
    if (tab != std::string::npos && tab < end) {
      const std::string name = talk.substr(from, tab - from);  // "Name:\ttext" lines
      if (std::find(seen.begin(), seen.end(), name) == seen.end()) seen.push_back(name);
    }
    // Without a closing line break, end is the text's size, and this step past it ends the loop.
    from = end + 2;
  }
  std::string shown;
  for (const std::string& name : seen) shown += name + "\r\n";
  return shown;
}

// A text window shows its text from the top, or its last lines when they do
// not all fit (a chat pane, a conversation); icons look like buttons.
void Paint(HWND w) {
  PAINTSTRUCT ps;
  // BeginPaint also marks the window as painted; without it Windows would go on sending WM_PAINT.
  HDC dc = BeginPaint(w, &ps);
  RECT r;
  GetClientRect(w, &r);
  const std::string cls_name = ClassOf(w);
  const bool icon = cls_name == cls::Icon;
  FillRect(dc, &r, GetSysColorBrush(icon ? COLOR_BTNFACE : COLOR_WINDOW));
  if (icon) DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
  else if (cls_name != cls::Static) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
  HGDIOBJ old = SelectObject(dc, Font());
  SetBkMode(dc, TRANSPARENT);
  std::string text = TextOf(w);
  if (cls_name == cls::Listbox) text = People(w);
  // DrawTextA expands no tabs with the flags used here, so the tab after a speaker's name is drawn
  // as a blank.
  for (char& c : text)
    if (c == '\t') c = ' ';
  RECT inner = r;
  InflateRect(&inner, -4, -3);
  if (icon && text.empty()) {
    // Number the icons as they come, so that a person can tell them apart.
    int n = 1;
    for (HWND s = GetWindow(w, GW_HWNDPREV); s; s = GetWindow(s, GW_HWNDPREV))
      if (ClassOf(s) == cls::Icon) ++n;
    text = std::to_string(n);
  }
  const UINT flags = icon ? DT_CENTER | DT_VCENTER | DT_SINGLELINE : DT_WORDBREAK | DT_NOPREFIX;
  RECT measure = inner;
  // DT_CALCRECT draws nothing and only sets the height the wrapped text needs.
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &measure, flags | DT_CALCRECT);
  const int overflow = (measure.bottom - measure.top) - (inner.bottom - inner.top);
  // Text 120 high in a space of 80 starts 40 higher, which brings its last line to the bottom
  // edge.
  if (!icon && overflow > 0) inner.top -= overflow;  // the end shows
  // Keeps text that was moved up from running over the edge drawn around the window.
  IntersectClipRect(dc, r.left + 2, r.top + 2, r.right - 2, r.bottom - 2);
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &inner, flags);
  // The shared font must be out of the device context before EndPaint gives that back.
  SelectObject(dc, old);
  EndPaint(w, &ps);
}

// Places an inner window's children by kind: text panes stacked, the people
// list to the right, icons in a row below, a title on top.
void LayOut(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  std::vector<HWND> texts, icons, lists, statics, others;
  // Sorted by kind first, because the space left for the text panes depends on whether there are
  // icons and lists. Within a kind the window order is kept.
  for (HWND c : Children(window)) {
    const std::string k = ClassOf(c);
    if (k == cls::RichText) texts.push_back(c);
    else if (k == cls::Icon) icons.push_back(c);
    else if (k == cls::Listbox) lists.push_back(c);
    else if (k == cls::Static) statics.push_back(c);
    else others.push_back(c);
  }
  const int w = static_cast<int>(r.right), h = static_cast<int>(r.bottom), m = 4;
  int top = m;
  for (HWND s : statics) {
    MoveWindow(s, m, top, w - 2 * m, 20, TRUE);
    top += 22;
  }
  const int icon_row = icons.empty() ? 0 : 30;
  // A quarter of the width, at most 140. With a width of 300 the list takes 75, text_right is 217,
  // and the list runs from 221 to 296.
  const int list_width = lists.empty() ? 0 : std::min(140, w / 4);
  const int text_right = w - m - (list_width ? list_width + m : 0);
  const int bottom = h - m - icon_row;
  // The first text pane takes the room; the others (an input line) are short.
  const int short_height = 44;
  // With a height of 200, icons and three panes, bottom is 166 and the first pane ends at 70. The
  // short ones then run from 74 to 118 and from 122 to 166.
  int first_bottom = bottom - static_cast<int>(texts.size() > 1 ? (texts.size() - 1) * (short_height + m) : 0);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i == 0) {
      // The lower bound of 10 keeps sizes positive when the window is too small for its contents.
      MoveWindow(texts[i], m, top, std::max(text_right - m, 10), std::max(first_bottom - top, 10), TRUE);
    } else {
      const int y = first_bottom + m + static_cast<int>(i - 1) * (short_height + m);
      MoveWindow(texts[i], m, y, std::max(text_right - m, 10), short_height, TRUE);
    }
  }
  for (HWND l : lists) MoveWindow(l, text_right + m, top, list_width, std::max(bottom - top, 10), TRUE);
  int x = m;
  for (HWND i : icons) {
    MoveWindow(i, x, h - m - 26, 40, 26, TRUE);
    x += 44;
  }
  for (HWND o : others) MoveWindow(o, m, top, std::max(w - 2 * m, 10), 22, TRUE);
}

// Places the strip's controls in rows across `width`; gives the height they take.
int LayOutStrip(HWND strip, int width) {
  std::vector<const StripItem*> order;
  for (const StripItem& item : kStrip) order.push_back(&item);
  // Sorts by designed row, then from left to right, so the cap controls, last in the table, come
  // after "Send as IM" in the first row.
  std::stable_sort(order.begin(), order.end(), [](const StripItem* a, const StripItem* b) {
    return a->top / 30 != b->top / 30 ? a->top < b->top : a->left < b->left;
  });
  const int gap = Scaled(4), row = Scaled(30);
  int x = gap, y = gap, designed_row = order.front()->top / 30;
  for (const StripItem* item : order) {
    const int w = Scaled(item->width);
    // A new line starts with a new designed row or where the control would pass the right margin.
    // At 96 dots per inch and a width of 500, "Say in room" would end at 546, over 496, and wraps.
    // The test on x keeps a control wider than the window from wrapping for ever onto empty lines.
    if (item->top / 30 != designed_row || (x > gap && x + w > width - gap)) {
      x = gap;
      y += row;
      designed_row = item->top / 30;
    }
    MoveWindow(GetDlgItem(strip, item->id), x, y + Scaled(item->top % 30 - 4), w, Scaled(24), TRUE);
    x += w + gap;
  }
  return y + row;
}

// Stacks the toolbar, the strip and the MDI area from the top down; a part that is not there yet
// takes no height.
void LayOutFrame(HWND frame) {
  RECT r;
  GetClientRect(frame, &r);
  int top = 0;
  for (HWND c : Children(frame)) {
    const std::string k = ClassOf(c);
    if (k == cls::Toolbar) {
      MoveWindow(c, 0, 0, r.right, Scaled(30), TRUE);
      top = std::max(top, Scaled(30));
      LayOut(c);
    }
  }
  if (HWND strip = FindWindowExA(frame, nullptr, kStripClass, nullptr)) {
    // The controls are placed first, since only their wrapping tells how high the strip must be.
    const int height = LayOutStrip(strip, r.right);
    MoveWindow(strip, 0, top, r.right, height, TRUE);
    top += height;
  }
  // The MDI area gets what is left, at least 10 high.
  if (HWND mdi = FindWindowExA(frame, nullptr, cls::MdiClient, nullptr))
    MoveWindow(mdi, 0, top, r.right, std::max<int>(r.bottom - top, 10), TRUE);
}

std::string StripText(HWND strip, int id) { return TextOf(GetDlgItem(strip, id)); }

LRESULT CALLBACK StripProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_COMMAND && HIWORD(wparam) == BN_CLICKED) {
    // The fields are read before any action runs, as say and im clear the message text afterwards.
    const std::string name = StripText(hwnd, kName), text = StripText(hwnd, kText);
    const std::string other = StripText(hwnd, kOther);
    // Calls an action only if one was given, since an empty std::function would throw.
    const auto run = [](const auto& f, auto... args) {
      if (f) f(args...);
    };
    switch (LOWORD(wparam)) {
      case kSay: run(actions.say, name, text); SetDlgItemTextA(hwnd, kText, ""); break;
      case kIm: run(actions.im, name, text); SetDlgItemTextA(hwnd, kText, ""); break;
      case kHang: run(actions.hang, 6000u); break;
      case kNotice: run(actions.notice_next); break;
      case kIgnore: run(actions.ignore_keywords); break;
      case kOpenRoom: run(actions.room_open, other); break;
      case kCloseRoom: run(actions.room_close); break;
      case kSignOff: run(actions.sign_off); break;
      case kSignOn: run(actions.sign_on, other); break;
      // Text that is no number reads as 0, which lifts the cap.
      case kSetCap: run(actions.pane_limit, std::atoi(StripText(hwnd, kCap).c_str())); break;
    }
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

void MakeStrip(HWND frame) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  // The size is a placeholder: LayOutFrame, called next in the same kLayOut, sets the real one.
  const HWND strip = CreateWindowExA(WS_EX_CONTROLPARENT, kStripClass, "", WS_CHILD | WS_VISIBLE,
                                     0, 0, 10, 10, frame, nullptr, instance, nullptr);
  for (const StripItem& item : kStrip) {
    const bool edit = std::string(item.cls) == "Edit";
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (edit ? ES_AUTOHSCROLL : 0);
    const HWND c = CreateWindowExA(edit ? WS_EX_CLIENTEDGE : 0, item.cls, item.text, style,
                                   Scaled(item.left), Scaled(item.top), Scaled(item.width),
                                   Scaled(24), strip,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)),
                                   instance, nullptr);
    // Controls do not take over their parent's font, so each is given it.
    SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
  }
}

LRESULT CALLBACK ViewProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  const auto found = originals.find(hwnd);
  // Reached by a message that comes after WM_NCDESTROY has dropped the entry.
  if (found == originals.end()) return DefWindowProcA(hwnd, msg, wparam, lparam);
  // Copied out, because WM_NCDESTROY erases the entry before it makes its last call.
  const WNDPROC original = found->second;
  const std::string k = ClassOf(hwnd);
  // The text panes are edit controls, which paint themselves.
  const bool painted = k == cls::Icon || k == cls::Listbox || k == cls::Static;
  switch (msg) {
    case WM_PAINT:
      if (painted) {
        Paint(hwnd);
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      // Says the background is done: Paint fills the whole area itself, and erasing first would
      // flicker.
      if (painted) return 1;
      break;
    case WM_SETTEXT: {
      // The original procedure stores the text first, so that the repaint shows the new one.
      const LRESULT result = CallWindowProcA(original, hwnd, msg, wparam, lparam);
      if (painted) InvalidateRect(hwnd, nullptr, FALSE);
      return result;
    }
    case kLayOut:
      if (k == cls::Frame && !FindWindowExA(hwnd, nullptr, kStripClass, nullptr)) MakeStrip(hwnd);
      if (k == cls::Frame) LayOutFrame(hwnd);
      else LayOut(hwnd);
      return 0;
    case WM_SIZE: {
      // The original procedure goes first, so the layout here has the last word on where the
      // children lie.
      const LRESULT result = CallWindowProcA(original, hwnd, msg, wparam, lparam);
      if (k == cls::Frame) LayOutFrame(hwnd);
      else if (k == cls::Child) LayOut(hwnd);
      return result;
    }
    case WM_NCDESTROY: {
      originals.erase(found);
      // The original procedure is put back before it gets this last message, so nothing leads to
      // ViewProc any more.
      SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
      return CallWindowProcA(original, hwnd, msg, wparam, lparam);
    }
    default:
      break;
  }
  return CallWindowProcA(original, hwnd, msg, wparam, lparam);
}

// The MDI area's class is not in the list, so that window keeps its own procedure and a kLayOut
// posted to it lays nothing out.
bool IsClientClass(const std::string& k) {
  for (const char* c : {cls::Frame, cls::Child, cls::RichText, cls::Icon, cls::Listbox, cls::Static,
                        cls::Toolbar, cls::InnerToolbar}) {
    if (k == c) return true;
  }
  return false;
}

// A new window of the client's: subclassed once it exists, and its parent
// laid out again once the window is whole.
LRESULT CALLBACK CbtProc(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_CREATEWND) {
    const HWND w = reinterpret_cast<HWND>(wparam);
    const std::string k = ClassOf(w);
    // Without the check on originals, a window hooked twice would have ViewProc as its own
    // original and call itself without end.
    if (IsClientClass(k) && !originals.count(w)) {
      originals[w] = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ViewProc)));
      const auto* create = reinterpret_cast<CBT_CREATEWNDA*>(lparam);
      if (HWND parent = create->lpcs->hwndParent) PostMessageA(parent, kLayOut, 0, 0);
      // A frame has no parent to lay it out, so it gets the message itself; this is what brings
      // the strip into being.
      if (k == cls::Frame) PostMessageA(w, kLayOut, 0, 0);
      // Inner windows side by side, so that every room and IM window shows.
      if (k == cls::Child && create->lpcs->hwndParent)
        PostMessageA(create->lpcs->hwndParent, WM_MDITILE, MDITILE_VERTICAL, 0);
    }
  }
  // The next hook's answer is passed on, since a nonzero one would stop the window from being
  // made.
  return CallNextHookEx(cbt_hook, code, wparam, lparam);
}

}  // namespace

void InstallStandinView(StandinActions given) {
  actions = std::move(given);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &StripProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  // A system colour stands in for a brush only with 1 added to its index.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kStripClass;
  RegisterClassExA(&wc);
  // Limited to the calling thread, which is why no module handle is needed and windows of other
  // threads go unseen.
  cbt_hook = SetWindowsHookExA(WH_CBT, &CbtProc, nullptr, GetCurrentThreadId());
}

}  // namespace rovanta
