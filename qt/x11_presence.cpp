#include "qt/x11_presence.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QGuiApplication>

#include <unistd.h>

#include <cstdlib>

#ifdef ROVANTA_HAVE_XCB_SCREENSAVER
#include <xcb/screensaver.h>
#include <xcb/xcb.h>
#endif

namespace rovanta {
namespace {

// The server's idle count and the loop's clock tick apart: a last input this
// much later than the one the watch began with is a new one.
constexpr Millis kClockSlack = 250;

}  // namespace

X11Presence::X11Presence(EventLoop& loop)
    : loop_(loop), poll_(loop.AddTimer(kWatchPoll, [this] { Poll(); })) {
  const QString platform = QGuiApplication::platformName();
  // A Wayland session's X server (Xwayland) counts only the input that went
  // to X programs: its idle time would send the user away while they type
  // elsewhere.
  const bool wayland = platform == QLatin1String("wayland") ||
                       !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                       qgetenv("XDG_SESSION_TYPE") == "wayland";
#ifdef ROVANTA_HAVE_XCB_SCREENSAVER
  if (platform == QLatin1String("xcb") && !wayland) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    auto* c = x11 ? x11->connection() : nullptr;
    const xcb_query_extension_reply_t* ext = c ? xcb_get_extension_data(c, &xcb_screensaver_id) : nullptr;
    if (c && ext && ext->present) {
      connection_ = c;
      root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
  }
#endif
  if (connection_ == nullptr) {
    if (wayland)
      unavailable_ = "Wayland does not tell programs how long you have been idle";
    else if (platform != QLatin1String("xcb"))
      unavailable_ = "this desktop does not tell how long you have been idle";
    else
      unavailable_ = "the X server does not tell how long you have been idle (no screen-saver extension)";
  }
  ConnectLockSignals();
}

X11Presence::~X11Presence() = default;

void X11Presence::ConnectLockSignals() {
  QDBusConnection session = QDBusConnection::sessionBus();
  if (session.isConnected()) {
    for (const auto& [service, path] :
         {std::pair{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
          std::pair{"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"}}) {
      // Only a service that is there gives a signal, so only one that is counts.
      if (!session.interface()->isServiceRegistered(QString::fromLatin1(service)).value()) continue;
      sees_locks_ |= session.connect(QLatin1String(service), QLatin1String(path),
                                     QLatin1String(service), QStringLiteral("ActiveChanged"), this,
                                     SLOT(ScreenSaverActive(bool)));
    }
  }
  // The login manager's signals are about our own session's object.
  QDBusConnection system = QDBusConnection::systemBus();
  if (!system.isConnected()) return;
  QDBusInterface manager(QStringLiteral("org.freedesktop.login1"),
                         QStringLiteral("/org/freedesktop/login1"),
                         QStringLiteral("org.freedesktop.login1.Manager"), system);
  if (!manager.isValid()) return;
  manager.setTimeout(1000);
  const QDBusReply<QDBusObjectPath> session_path =
      manager.call(QStringLiteral("GetSessionByPID"), static_cast<quint32>(::getpid()));
  if (!session_path.isValid()) return;
  const QString path = session_path.value().path();
  const QString iface = QStringLiteral("org.freedesktop.login1.Session");
  const bool lock = system.connect(QStringLiteral("org.freedesktop.login1"), path, iface,
                                   QStringLiteral("Lock"), this, SLOT(SessionLocked()));
  const bool unlock = system.connect(QStringLiteral("org.freedesktop.login1"), path, iface,
                                     QStringLiteral("Unlock"), this, SLOT(SessionUnlocked()));
  sees_locks_ |= lock && unlock;
}

std::int64_t X11Presence::IdleMs() const {
#ifdef ROVANTA_HAVE_XCB_SCREENSAVER
  if (connection_ == nullptr) return -1;
  auto* c = static_cast<xcb_connection_t*>(connection_);
  xcb_screensaver_query_info_reply_t* reply =
      xcb_screensaver_query_info_reply(c, xcb_screensaver_query_info(c, root_), nullptr);
  if (reply == nullptr) return -1;
  const std::int64_t idle = reply->ms_since_user_input;
  std::free(reply);
  return idle;
#else
  return -1;
#endif
}

Millis X11Presence::LastInput() {
  const Millis now = loop_.Now();
  const std::int64_t idle = IdleMs();
  // No answer: as if the user were there, so that nothing goes away on a guess.
  if (idle < 0) return now;
  return now - std::min<Millis>(idle, now);
}

void X11Presence::WatchInput(bool watch) {
  if (watch) watched_from_ = LastInput();
  loop_.EnableTimer(poll_, watch && connection_ != nullptr);
}

void X11Presence::Poll() {
  if (LastInput() <= watched_from_ + kClockSlack) return;
  loop_.EnableTimer(poll_, false);
  if (listener_) listener_(PresenceChange::Input);
}

void X11Presence::SetLocked(bool locked) {
  if (locked == locked_) return;
  locked_ = locked;
  // From Qt's own dispatch: into the program as one of its events.
  loop_.Dispatch([this, locked] {
    if (listener_) listener_(locked ? PresenceChange::Lock : PresenceChange::Unlock);
  });
}

void X11Presence::ScreenSaverActive(bool active) { SetLocked(active); }
void X11Presence::SessionLocked() { SetLocked(true); }
void X11Presence::SessionUnlocked() { SetLocked(false); }

}  // namespace rovanta
