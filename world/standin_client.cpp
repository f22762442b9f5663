#include "world/standin_client.h"

#include <string_view>
#include <utility>

#include "world/client_text.h"
#include "world/client_windows.h"

namespace rovanta {

// One procedure for every window of the client: the model knows each one's role.
class SimClientHost::Proc : public WindowProc {
 public:
  std::optional<LResult> Handle(Hwnd window, std::uint32_t msg, WParam wparam,
                                LParam lparam) override {
    return model ? model->Handle(window, msg, wparam, lparam) : std::nullopt;
  }
  ClientModel* model = nullptr;
};

SimClientHost::SimClientHost(SimDesktop& desktop)
    : desktop_(desktop), proc_(std::make_shared<Proc>()) {}

// Windows the client leaves behind answer nothing of their own any more.
SimClientHost::~SimClientHost() { proc_->model = nullptr; }

void SimClientHost::Attach(ClientModel* model) { proc_->model = model; }

Hwnd SimClientHost::Create(Hwnd parent, Kind kind, const char* cls, const std::string& text) {
  if (kind == Kind::Notice) {
    const Hwnd box = desktop_.Create(0, cls, standin::kNoticeCaption, proc_);
    desktop_.Create(box, standin::cls::Button, "OK", proc_);
    desktop_.Create(box, "Static", text, proc_);
    return box;
  }
  // Text boxes are edit controls, as the client's are: they keep their
  // creation caption apart from their text and take characters themselves.
  // So is any other window of an edit control's class, on one line.
  SimDesktop::Control control = SimDesktop::Control::Plain;
  if (kind == Kind::TextBox) {
    control = SimDesktop::Control::MultiLineEdit;
  } else if (kind == Kind::Keyword || std::string_view(cls) == standin::cls::RichText ||
             std::string_view(cls) == standin::cls::Edit) {
    control = SimDesktop::Control::Edit;
  }
  const Hwnd window = desktop_.Create(parent, cls, text, proc_, control);
  if (kind == Kind::Inner) desktop_.BringToTop(window);
  return window;
}

void SimClientHost::AppendCappedLine(Hwnd window, const std::string& line, std::size_t limit) {
  // In place: the pane's cost per line is the line's, however much it keeps.
  desktop_.DropAndAppendText(window, CappedCut(desktop_.Text(window), line.size(), limit), line);
}

void SimClientHost::After(Millis delay, std::function<void()> step) {
  EventLoop& loop = desktop_.loop();
  // A client that hangs does nothing of its own either: a step due in a hang
  // comes once the hang is over, after what was queued, as timers do.
  loop.ScheduleAt(loop.Now() + delay, [this, step = std::move(step)]() mutable {
    desktop_.WhenAnswering(std::move(step), true);
  });
}

}  // namespace rovanta
