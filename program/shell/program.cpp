#include "program/shell/program.h"

#include <array>
#include <functional>
#include <vector>

#include "program/client/announcements.h"
#include "program/client/client_ops.h"
#include "program/idle/away.h"
#include "program/idle/blocks.h"
#include "program/idle/idle_clock.h"
#include "program/idle/idle_modes.h"
#include "program/messages/answering_machine.h"
#include "program/messages/capture.h"
#include "program/messages/log_window.h"
#include "program/shell/controls.h"
#include "program/shell/layout.h"
#include "program/shell/menu_table.h"
#include "program/shell/setting_panels.h"
#include "program/state/forms.h"
#include "program/state/settings_keeper.h"

namespace rovanta {
namespace {

const std::string kAppTitle(layout::kMessageBoxCaption);

constexpr const char* kHelpText =
    "sup peepz....if you dunno how to werk this idler ...first you go to idle settings set the "
    "settings like you want, then you go to idle hen pick the type of idle you want to use then "
    "click that idle on, then there you go, also ATTENTION - if you dont set a message limit and "
    "you use the message idle and someone leaves a message it will leave an error, so be sure to "
    "fill out the limit to messages,    -Kestrin";

constexpr const char* kGreetzText =
    "thanks to everyone who idles with Rovanta, to the rooms that put up with it, and to all who "
    "tried it out and sent ideas. you know who you are.";

namespace main_window = controls::main_window;
namespace panel = controls::panel;
namespace log_window = controls::log_window;

// A control of the form's layout, which lists every control an event may name
// with its designed caption; Form2 has none.
const layout::Control* FindControl(FormId form, std::string_view name) {
  const layout::Form* f = layout::FindForm(form);
  if (f == nullptr) return nullptr;
  for (const layout::Control& control : f->controls) {
    if (control.name == name) return &control;
  }
  return nullptr;
}

// The title label's designed caption: the title at start, and again whenever
// the mouse moves over the window's bare area.
constexpr std::string_view DesignedCaption(std::span<const layout::Control> controls,
                                           std::string_view name) {
  for (const layout::Control& control : controls) {
    if (control.name == name) return control.caption;
  }
  return {};
}
constexpr std::string_view kTitleCaption =
    DesignedCaption(layout::kForm1Controls, main_window::kTitle);

// What moving the mouse over a label of the main window puts in the title;
// an empty control is the window's bare area.
constexpr std::pair<std::string_view, std::string_view> kHoverTitles[] = {
    {"", kTitleCaption},
    {main_window::kOptions, "options"},
    {main_window::kMinimise, "minimizes"},
    {main_window::kExit, "exits"},
    {main_window::kMinutesCaption, "minutes"},
    {main_window::kMinutes, "minutes"},
    {main_window::kHoursCaption, "hours"},
    {main_window::kDaysCaption, "days"},
    {main_window::kDays, "days"},
};

// What the main window and its notification-area icon say while lines wait
// for a client that does not take them, with how many wait and how many of
// them will not be said.
constexpr std::string_view kNotAnswering = "the chat client is not answering";

std::string WaitingStatus(std::size_t waiting, std::size_t dropped) {
  std::string status(kNotAnswering);
  status += ": " + std::to_string(waiting) + (waiting == 1 ? " line waits" : " lines wait");
  if (dropped > 0) status += ", " + std::to_string(dropped) + " dropped";
  return status;
}

bool IsPanel(FormId form) { return SettingPanels::IsPanel(form); }

// How often what could not be written is tried again, besides each write.
constexpr Millis kRetryInterval = 60000;

// How long the farewell waits for its own lines that keep their pauses after
// a client was slow to take them: its pauses' length.
constexpr Millis kFarewellGrace = 2000;

// The menu item of the farewell, which the loop runs however deep it is.
constexpr std::string_view kExitItem = "exit";

// The program's own blocks, walked as the idle blocks are. The X and the
// window system's close say farewell in the one-space form, "exit" in the
// two-space form; the last line is the same.
constexpr Step kGreeting[] = {Post(Line::Banner), Wait(1), Post(Line::ByLine), Wait(1),
                              Post(Line::Loaded)};
constexpr Step kFarewell[] = {Post(Line::Banner), Wait(1), Post(Line::ByLine), Wait(1),
                              Post(Line::Unloaded)};
constexpr Step kFarewellFromMenu[] = {Post(Line::Banner2), Wait(1), Post(Line::ByLine2), Wait(1),
                                      Post(Line::Unloaded)};
constexpr Step kAdvertise[] = {Post(Line::Banner2), Wait(1), Post(Line::ByLine2), Wait(1),
                               Post(Line::Loaded),  Wait(1), Post(Line::HomePage)};

// The store of a program given none: the program holds its log and settings
// in memory as it always does, and this keeps no copy.
class NoStorage : public Storage {
 public:
  std::vector<StoredEntry> ReadJournal() override { return {}; }
  std::vector<StoredSetting> ReadSettings() override { return {}; }
  bool Append(const StoredEntry&) override { return true; }
  bool ClearJournal() override { return true; }
  bool WriteSettings(const std::vector<StoredSetting>&) override { return true; }
  std::vector<std::string> TakeProblems() override { return {}; }
};

}  // namespace

struct Program::Impl {
  Impl(ProgramPorts p, Storage* s);
  // What is still unwritten is kept even when the program is not ended by
  // its farewell (the desktop closed, the simulation over).
  ~Impl() { WriteWhatWaits(); }
  void WriteWhatWaits() {
    keeper.Flush(false);
    storage.Flush();
  }

  // One handler for each command of the menu, keyed by its item.
  struct Command {
    std::string_view item;
    std::function<void(Impl&)> run;
  };
  static const std::vector<Command>& Commands();
  static std::array<EventLoop::TimerId, 5> MakeTimers(EventLoop& loop, Impl& impl);

  void Load();
  void Farewell(bool two_spaces);
  [[noreturn]] void End();
  void SetTitle(std::string_view title);
  void ShowWaiting();
  void ShowClock();
  void PopupMenu();
  std::string TakeStorageProblems();
  void TellStorageProblems();
  // After each write: what could not be written is tried again once a minute.
  void Stored();
  void ChooseColour(const ColourCommand& colour);
  void ShowPanel(Setting setting) { forms.Show(SettingPanels::PanelOf(setting)); }
  void RunCommand(std::string_view item);
  // Whether the mode of an away mode's on item is on.
  bool IsOn(std::string_view on_item) const;

  ProgramPorts ports;
  NoStorage own_storage;
  Storage& storage;
  ClientOps client;
  Outbox outbox;
  Forms forms;
  SettingsStore settings;
  SettingPanels panels;
  Announcements announce;
  IdleClock clock;
  BlockPoster blocks;
  LogWindow log;
  Capture capture;
  std::array<EventLoop::TimerId, 5> timers;
  IdleModes modes;
  AnsweringMachine machine;
  SettingsKeeper keeper;
  EventLoop::TimerId retry;
  Away away;
  std::string title{kTitleCaption};
  std::string status;  // what the main window says besides its labels
};

std::array<EventLoop::TimerId, 5> Program::Impl::MakeTimers(EventLoop& loop, Impl& impl) {
  std::array<EventLoop::TimerId, 5> timers{};
  for (int i = 0; i < 4; ++i) {
    timers[i] = loop.AddTimer(60000, [&impl, i] { impl.modes.Tick(i); });
  }
  timers[4] = loop.AddTimer(9, [&impl] { impl.machine.Poll(); });
  return timers;
}

const std::vector<Program::Impl::Command>& Program::Impl::Commands() {
  static const std::vector<Command> commands = [] {
    std::vector<Command> table = {
        {"advertise", [](Impl& p) { p.blocks.PostBlock(kAdvertise); }},
        {"greetz", [](Impl& p) { p.ports.ui.MessageBox(kAppTitle, kGreetzText); }},
        {"help", [](Impl& p) { p.ports.ui.MessageBox(kAppTitle, kHelpText); }},
        {"imson", [](Impl& p) { p.machine.ImsOn(); }},
        {"imsoff", [](Impl& p) { p.machine.ImsOff(); }},
        {"imansweron", [](Impl& p) { p.machine.On(); }},
        {"imansweroff", [](Impl& p) { p.machine.Off(); }},
        {"setimanswerreason", [](Impl& p) { p.ShowPanel(Setting::ImAnswerReason); }},
        {"setreason", [](Impl& p) { p.ShowPanel(Setting::IdleReason); }},
        {"setlimit", [](Impl& p) { p.ShowPanel(Setting::MessageLimit); }},
        {"settrigger", [](Impl& p) { p.ShowPanel(Setting::MessageTrigger); }},
        {"setlinkurl", [](Impl& p) { p.ShowPanel(Setting::LinkUrl); }},
        {"setlinkdescription", [](Impl& p) { p.ShowPanel(Setting::LinkDescription); }},
        {"viewmessages", [](Impl& p) { p.log.View(); }},
        {"hidemessages", [](Impl& p) { p.log.Hide(); }},
        {"clearmessages", [](Impl& p) { p.log.Clear(); }},
        {"countmessages", [](Impl& p) { p.log.Count(); }},
        {kExitItem, [](Impl& p) { p.Farewell(true); }},
    };
    // The idle commands and the colours are tables of their own.
    for (std::string_view item : IdleModes::CommandItems()) {
      table.push_back({item, [item](Impl& p) { p.modes.RunCommand(item); }});
    }
    for (const ColourCommand& colour : kColours) {
      table.push_back({colour.item, [&colour](Impl& p) { p.ChooseColour(colour); }});
    }
    return table;
  }();
  return commands;
}

Program::Impl::Impl(ProgramPorts p, Storage* s)
    : ports(p),
      storage(s ? *s : own_storage),
      client(p.windows, p.loop),
      outbox(client, [this] { ShowWaiting(); }),
      forms(p.ui),
      panels(settings, forms, p.ui),
      announce(outbox),
      clock([this] { ShowClock(); }),
      blocks(client, announce, settings, clock),
      log(forms, p.ui, announce, storage, p.loop, [this] { Stored(); }),
      capture(log, settings, announce, p.loop),
      timers(MakeTimers(p.loop, *this)),
      modes(p.loop, blocks, clock, p.scan, {timers[0], timers[1], timers[2], timers[3]}),
      machine(client, log, settings, announce, timers[4]),
      keeper(settings, storage, p.loop, [this] { Stored(); }),
      retry(p.loop.AddTimer(kRetryInterval, [this] {
        storage.Flush();
        Stored();
      })),
      away(p.loop, p.presence, p.ui, log,
           {[this](std::string_view item) { RunCommand(item); },
            [this](std::string_view item) { return IsOn(item); }}) {
  for (const ColourCommand& colour : kColours) {
    if (colour.tag == kBlackTag) keeper.SetDefaultColour(std::string(colour.item));
  }
  std::vector<StoredEntry> kept = storage.ReadJournal();
  machine.RememberAnswered(kept);
  log.Restore(std::move(kept));
  ports.scan.SetChatLineHandler(
      [this](const std::string& name, const std::string& text) { capture.OnChatLine(name, text); });
}

std::string Program::Impl::TakeStorageProblems() {
  std::string text;
  for (const std::string& problem : storage.TakeProblems()) {
    if (!text.empty()) text += '\n';
    text += problem;
  }
  return text;
}

// A trouble met while writing is told after the handler that met it, so that
// no box holds up the entry's acknowledgement or an answer.
void Program::Impl::TellStorageProblems() {
  std::string text = TakeStorageProblems();
  if (text.empty()) return;
  ports.loop.Post([this, text = std::move(text)] { ports.ui.Notice(kAppTitle, text); });
}

void Program::Impl::Stored() {
  TellStorageProblems();
  if (log.TakeFull()) ports.loop.Post([this] { ports.ui.Notice(kAppTitle, kLogFullNotice); });
  ports.loop.EnableTimer(retry, storage.Waiting());
}

void Program::Impl::SetTitle(std::string_view text) {
  title = text;
  ports.ui.CaptionChanged(FormId::Form1, main_window::kTitle, title);
}

void Program::Impl::ShowWaiting() {
  status = outbox.Waiting() ? WaitingStatus(outbox.WaitingCount(), outbox.Dropped()) : std::string();
  ports.ui.StatusChanged(status);
}

void Program::Impl::ShowClock() {
  ports.ui.CaptionChanged(FormId::Form1, main_window::kMinutes, std::to_string(clock.Minutes()));
  ports.ui.CaptionChanged(FormId::Form1, main_window::kHours, std::to_string(clock.Hours()));
  ports.ui.CaptionChanged(FormId::Form1, main_window::kDays, std::to_string(clock.Days()));
}

void Program::Impl::Load() {
  forms.Load(FormId::Form1);
  forms.StayOnTop(FormId::Form1);
  forms.Show(FormId::Form1);
  machine.CheckAnswered();
  // What could not be read at start (or written since), once the window is up.
  if (const std::string trouble = TakeStorageProblems(); !trouble.empty())
    ports.ui.Notice(kAppTitle, trouble);
  // The colour chosen last in an earlier run, if there was one.
  const ColourCommand* kept = FindColour(keeper.Colour());
  announce.SetColourPrefix(kept ? kept->tag : kBlackTag);
  ports.ui.CaptionChanged(FormId::Form1, main_window::kColour, announce.ColourPrefix());
  // Going away by itself as set in an earlier run; a text that is not a
  // setting (a file edited by hand) leaves it off.
  std::string error;
  if (auto kept_away = ParseAwaySetting(keeper.AwayAfter(), error)) away.Set(std::move(*kept_away));
  blocks.PostBlock(kGreeting);
}

void Program::Impl::Farewell(bool two_spaces) {
  capture.Silence();  // the program is ending: no acknowledgement comes between or after
  blocks.PostBlock(two_spaces ? std::span<const Step>(kFarewellFromMenu) : kFarewell);
  // A client that answers takes the farewell whole, though its lines went out
  // late and keep their pauses; one that does not is not waited for.
  if (outbox.Pacing())
    ports.loop.WaitUntil(ports.loop.Now() + kFarewellGrace, [this] { return !outbox.Pacing(); });
  End();
}

void Program::Impl::End() {
  // Nothing is switched off or announced; no interrupted handler resumes.
  keeper.Flush();
  storage.Flush();
  ports.loop.EndProgram();
  ports.ui.CloseAll();
  throw ProgramEnded{};
}

void Program::Impl::RunCommand(std::string_view item) {
  // An item with a submenu has no handler: choosing it only opens the submenu.
  for (const Command& command : Commands()) {
    if (command.item == item) return command.run(*this);
  }
}

bool Program::Impl::IsOn(std::string_view on_item) const {
  // The modes' timers, in the order of the away modes' table.
  for (std::size_t i = 0; i < std::size(kAwayModes); ++i) {
    if (kAwayModes[i].on == on_item) return ports.loop.TimerEnabled(timers[i]);
  }
  return false;
}

void Program::Impl::ChooseColour(const ColourCommand& colour) {
  announce.ChooseColour(colour);
  keeper.SetColour(std::string(colour.item));
  ports.ui.CaptionChanged(FormId::Form1, main_window::kColour, announce.ColourPrefix());
}

void Program::Impl::PopupMenu() {
  forms.Load(FormId::Form2);
  ports.ui.PopupMenu(MenuTable());
}

Program::Program(ProgramPorts ports, Storage* storage)
    : impl_(std::make_unique<Impl>(ports, storage)) {}
Program::~Program() = default;

void Program::Load() { impl_->Load(); }

void Program::Click(FormId form, std::string_view control) {
  Impl& p = *impl_;
  if (form == FormId::Form1) {
    if (control == main_window::kOptions) p.PopupMenu();
    if (control == main_window::kMinimise) p.forms.Minimise(FormId::Form1);
    if (control == main_window::kExit) p.Farewell(false);
  } else if (form == FormId::Form9 && control == log_window::kClose) {
    p.log.Hide();
  } else if (IsPanel(form) && control == panel::kOk) {
    p.forms.Hide(form);
  }
}

void Program::MouseMove(FormId form, std::string_view control) {
  if (form != FormId::Form1) return;
  for (const auto& [label, title] : kHoverTitles) {
    if (label == control) impl_->SetTitle(title);
  }
}

void Program::MouseDown(FormId form, std::string_view control) {
  Impl& p = *impl_;
  if (form == FormId::Form1) {
    if (control.empty() || control == main_window::kTitle) p.forms.Drag(FormId::Form1);
    if (control == main_window::kHours) p.SetTitle("hours");
  } else if (form == FormId::Form9 && control.empty()) {
    p.log.Drag();
  }
}

void Program::ChooseMenuItem(std::string_view name) { impl_->RunCommand(name); }

void Program::TypeText(FormId panel, std::string text) { impl_->panels.Type(panel, std::move(text)); }

void Program::Dismiss(FormId form) {
  if (IsPanel(form)) impl_->forms.Hide(form);
  if (form == FormId::Form9) impl_->log.Hide();
}

void Program::SystemClose() { impl_->Farewell(false); }

void Program::WriteWhatWaits() { impl_->WriteWhatWaits(); }

void Program::SetAwayAfter(AwaySetting setting) {
  impl_->keeper.SetAwayAfter(AwaySettingText(setting));
  impl_->away.Set(std::move(setting));
}

void Program::NotificationChosen() { impl_->log.ViewFrom(impl_->away.FirstNewEntry()); }

const AwaySetting& Program::AwayAfter() const { return impl_->away.Setting(); }

std::string Program::AwayUnavailable() const { return impl_->away.Unavailable(); }

bool Program::AwaySeesLocks() const { return impl_->away.SeesLocks(); }

bool Program::IsAway() const { return impl_->away.IsAway(); }

bool Program::EndsProgram(FormId form, std::string_view control) {
  return form == FormId::Form1 && control == main_window::kExit;
}

bool Program::EndsProgram(std::string_view menu_item) { return menu_item == kExitItem; }

void Program::Restored(FormId form) { impl_->forms.Restored(form); }

FormState Program::State(FormId form) const { return impl_->forms.State(form); }

std::string Program::Caption(FormId form, std::string_view control) const {
  const Impl& p = *impl_;
  if (form == FormId::Form1) {
    // The title, the counters and the colour label change; their owners
    // hold their captions of the moment.
    if (control == main_window::kTitle) return p.title;
    if (control == main_window::kMinutes) return std::to_string(p.clock.Minutes());
    if (control == main_window::kHours) return std::to_string(p.clock.Hours());
    if (control == main_window::kDays) return std::to_string(p.clock.Days());
    if (control == main_window::kColour) return p.announce.ColourPrefix();
  }
  const layout::Control* c = FindControl(form, control);
  return c != nullptr ? std::string(c->caption) : std::string();
}

const std::string& Program::Status() const { return impl_->status; }

std::string_view Program::StatusTitle(std::string_view status) {
  return status.substr(0, status.find(": "));
}

std::string Program::PanelText(FormId panel) const {
  auto setting = SettingPanels::SettingOf(panel);
  return setting ? impl_->settings.Peek(*setting) : std::string();
}

std::string Program::SettingText(Setting setting) const { return impl_->settings.Peek(setting); }

SettingsStore& Program::Settings() { return impl_->settings; }

std::span<const MenuItem> Program::Menu() const { return MenuTable(); }

std::vector<std::string_view> Program::CommandItems() {
  std::vector<std::string_view> items;
  for (const Impl::Command& command : Impl::Commands()) items.push_back(command.item);
  return items;
}

const MessageLog& Program::Log() const { return impl_->log.log(); }

const std::string& Program::ColourPrefix() const { return impl_->announce.ColourPrefix(); }

bool Program::TimerEnabled(int timer) const {
  if (timer < 1 || timer > 5) return false;
  return impl_->ports.loop.TimerEnabled(impl_->timers[static_cast<std::size_t>(timer - 1)]);
}

bool Program::Scanning() const { return impl_->ports.scan.Scanning(); }

bool Program::HasControl(FormId form, std::string_view control) {
  return control.empty() || FindControl(form, control) != nullptr;
}

FormId Program::PanelOf(Setting setting) { return SettingPanels::PanelOf(setting); }

}  // namespace rovanta
