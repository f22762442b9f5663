// The stand-in chat client in a window of its own, so that a person can watch
// the room and play everyone else in it: the chat pane with its font tags
// rendered, the people, the IM windows and the Send Instant Message windows as
// they open and close, the notice box, the signed-on name, a line to speak or
// send an IM as anyone, and switches for the client's failure modes.
//
// It observes the client and reads its views; every action it takes is one of
// the client's world events, run as an event of the program's loop.
#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "qt/qt_loop.h"
#include "world/standin_client.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTextBrowser;
class QVBoxLayout;

namespace rovanta {

class StandinWindow final : public QWidget, public ClientObserver {
 public:
  explicit StandinWindow(QtLoop& loop);
  // The client it shows; before the client starts.
  void Attach(StandinClient& client);
  // Moves it to `place`, or as near as keeps it whole on its screen.
  void MoveOnScreen(QPoint place);

  // ClientObserver: each is noted in the activity list.
  void Chat(const std::string& text) override;
  void ChatOther(const std::string& room, const std::string& text) override;
  void Keyword(const std::string& text) override;
  void ImSent(const std::string& to, const std::string& text) override;
  void Notice(const std::string& text) override;
  void NoticeDismissed() override;
  void ImReply(const std::string& with, const std::string& text) override;
  void ImClosed(const std::string& with) override;
  void ImsSwitched(bool on) override;
  void ImHeld(const std::string& from) override;
  void Changed() override;

  // Rovanta has ended: the window says so and stays, as the client does.
  void ProgramEnded();
  bool ProgramHasEnded() const { return program_ended_; }

  // Also hands each line of "What the client did" to `sink` (a log for tests).
  void SetNoteSink(std::function<void(const QString&)> sink) { note_sink_ = std::move(sink); }

  // Called when a person closes this window.
  void SetClosedHandler(std::function<void()> on_closed) { on_closed_ = std::move(on_closed); }
  // Called by the "Show Rovanta" button: Rovanta's main window has no taskbar
  // button, so once minimised a desktop may offer no other way back to it.
  void SetShowRovantaHandler(std::function<void()> on_show) { on_show_rovanta_ = std::move(on_show); }

  // Shows the client as it is now (normally done soon after each change).
  void Refresh();

  QTextBrowser* Pane() const { return pane_; }
  QListWidget* People() const { return people_; }
  QListWidget* ImList() const { return ims_; }
  QListWidget* Activity() const { return activity_; }
  QLabel* RovantaState() const { return rovanta_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The window's parts, built in the constructor top to bottom.
  void AddStatus(QVBoxLayout* top);
  void AddRoom(QVBoxLayout* top);
  void AddSpeaking(QVBoxLayout* top);
  void AddClientWindows(QVBoxLayout* top);
  void AddMisbehaviour(QGroupBox* faults, QGridLayout* grid);
  void AddHabits(QGroupBox* faults, QGridLayout* grid);
  void AddActivity(QVBoxLayout* top);
  // The client's own hang: its status says so and Hang is disabled.
  void ShowHang(bool hung);
  void Note(const QString& text);
  void World(const std::function<void(StandinClient&)>& action);
  std::string Speaker() const;

  QtLoop& loop_;
  StandinClient* client_ = nullptr;
  std::function<void()> on_closed_;
  std::function<void()> on_show_rovanta_;
  std::function<void(const QString&)> note_sink_;
  bool refresh_pending_ = false;
  bool program_ended_ = false;
  std::string shown_pane_;
  // What the lists show, so that a refresh redraws only what changed.
  std::vector<std::string> shown_people_;
  QStringList shown_ims_;

  QLabel* signed_on_ = nullptr;
  QLabel* room_ = nullptr;
  QLabel* rovanta_ = nullptr;
  QTextBrowser* pane_ = nullptr;
  QListWidget* people_ = nullptr;
  QComboBox* speaker_ = nullptr;
  QLineEdit* said_ = nullptr;
  QListWidget* ims_ = nullptr;
  QLabel* send_ims_ = nullptr;
  QLabel* notice_ = nullptr;
  QPushButton* dismiss_ = nullptr;
  QSpinBox* hang_seconds_ = nullptr;
  QPushButton* hang_ = nullptr;  // disabled while the client hangs
  Millis hang_asked_until_ = 0;   // the end of the hang asked for, on the loop's clock
  QLineEdit* other_name_ = nullptr;
  QListWidget* activity_ = nullptr;
};

}  // namespace rovanta
