#include "sim/program_world.h"

#include <stdexcept>

namespace rovanta {
namespace program_world_detail {

void TracedClient::Chat(const std::string& text) { trace_.WriteQuoted("chat", text); }
void TracedClient::ChatOther(const std::string& room, const std::string& text) {
  trace_.Write("chat-other", Quote(room) + " " + Quote(text));
}
void TracedClient::Keyword(const std::string& text) { trace_.WriteQuoted("keyword", text); }
void TracedClient::ImSent(const std::string& to, const std::string& text) {
  trace_.Write("im-sent", Quote(to) + " " + Quote(text));
}
void TracedClient::Notice(const std::string& text) { trace_.Write("notice", Quote(text)); }
void TracedClient::NoticeDismissed() { trace_.Write("notice-dismissed"); }
void TracedClient::ImReply(const std::string& with, const std::string& text) {
  trace_.Write("im-reply", Quote(with) + " " + Quote(text));
}
void TracedClient::ImClosed(const std::string& with) { trace_.Write("im-closed", Quote(with)); }
void TracedClient::ImsSwitched(bool on) { trace_.Write("ims", on ? "on" : "off"); }
void TracedClient::ImHeld(const std::string& from) { trace_.Write("im-held", Quote(from)); }

void TracedScan::StartScan() {
  // Written before the call, so that this line precedes whatever the scan sets off.
  trace_.Write("scan", "start");
  scan_.StartScan();
}

void TracedScan::StopScan() {
  trace_.Write("scan", "stop");
  scan_.StopScan();
}

}  // namespace program_world_detail

ProgramWorld::ProgramWorld(Options options)
    : DesktopWorld(options.start_time_of_day),
      trace(options.trace_out != nullptr ? *options.trace_out : own_out_, loop),
      traced_(options.traced) {
  if (traced_) client.SetObserver(&traced_client_);
}

ProgramWorld::~ProgramWorld() {
  // The world's own traced client is still alive when the program goes, so with tracing on it
  // stays and hears the end.
  if (!traced_) client.SetObserver(nullptr);
}

Program& ProgramWorld::Build(Parts parts) {
  // A second program would be built on the first one's parts as they go.
  if (program_) throw std::logic_error("the world's program is built already");
  WindowSystem& windows = parts.windows != nullptr ? *parts.windows : desktop;
  ChatScan* scan = parts.scan;
  // Built on the chosen window system, so a window system given by a test is also what the pane
  // scan sees.
  if (scan == nullptr) scan = &pane_scan_.emplace(windows, loop);
  if (traced_) scan = &traced_scan_.emplace(*scan, trace);
  UserInterface& ui_used = parts.ui != nullptr ? *parts.ui : ui;
  return program_.emplace(ProgramPorts{windows, loop, ui_used, *scan},
                          parts.storage != nullptr ? parts.storage : storage.get());
}

}  // namespace rovanta
