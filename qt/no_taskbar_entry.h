// Rovanta's windows belong to the main window, which stays above the others:
// none of them has an entry of its own in a taskbar or a pager. Qt has no
// call for that; on X11 each window asks the window manager for it with the
// _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER states. Elsewhere
// (the offscreen platform, Wayland) this does nothing.
#pragma once

#include <QObject>

class QWidget;

namespace rovanta {

// Watches a top-level widget and asks for the states each time it is shown:
// a window manager drops them when a window is hidden.
class NoTaskbarEntry final : public QObject {
 public:
  explicit NoTaskbarEntry(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Asks once, now: as a property on a window not yet mapped (Qt keeps the
// states it finds there when it maps the window), else as a request to the
// window manager.
void AskNoTaskbarEntry(QWidget* window);

}  // namespace rovanta
