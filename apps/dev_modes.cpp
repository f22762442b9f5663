#include "apps/dev_modes.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "qt/qt_loop.h"
#include "program/shell/program.h"
#include "qt/qt_ui.h"
#include "qt/standin/standin_window.h"
#include "world/standin_client.h"

namespace rovanta {
namespace {

// The whole process's: every thread's, those that have ended included (the
// kernel adds an ending thread's figures to its process's), so that Qt's
// pooled threads that came and went inside the window are counted.
struct Usage {
  double cpu_seconds = 0;
  long switches = 0;  // voluntary and involuntary context switches: wake-ups
};

Usage ProcessUsage() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return {s(usage.ru_utime) + s(usage.ru_stime), usage.ru_nvcsw + usage.ru_nivcsw};
}

long RssKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

// Grabs the screen and keeps the part that holds the given windows.
bool SaveScreenshot(const QString& file, std::initializer_list<QWidget*> windows) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return false;
  QRect area;
  for (QWidget* w : windows)
    if (w && w->isVisible()) area |= w->frameGeometry();
  area = area.adjusted(-12, -12, 12, 12).intersected(screen->geometry());
  const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  return !shot.isNull() && shot.save(file, "PNG");
}

}  // namespace

void StartIdleCpuMeasure(QtLoop& loop, Program& program, double seconds) {
  struct Figures {
    Usage start;
    Millis wall_start = 0;
    long rss_after_start = 0;
  };
  auto figures = std::make_shared<Figures>();
  QCoreApplication* app = QCoreApplication::instance();
  // After the greeting, switch on what keeps timers running: message idle
  // (a block a minute, and the chat scan) and the answering machine (9 ms).
  QTimer::singleShot(3000, app, [&loop, &program, figures] {
    figures->rss_after_start = RssKilobytes();
    loop.Post([&program] { program.ChooseMenuItem("messageidleon"); });
    loop.Post([&program] { program.ChooseMenuItem("imansweron"); });
  });
  // Measure once the mode's first block (with its pauses) is over, or from
  // ROVANTA_MEASURE_FROM seconds after the start where that is later (once a
  // caret given the focus meanwhile has stopped blinking, say).
  int from = 8000;
  if (const char* later = std::getenv("ROVANTA_MEASURE_FROM"))
    from = std::max(from, static_cast<int>(std::atof(later) * 1000));
  QTimer::singleShot(from, app, [&loop, figures] {
    figures->start = ProcessUsage();
    figures->wall_start = loop.Now();
  });
  QTimer::singleShot(from + static_cast<int>(seconds * 1000), app, [&loop, figures] {
    const Usage now = ProcessUsage();
    const double cpu = now.cpu_seconds - figures->start.cpu_seconds;
    const long switches = now.switches - figures->start.switches;
    const double wall = static_cast<double>(loop.Now() - figures->wall_start) / 1000.0;
    std::printf(
        "rovanta: CPU while waiting with message idle and the answering machine on: "
        "%.3f %% of one core (%.3f s over %.1f s); RSS after start %ld kB, now %ld kB\n"
        "rovanta: wake-ups while waiting, all threads (ended ones included): "
        "%.2f a second (%ld over %.1f s)\n",
        100.0 * cpu / wall, cpu, wall, figures->rss_after_start, RssKilobytes(),
        static_cast<double>(switches) / wall, switches, wall);
    std::fflush(stdout);
    QCoreApplication::quit();
  });
}

void StartScreenshot(QtLoop& loop, StandinClient& client, QtUi& ui, StandinWindow& standin,
                     const QString& file) {
  QCoreApplication* app = QCoreApplication::instance();
  // Someone in the room answers the greeting, so the picture shows both sides.
  QTimer::singleShot(3200, app, [&loop, &client] {
    loop.Dispatch([&client] { client.Say("Ann", "<font color=#0000ff>hey jo, welcome back"); });
  });
  QTimer::singleShot(4000, app, [&ui, &standin, file] {
    const bool saved = SaveScreenshot(file, {ui.Main(), &standin});
    if (!saved) std::cerr << "rovanta: could not save the screenshot\n";
    QCoreApplication::exit(saved ? 0 : 1);
  });
}

}  // namespace rovanta
