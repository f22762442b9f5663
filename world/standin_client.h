// The stand-in chat client on the simulated desktop: the one client model
// (world/client_model.h) with the simulated desktop as its host.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "world/sim_desktop.h"
#include "world/client_model.h"

namespace rovanta {

// The client's windows on the simulated desktop: each new inner window is
// activated, and so comes on top; every window's procedure is the model's.
class SimClientHost : public ClientHost {
 public:
  explicit SimClientHost(SimDesktop& desktop);
  ~SimClientHost() override;
  SimClientHost(const SimClientHost&) = delete;
  SimClientHost& operator=(const SimClientHost&) = delete;

  // The model whose Handle answers the windows' messages (none: the desktop's defaults).
  void Attach(ClientModel* model);

  Hwnd Create(Hwnd parent, Kind kind, const char* cls, const std::string& text) override;
  void Destroy(Hwnd window) override { desktop_.Destroy(window); }
  std::string Text(Hwnd window) override { return std::string(desktop_.Text(window)); }
  void SetText(Hwnd window, const std::string& text) override { desktop_.SetText(window, text); }
  void AppendText(Hwnd window, const std::string& text) override {
    desktop_.AppendText(window, text);
  }
  void AppendCappedLine(Hwnd window, const std::string& line, std::size_t limit) override;
  std::vector<Hwnd> Children(Hwnd parent) override { return desktop_.Children(parent); }
  void ChildrenInto(Hwnd parent, std::vector<Hwnd>& out) override {
    const std::vector<Hwnd>& children = desktop_.Children(parent);
    out.assign(children.begin(), children.end());
  }
  Hwnd Parent(Hwnd window) override { return desktop_.Parent(window); }
  bool IsClass(Hwnd window, const char* cls) override { return desktop_.Class(window) == cls; }
  void After(Millis delay, std::function<void()> step) override;
  void Hang(Millis duration) override { desktop_.HangFor(duration); }
  void WhenAnswering(std::function<void()> event) override {
    desktop_.WhenAnswering(std::move(event));
  }
  bool AnswersAtOnce() const override { return desktop_.AnswersAtOnce(); }

  SimDesktop& desktop() { return desktop_; }

 private:
  class Proc;
  SimDesktop& desktop_;
  std::shared_ptr<Proc> proc_;
};

namespace standin_detail {
// Built before the model that uses it.
struct SimHostHolder {
  explicit SimHostHolder(SimDesktop& desktop) : sim_host(desktop) {}
  SimClientHost sim_host;
};
}  // namespace standin_detail

class StandinClient : private standin_detail::SimHostHolder, public ClientModel {
 public:
  StandinClient(SimDesktop& desktop, ClientObserver* observer)
      : SimHostHolder(desktop), ClientModel(sim_host, observer) {
    sim_host.Attach(this);
  }
  ~StandinClient() override { sim_host.Attach(nullptr); }

  SimDesktop& desktop() { return sim_host.desktop(); }
};

}  // namespace rovanta
