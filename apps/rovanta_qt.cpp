// rovanta: the desktop program. On this build it drives the simulated desktop,
// where the stand-in chat client lives and shows itself in a window of its own.
// With no display at all it says so and runs the demonstration script in the
// simulator instead.
//
// The stand-in client outlives the program: when Rovanta ends, the stand-in's
// window says so and stays until it is closed. Closing the stand-in's window
// quits the client only; Rovanta goes on as with no client, and the
// application ends once both are gone.
//
// Its options are said once, in cmake/usage.cmake, for --help and the manual
// page alike. Those for development (apps/dev_modes.h): --measure-idle-cpu,
// --screenshot (tools/screenshot.sh uses it), --client-log (the X display
// tests read it).
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <QSessionManager>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "apps/dev_modes.h"
#include "program/client/pane_chat_scan.h"
#include "files/file_storage.h"
#include "qt/caret_blink.h"
#include "files/login_start.h"
#include "qt/qt_loop.h"
#include "world/sim_desktop.h"
#include "program/shell/layout.h"
#include "program/shell/look.h"
#include "program/shell/program.h"
#include "qt/no_taskbar_entry.h"
#include "qt/qt_ui.h"
#include "qt/x11_presence.h"
#include "sim/script_reader.h"
#include "sim/simulator.h"
#include "qt/standin/standin_window.h"
#include "rovanta_config.h"
#include "rovanta_usage.h"
#include "world/standin_client.h"

namespace {

using rovanta::Millis;

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

std::string ExeDir() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string p(path, static_cast<std::size_t>(n));
  return p.substr(0, p.rfind('/'));
}

// Signals reach the event loop through a pipe: a handler may do no more.
int signal_pipe[2] = {-1, -1};

void OnSignal(int number) {
  const char byte = static_cast<char>(number);
  [[maybe_unused]] const ssize_t n = ::write(signal_pipe[1], &byte, 1);
}

bool CatchSignals(std::initializer_list<int> numbers) {
  if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : numbers) sigaction(number, &action, nullptr);
  return true;
}

// The main window stays on top: where its designed place lies under the
// stand-in's window (a small screen, a display scale of 2), it goes beside
// it, so that it hides none of the stand-in's rows; where the stand-in fills
// the screen, the stand-in gives up the side of the main window.
void KeepMainOffStandin(rovanta::QtUi& ui, QWidget& standin) {
  rovanta::MainView* main = ui.Main();
  QScreen* screen = main ? main->screen() : nullptr;
  if (!main || !screen || !standin.isVisible()) return;
  const auto box = [](const QRect& r) {
    return rovanta::look::Box{r.x(), r.y(), r.width(), r.height()};
  };
  const QRect place = main->frameGeometry(), other = standin.frameGeometry();
  if (!place.intersects(other)) return;
  const rovanta::look::Box cover[] = {box(other)};
  const rovanta::look::Box placed =
      rovanta::look::PlaceBeside(box(place), box(other), cover, box(screen->availableGeometry()));
  if (!rovanta::look::Box(placed).Overlaps(cover[0])) {
    main->move(placed.left + main->x() - place.x(), placed.top + main->y() - place.y());
    return;
  }
  const QRect room = screen->availableGeometry();
  const int frame = other.width() - standin.width();
  const int right = room.right() + 1 - (place.right() + 1), left = place.left() - room.left();
  if (right >= left) {
    standin.setGeometry(place.right() + 1 + frame / 2, standin.y(), right - frame, standin.height());
  } else {
    standin.setGeometry(room.left() + frame / 2, standin.y(), left - frame, standin.height());
  }
}

int RunDemo() {
  std::ifstream in;
  for (const std::string& path :
       {std::string(ROVANTA_DEMO_SCRIPT), ExeDir() + "/examples/demo.scn",
        ExeDir() + "/../examples/demo.scn", ExeDir() + "/../share/rovanta/examples/demo.scn"}) {
    in.open(path, std::ios::binary);
    if (in) break;
    in.clear();
  }
  if (!in) {
    std::cerr << "rovanta: the demonstration script examples/demo.scn is missing\n";
    return 1;
  }
  rovanta::ScriptError error;
  const auto script = rovanta::ParseScript(in, error);
  if (!script) {
    std::cerr << "rovanta: examples/demo.scn line " << error.line << ": " << error.what << "\n";
    return 2;
  }
  rovanta::RunSimulation(*script, std::cout);
  return 0;
}

// What the command line asks for: nothing, or a development mode.
struct Options {
  double measure_seconds = 0;
  QString screenshot;
  std::string client_log;
  bool DevMode() const { return measure_seconds > 0 || !screenshot.isEmpty(); }
};

// Reads the command line; an exit status where it was all there was to do
// (--help, --version, a wrong option).
std::optional<int> ReadOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--measure-idle-cpu" && i + 1 < argc) {
      options.measure_seconds = std::atof(argv[++i]);
    } else if (arg == "--screenshot" && i + 1 < argc) {
      options.screenshot = QString::fromLocal8Bit(argv[++i]);
    } else if (arg == "--client-log" && i + 1 < argc) {
      options.client_log = argv[++i];
    } else if (arg == "--help" || arg == "-h") {
      std::cout << rovanta::kUsage;
      return 0;
    } else if (arg == "--version") {
      std::cout << "rovanta " << rovanta::kVersion << "\n";
      return 0;
    } else {
      std::cerr << rovanta::kUsage;
      return 2;
    }
  }
  return std::nullopt;
}

// The log and settings are kept in the user's folders (in memory only when
// there is no home folder to find them), by one program at a time. The
// development runs start as a first start does, and keep nothing. False when
// another program holds the folders: it is brought forward and told of, and
// this one is to end.
bool OpenStorage(const Options& options, std::unique_ptr<rovanta::FileStorage>& storage) {
  if (options.DevMode()) return true;
  const auto folders = rovanta::UserStorageFolders();
  if (!folders) {
    std::cerr << "rovanta: no home folder: the log and settings are kept in memory only\n";
    return true;
  }
  storage = std::make_unique<rovanta::FileStorage>(*folders, rovanta::FileStorage::SystemClock,
                                                   &std::cerr);
  std::string reason;
  if (storage->Claim(reason) != rovanta::FolderLock::Result::InUse) return true;
  // The one that runs already comes forward (SIGUSR1) and says so beside its
  // main window, and this one ends.
  const auto holder = rovanta::FolderLock::Holder(folders->data);
  const bool told = holder && ::kill(static_cast<pid_t>(*holder), SIGUSR1) == 0;
  std::cerr << "rovanta: Rovanta is already running (its data folder "
            << folders->data.string() << " is in use)\n";
  if (!told) {
    // No one to tell: the box is this start's own, with no taskbar entry.
    QMessageBox box(QMessageBox::NoIcon,
                    QString::fromUtf8(rovanta::layout::kMessageBoxCaption.data(),
                                      rovanta::layout::kMessageBoxCaption.size()),
                    QString::fromLatin1(rovanta::QtUi::kAlreadyRunning), QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    new rovanta::NoTaskbarEntry(&box);
    box.exec();
  }
  return false;
}

// Each line of the stand-in's "What the client did" also goes to the file.
void LogClientTo(const std::string& path, std::ofstream& file, rovanta::StandinWindow& window) {
  if (path.empty()) return;
  file.open(path, std::ios::binary | std::ios::trunc);
  window.SetNoteSink([&file](const QString& line) {
    file << line.toStdString() << '\n' << std::flush;
  });
}

// Ended from outside (a logout, a kill that may be caught, a closed
// terminal): what waits is written first, and nothing is said in the room. A
// second start's SIGUSR1 brings this one forward.
std::unique_ptr<QSocketNotifier> EndFromOutside(QApplication& app, rovanta::Program& program,
                                                rovanta::QtUi& ui) {
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                   [&program](QSessionManager&) { program.WriteWhatWaits(); });
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &app,
                   [&program] { program.WriteWhatWaits(); });
  if (!CatchSignals({SIGTERM, SIGINT, SIGHUP, SIGUSR1})) return nullptr;
  auto caught = std::make_unique<QSocketNotifier>(signal_pipe[0], QSocketNotifier::Read);
  QObject::connect(caught.get(), &QSocketNotifier::activated, &app, [&program, &ui] {
    char byte;
    while (::read(signal_pipe[0], &byte, 1) == 1) {
      if (byte == SIGUSR1) {
        // A second start: this one comes forward, and says why.
        if (rovanta::MainView* main = ui.Main()) main->BringBack();
        ui.AlreadyRunning();
        continue;
      }
      program.WriteWhatWaits();
      QCoreApplication::exit(0);
    }
  });
  return caught;
}

// Each side may go first; the application ends when both have (a
// development run, once the program has).
void EndWhenBothHave(rovanta::QtLoop& loop, rovanta::StandinClient& client,
                     rovanta::StandinWindow& standin_window, rovanta::QtUi& ui, bool dev_mode,
                     bool& standin_closed) {
  standin_window.SetClosedHandler([&loop, &client, &standin_closed] {
    standin_closed = true;
    if (loop.Ended()) {
      QCoreApplication::quit();
      return;
    }
    loop.Dispatch([&client] { client.Quit(); });
  });
  standin_window.SetShowRovantaHandler([&ui] {
    // Showing it again is the window manager's restore; the view tells the
    // program of the new state.
    if (rovanta::MainView* main = ui.Main()) main->BringBack();
  });
  loop.SetEndedHandler([&standin_window, &standin_closed, dev_mode] {
    standin_window.ProgramEnded();
    if (standin_closed || dev_mode)
      QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  });
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const std::optional<int> done = ReadOptions(argc, argv, options)) return *done;
  if (options.measure_seconds > 0 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!HasDisplay()) {
    std::cout << "rovanta: no display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset); "
                 "running the demonstration script examples/demo.scn in the simulator instead"
              << std::endl;
    return RunDemo();
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Rovanta"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
  // The application ends when both the program and the stand-in client have.
  app.setQuitOnLastWindowClosed(false);
  // A caret that nobody types at stops blinking, in every window.
  rovanta::CaretBlinkTimeout caret_blink;

  std::unique_ptr<rovanta::FileStorage> storage;
  if (!OpenStorage(options, storage)) return 0;

  rovanta::QtLoop loop;
  // A client that does not answer holds the program's thread: really wait.
  rovanta::SimDesktop desktop(loop, [&loop](Millis until) {
    for (Millis left = until - loop.Now(); left > 0; left = until - loop.Now())
      std::this_thread::sleep_for(std::chrono::milliseconds(left));
  });
  rovanta::StandinWindow standin_window(loop);
  rovanta::StandinClient client(desktop, &standin_window);
  standin_window.Attach(client);
  std::ofstream client_log_file;
  LogClientTo(options.client_log, client_log_file, standin_window);
  client.Start(rovanta::ClientSetup{});
  rovanta::PaneChatScan scan(desktop, loop);
  rovanta::QtUi ui(loop);
  rovanta::X11Presence presence(loop);
  rovanta::Program program({desktop, loop, ui, scan, &presence}, storage.get());
  ui.Attach(program);
  // Starting at login is the user's, as the log is: never in the development runs.
  std::optional<rovanta::LoginStart> login_start;
  if (!options.DevMode()) login_start = rovanta::LoginStart::ForThisProgram();
  if (login_start)
    ui.OfferLoginStart({[&login_start] { return login_start->On(); },
                        [&login_start](bool on, std::string& trouble) {
                          return login_start->Set(on, trouble);
                        }});
  const std::unique_ptr<QSocketNotifier> caught = EndFromOutside(app, program, ui);
  bool standin_closed = false;
  EndWhenBothHave(loop, client, standin_window, ui, options.DevMode(), standin_closed);

  standin_window.MoveOnScreen({440, 40});
  standin_window.show();
  loop.Post([&] {
    program.Load();
    KeepMainOffStandin(ui, standin_window);
  });

  if (options.measure_seconds > 0)
    rovanta::StartIdleCpuMeasure(loop, program, options.measure_seconds);
  if (!options.screenshot.isEmpty())
    rovanta::StartScreenshot(loop, client, ui, standin_window, options.screenshot);
  return app.exec();
}
