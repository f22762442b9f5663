/*
 * Keeps a window out of the taskbar and pager by setting two window-manager states on it through
 * raw xcb calls. An event filter sees each show event of the window it was made for and calls
 * AskNoTaskbarEntry, which can also be called directly. That function looks up the atoms, finds
 * out whether the window is mapped, and then either edits the state property or sends a request to
 * the root window. Built without xcb, the filter still runs but the call does nothing.
 */
#include "qt/no_taskbar_entry.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef ROVANTA_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace rovanta {

// The window is also the QObject parent, so the filter is deleted with it and callers may drop the
// pointer that new returns.
NoTaskbarEntry::NoTaskbarEntry(QWidget* window) : QObject(window) {
  window->installEventFilter(this);
}

bool NoTaskbarEntry::eventFilter(QObject* watched, QEvent* event) {
  // The show event comes before the window is mapped.
  if (event->type() == QEvent::Show && watched->isWidgetType()) {
    auto* window = static_cast<QWidget*>(watched);
    if (window->isWindow()) AskNoTaskbarEntry(window);
  }
  // False lets the event go on to the window; true would swallow the show event.
  return false;
}

#ifdef ROVANTA_HAVE_XCB
namespace {

// The 0 asks the server to create the atom if it does not exist yet, so XCB_ATOM_NONE comes back
// just when the request fails. The reply is malloc'd by xcb and freed here; free accepts null.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name),
                            nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  free(reply);
  return atom;
}

// Waits for the server's answer. A failed request counts as not mapped, which leads to the
// property branch below.
bool Mapped(xcb_connection_t* c, xcb_window_t window) {
  xcb_get_window_attributes_reply_t* reply =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  const bool mapped = reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
  free(reply);
  return mapped;
}

}  // namespace

void AskNoTaskbarEntry(QWidget* window) {
  // Only on the xcb platform: the offscreen one may offer the interface too,
  // with no connection behind it.
  if (!window || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return;
  // winId() creates the native window if there is none yet, so there is an id to put the property
  // on.
  const auto id = static_cast<xcb_window_t>(window->winId());
  const xcb_atom_t state = Atom(c, "_NET_WM_STATE");
  const xcb_atom_t wanted[] = {Atom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                               Atom(c, "_NET_WM_STATE_SKIP_PAGER")};
  if (state == XCB_ATOM_NONE || wanted[0] == XCB_ATOM_NONE || wanted[1] == XCB_ATOM_NONE) return;
  if (!Mapped(c, id)) {
    std::vector<xcb_atom_t> atoms;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
      const auto* have = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
      // The length is in bytes and an atom takes four: 8 bytes give 2 atoms.
      atoms.assign(have, have + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    for (xcb_atom_t atom : wanted) {
      if (std::find(atoms.begin(), atoms.end(), atom) == atoms.end()) atoms.push_back(atom);
    }
    // Replaces the whole list, so the states read above must be in it: a list holding one other
    // state is written back with three atoms. Those already present are not added twice.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
  } else {
    // A mapped window's states are the window manager's to change.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = state;
    message.data.data32[0] = 1;  // add
    message.data.data32[1] = wanted[0];
    message.data.data32[2] = wanted[1];
    message.data.data32[3] = 1;  // from an application
    // The message goes to the root window, with the masks a window manager listens on, though
    // message.window names the window it is about.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
  }
  // xcb buffers requests; without the flush this one could wait until something else is sent.
  xcb_flush(c);
}
#else
void AskNoTaskbarEntry(QWidget*) {}
#endif

}  // namespace rovanta
