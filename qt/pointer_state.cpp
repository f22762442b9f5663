#include "qt/pointer_state.h"

#include <QGuiApplication>

#include <cstdlib>

#ifdef ROVANTA_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace rovanta {

bool LeftButtonHeld() {
#ifdef ROVANTA_HAVE_XCB
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t* c = x11 ? x11->connection() : nullptr) {
      const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
      xcb_query_pointer_reply_t* reply =
          xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
      if (reply) {
        const bool held = (reply->mask & XCB_BUTTON_MASK_1) != 0;
        free(reply);
        return held;
      }
    }
  }
#endif
  // No server to ask: the press being handled holds it.
  return true;
}

}  // namespace rovanta
