// Two rules of the windows' look that every toolkit's views follow alike,
// beside the layout they apply to: which installed faces stand in for a
// designed face the machine lacks, and how a caption that does not fit its
// label at the designed size is drawn smaller.
#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>

namespace rovanta::look {

// The faces to try after a designed face, best first: faces with the same
// metrics (Windows' own, then fonts-liberation's twins), else the nearest in
// shape. `serif` is the shape to ask for when none is installed.
struct FaceTwins {
  std::string_view face;
  bool serif;
  std::array<std::string_view, 3> twins;  // empty ones unused
};
inline constexpr FaceTwins kFaceTwins[] = {
    {"MS Sans Serif", false, {"Microsoft Sans Serif", "Tahoma", "Liberation Sans"}},
    {"Times New Roman", true, {"Liberation Serif"}},
    {"Tahoma", false, {"Liberation Sans"}},
    {"U001TCon", false, {"Arial Narrow", "Liberation Sans Narrow", "Tahoma"}},
};

constexpr const FaceTwins* TwinsOf(std::string_view face) {
  for (const FaceTwins& row : kFaceTwins)
    if (row.face == face) return &row;
  return nullptr;
}

// A caption is drawn at its designed size, or smaller until it fits its
// label's width on one line, but never below this (7 pixels at 96 dots per
// inch).
inline constexpr double kSmallestCaptionPoints = 5.25;

constexpr int PointsToPixels(double points, int dpi) {
  return std::max(1, static_cast<int>(points * dpi / 72.0 + 0.5));
}

// The largest size from `designed` down to `smallest`, in `step`s, at which
// `fits(size)` holds; `smallest` when none does. A designed size already at
// or below the floor is kept. The toolkits step in their own units (points,
// pixels) so that each tries every size it can draw.
template <class Size, class Fits>
constexpr Size FittedSize(Size designed, Size smallest, Size step, Fits&& fits) {
  if (designed <= smallest) return designed;
  Size size = designed;
  while (size > smallest && !fits(size)) size -= step;
  return std::max(size, smallest);
}

// The message log shows each field of an entry on one row, so that the rows of
// its columns stay side by side: a line break (CR LF, or a lone CR or LF)
// shows as "¶", a tab as "→" and any other control character as "·". The
// entry itself keeps them all.
inline constexpr std::string_view kLineBreakMark = "\u00B6";  // ¶
inline constexpr std::string_view kTabMark = "\u2192";        // →
inline constexpr std::string_view kControlMark = "\u00B7";    // ·

inline std::string LogRowText(std::string_view field) {
  std::string row;
  row.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < field.size() && field[i + 1] == '\n') ++i;
      row += kLineBreakMark;
    } else if (c == '\t') {
      row += kTabMark;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') {
      row += kControlMark;
    } else {
      row += c;
    }
  }
  return row;
}

// A window's place on the screen, in pixels.
struct Box {
  int left = 0, top = 0, width = 0, height = 0;
  constexpr int right() const { return left + width; }
  constexpr int bottom() const { return top + height; }
  constexpr bool Overlaps(const Box& o) const {
    return left < o.right() && o.left < right() && top < o.bottom() && o.top < bottom();
  }
  constexpr bool Inside(const Box& o) const {
    return left >= o.left && top >= o.top && right() <= o.right() && bottom() <= o.bottom();
  }
  constexpr bool operator==(const Box&) const = default;
};

// Where a window that opens over the main one (the message log) goes: where
// it is, unless it would cover one of `controls` (the main window's, on the
// screen); then beside the main window, `main`: below it, above it, to its
// right or to its left, the first that fits the screen's work area `screen`,
// slid along the main window's edge to stay on it. If none fits, where it is,
// moved onto the screen.
constexpr Box PlaceBeside(Box window, const Box& main, std::span<const Box> controls,
                          const Box& screen) {
  const auto covers = [&](const Box& b) {
    for (const Box& c : controls)
      if (b.Overlaps(c)) return true;
    return false;
  };
  const auto slide = [&](Box b) {
    b.left = std::max(screen.left, std::min(b.left, screen.right() - b.width));
    b.top = std::max(screen.top, std::min(b.top, screen.bottom() - b.height));
    return b;
  };
  if (!covers(window)) return window;
  constexpr int kGap = 2;
  const int w = window.width, h = window.height;
  const Box beside[] = {
      {window.left, main.bottom() + kGap, w, h},
      {window.left, main.top - kGap - h, w, h},
      {main.right() + kGap, window.top, w, h},
      {main.left - kGap - w, window.top, w, h},
  };
  for (int i = 0; i < 4; ++i) {
    Box b = beside[i];
    // Slid along the main window's edge only, never back over it.
    if (i < 2) {
      b.left = std::max(screen.left, std::min(b.left, screen.right() - w));
    } else {
      b.top = std::max(screen.top, std::min(b.top, screen.bottom() - h));
    }
    if (b.Inside(screen) && !covers(b)) return b;
  }
  return slide(window);
}

}  // namespace rovanta::look
