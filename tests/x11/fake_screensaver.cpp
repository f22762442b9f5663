// A stand-in for the desktop's screen saver on the session bus, for the X
// display tests: it owns org.freedesktop.ScreenSaver and, for each line
// "lock" or "unlock" on its standard input, sends ActiveChanged(true) or
// (false) as a screen locker does. It prints "ready" once it owns the name
// and ends at the end of its input.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"))) {
    std::fprintf(stderr, "fake_screensaver: no session bus, or the name is taken\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  std::string line;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    char c;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n <= 0) {
      QCoreApplication::quit();
      return;
    }
    if (c != '\n') {
      line += c;
      return;
    }
    if (line == "lock" || line == "unlock") {
      QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                       QStringLiteral("org.freedesktop.ScreenSaver"),
                                                       QStringLiteral("ActiveChanged"));
      signal << (line == "lock");
      bus.send(signal);
      bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.ScreenSaver"));  // a round trip: sent
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    }
    line.clear();
  });
  return app.exec();
}
