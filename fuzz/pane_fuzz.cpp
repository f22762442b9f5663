// The chat-pane reader on arbitrary pane text. The input is a run of steps,
// each a byte and what it needs: 0-4 appends the next byte's count of bytes
// to the room's chat pane (the rest of the input, if fewer are left), 5
// empties the pane, 6 stops the scan and 7 starts it.
//
// The reader must report exactly the complete lines NAME:\tTEXT\r\n that began
// in the pane after the scan started or the pane was emptied, each once and in
// order, and nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/chat_scan_control.h"
#include "client/client_ops.h"
#include "platform/sim_desktop.h"
#include "platform/text.h"
#include "platform/virtual_loop.h"

namespace {

using rovanta::Hwnd;
namespace cls = rovanta::client_class;

using Line = std::pair<std::string, std::string>;

// The lines of `pane` that end in CR LF and begin at or after `from`, from
// scratch, the way a person would read them.
std::vector<Line> Expected(const std::string& pane, std::size_t from) {
  std::vector<Line> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = pane.find("\r\n", start)) != std::string::npos; start = end + 2) {
    if (start < from) continue;
    const std::string_view line = std::string_view(pane).substr(start, end - start);
    const std::size_t sep = line.find(":\t");
    if (sep == std::string_view::npos) continue;
    lines.emplace_back(rovanta::AnsiToUtf8(line.substr(0, sep)),
                       rovanta::AnsiToUtf8(line.substr(sep + 2)));
  }
  return lines;
}

[[noreturn]] void Fail(const char* what, std::size_t got, std::size_t want) {
  std::fprintf(stderr, "%s: %zu lines reported, %zu expected\n", what, got, want);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rovanta::VirtualLoop loop;
  rovanta::SimDesktop desktop(loop, [&](rovanta::Millis t) { loop.BlockUntil(t); });
  const Hwnd frame = desktop.Create(0, cls::Frame, "", nullptr);
  const Hwnd mdi = desktop.Create(frame, cls::MdiClient, "", nullptr);
  const Hwnd room = desktop.Create(mdi, cls::Child, "Lobby", nullptr);
  for (const char* c : {cls::Static, cls::Icon, cls::Listbox, cls::RichText, cls::RichText}) {
    desktop.Create(room, c, "", nullptr);
  }
  const Hwnd pane = rovanta::ClientOps(desktop, loop).NthChild(room, cls::RichText, 1);

  rovanta::PaneChatScan scan(desktop, loop);
  std::vector<Line> reported;
  scan.SetChatLineHandler(
      [&](const std::string& name, const std::string& text) { reported.emplace_back(name, text); });

  // What was reported before the last start or emptying, and where the lines
  // to report since then begin.
  std::vector<Line> earlier;
  std::size_t from = 0;
  scan.StartScan();

  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t step = data[i++] % 8;
    if (step <= 4) {
      std::size_t n = i < size ? data[i++] : 0;
      n = std::min(n, size - i);
      desktop.AppendText(pane, std::string_view(reinterpret_cast<const char*>(data + i), n));
      i += n;
    } else if (step == 5) {
      desktop.SetText(pane, "");
      earlier = reported;
      from = 0;
    } else if (step == 6) {
      scan.StopScan();
      earlier = reported;
    } else if (!scan.Scanning()) {
      scan.StartScan();
      earlier = reported;
      from = desktop.Text(pane).size();
    }
    loop.RunPending();

    if (scan.Scanning()) {
      std::vector<Line> want = earlier;
      for (Line& line : Expected(desktop.Text(pane), from)) want.push_back(std::move(line));
      if (reported != want) Fail("while scanning", reported.size(), want.size());
    } else if (reported != earlier) {
      Fail("while stopped", reported.size(), earlier.size());
    }
  }
  return 0;
}
