// DPI, places in pixels, the designed faces or their nearest installed twins,
// and captions fitted to their labels.
#include "core/text.h"
#include "program/shell/look.h"
#include "win32/win32_views.h"

namespace rovanta {

namespace win32_views {

int Scale(int pixels, int dpi) { return MulDiv(pixels, dpi, kBaseDpi); }

RECT PixelRect(const layout::Rect& r, int dpi) {
  const int left = layout::Pixels(r.left), top = layout::Pixels(r.top);
  return RECT{Scale(left, dpi), Scale(top, dpi), Scale(left + layout::Pixels(r.width), dpi),
              Scale(top + layout::Pixels(r.height), dpi)};
}

int DpiOf(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto get_dpi = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
  if (get_dpi && hwnd) {
    if (const UINT dpi = get_dpi(hwnd)) return static_cast<int>(dpi);
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kBaseDpi;
}

std::string ReadText(HWND window) {
  const int length = GetWindowTextLengthA(window);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  text.resize(static_cast<std::size_t>(GetWindowTextA(window, text.data(), length + 1)));
  return text;
}

// UTF-16 for the wide calls, which show any character in any code page.
std::wstring Wide(std::string_view utf8) {
  std::wstring wide;
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t cp = NextCodePoint(utf8, i);
    if (cp >= 0x10000) {
      wide += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
      wide += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      wide += static_cast<wchar_t>(cp);
    }
  }
  return wide;
}

}  // namespace win32_views

namespace {

using namespace win32_views;

int CALLBACK NoteFace(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool Installed(const char* face) {
  LOGFONTA lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExA(screen, &lf, &NoteFace, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

}  // namespace

const std::string& Win32Ui::Impl::Face(std::string_view designed) {
  auto found = faces.find(designed);
  if (found != faces.end()) return found->second;
  std::string chosen;  // empty: the system's default face
  if (!designed.empty()) {
    if (Installed(std::string(designed).c_str())) chosen = designed;
    if (const look::FaceTwins* row = look::TwinsOf(designed)) {
      for (std::string_view twin : row->twins) {
        if (!twin.empty() && chosen.empty() && Installed(std::string(twin).c_str())) chosen = twin;
      }
    }
  }
  return faces.emplace(std::string(designed), chosen).first->second;
}

HFONT Win32Ui::Impl::Font(const std::string& face, int pixels) {
  HFONT& font = fonts[{face, pixels}];
  if (!font) {
    LOGFONTA lf{};
    lf.lfHeight = -pixels;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = CLEARTYPE_QUALITY;
    lstrcpynA(lf.lfFaceName, face.c_str(), LF_FACESIZE);
    font = CreateFontIndirectA(&lf);
  }
  return font;
}

const layout::Font& Win32Ui::Impl::DesignedFont(const View& view, const layout::Control& control) {
  return control.font.family.empty() ? view.design->font : control.font;
}

int Win32Ui::Impl::FontPixels(const layout::Font& font, int dpi) {
  return look::PointsToPixels(font.points, dpi);
}

// The control's font at the view's DPI, made smaller if need be until
// `caption` fits the control's width on one line.
HFONT Win32Ui::Impl::FittedFont(const View& view, const layout::Control& control,
                                const std::string& caption, HDC dc) {
  const layout::Font& designed = DesignedFont(view, control);
  const std::string& face = Face(designed.family);
  const RECT r = PixelRect(control.rect, view.dpi);
  const int width = r.right - r.left;
  const auto fits = [&](int pixels) {
    if (caption.empty()) return true;
    HGDIOBJ old = SelectObject(dc, Font(face, pixels));
    SIZE extent{};
    GetTextExtentPoint32A(dc, caption.data(), static_cast<int>(caption.size()), &extent);
    SelectObject(dc, old);
    return extent.cx <= width;
  };
  return Font(face, look::FittedSize(FontPixels(designed, view.dpi),
                                     look::PointsToPixels(look::kSmallestCaptionPoints, view.dpi),
                                     1, fits));
}

}  // namespace rovanta
