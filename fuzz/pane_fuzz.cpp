// The chat-pane reader on arbitrary pane text, changed as a client changes
// it. The input is a run of steps, each a byte and what it needs:
//   0-4  appends the next byte's count of bytes to the room's chat pane (the
//        rest of the input, if fewer are left);
//   5    empties the pane;
//   6    stops the scan, 7 starts it;
//   8    drops the next byte's count of whole lines from the pane's top (at
//        most all of them) and appends bytes as 0-4 do, in one update, as a
//        client that caps its pane does;
//   9    replaces the pane's text with the bytes that follow, as 0-4 take them.
//
// The reader is held to a plain re-reading of every version of the pane: it
// compares the pane before and after each update whole, takes the new text
// to be what follows the old text with the fewest of its top lines dropped
// (a client drops only what it must); where no such reading exists, a pane
// of one whole line is new (all went to make room for it), and in any other
// pane nothing is new. Then exactly the complete lines
// NAME:\tTEXT\r\n that began after the scan started or took the pane up
// again must be reported, each once and in order. And whatever the reading,
// a reported line must have stood in the pane whole, from its own name to
// its line end: never glued from pieces of others.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "program/client/client_ops.h"
#include "program/client/pane_chat_scan.h"
#include "world/sim_desktop.h"
#include "core/text.h"
#include "world/virtual_loop.h"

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

// Where each line of `pane` begins: 0 and after every CR LF but the last.
std::vector<std::size_t> LineStarts(const std::string& pane) {
  std::vector<std::size_t> starts{0};
  for (std::size_t at = pane.find("\r\n"); at != std::string::npos; at = pane.find("\r\n", at + 2)) {
    if (at + 2 < pane.size()) starts.push_back(at + 2);
  }
  return starts;
}

// How many bytes of `before` were dropped from its top to give `after`: the
// fewest whole lines that leave `after` beginning with what is left. Nothing
// where no such reading exists (an empty `before` always reads as added to).
std::optional<std::size_t> Dropped(const std::string& before, const std::string& after) {
  if (before.empty()) return 0;
  for (std::size_t d : LineStarts(before)) {
    if (after.compare(0, before.size() - d, before, d) == 0 && after.size() >= before.size() - d) {
      return d;
    }
  }
  return std::nullopt;
}

// Where reading goes on in `pane` once its lines from `from` on have been
// taken: the start of the line under way, or `from` itself while the line
// begun before it is still under way.
std::size_t ReadUpTo(const std::string& pane, std::size_t from) {
  const std::size_t last = pane.rfind("\r\n");
  return std::max(from, last == std::string::npos ? 0 : last + 2);
}

[[noreturn]] void Fail(const char* what, std::size_t got, std::size_t want) {
  std::fprintf(stderr, "%s: %zu lines reported, %zu expected\n", what, got, want);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The plain re-reading compares whole panes, the reader only the tail it
  // keeps: they agree while a pane fits in that tail.
  size = std::min(size, rovanta::PaneChatScan::kKeptTail);

  rovanta::VirtualLoop loop;
  rovanta::SimDesktop desktop(loop, [&](rovanta::Millis t) { loop.BlockUntil(t); });
  const Hwnd frame = desktop.Create(0, cls::Frame, "", nullptr);
  const Hwnd mdi = desktop.Create(frame, cls::MdiClient, "", nullptr);
  const Hwnd room = desktop.Create(mdi, cls::Child, "Lobby", nullptr);
  for (const char* c : {cls::RichText, cls::RichText, cls::Listbox, cls::Icon, cls::Static}) {
    desktop.Create(room, c, "", nullptr);
  }
  const Hwnd pane = rovanta::ClientOps(desktop, loop).NthChild(room, cls::RichText, 1);

  rovanta::PaneChatScan scan(desktop, loop);
  std::vector<Line> reported;
  scan.SetChatLineHandler(
      [&](const std::string& name, const std::string& text) { reported.emplace_back(name, text); });

  // What was reported before the pane's present reading began, and where the
  // lines to report in the pane begin.
  std::vector<Line> earlier;
  std::size_t from = 0;
  // Every member's line that ever stood whole in the pane.
  std::set<Line> stood;
  scan.StartScan();

  std::size_t i = 0;
  const auto take = [&] {
    std::size_t n = i < size ? data[i++] : 0;
    n = std::min(n, size - i);
    const std::string_view bytes(reinterpret_cast<const char*>(data + i), n);
    i += n;
    return bytes;
  };
  while (i < size) {
    const std::string before(desktop.Text(pane));
    const std::uint8_t step = data[i++] % 10;
    if (step <= 4) {
      desktop.AppendText(pane, take());
    } else if (step == 5) {
      desktop.SetText(pane, "");
    } else if (step == 6) {
      scan.StopScan();
      earlier = reported;  // as checked after the step before
    } else if (step == 7) {
      if (!scan.Scanning()) {
        scan.StartScan();
        earlier = reported;
        from = before.size();
      }
    } else if (step == 8) {
      const std::vector<std::size_t> starts = LineStarts(before);
      std::size_t lines = i < size ? data[i++] : 0;
      // The line under way, if any, is never dropped.
      const std::size_t whole = before.size() < 2 || before.compare(before.size() - 2, 2, "\r\n") != 0
                                    ? starts.size() - 1
                                    : starts.size();
      lines = std::min(lines, whole);
      const std::size_t cut = lines < starts.size() ? starts[lines] : before.size();
      desktop.SetText(pane, before.substr(cut) + std::string(take()));
    } else {
      desktop.SetText(pane, std::string(take()));
    }
    loop.RunPending();

    const std::string after(desktop.Text(pane));
    for (Line& line : Expected(after, 0)) stood.insert(std::move(line));
    if (step == 6 || step == 7 || !scan.Scanning()) {
      if (!scan.Scanning() && reported != earlier) {
        Fail("while stopped", reported.size(), earlier.size());
      }
      if (!scan.Scanning()) continue;
    } else {
      // The lines of the old reading are taken; the new one goes on from
      // where the old one stood in the new text, or from the new end.
      for (Line& line : Expected(before, from)) earlier.push_back(std::move(line));
      const std::size_t upto = ReadUpTo(before, from);
      const std::optional<std::size_t> dropped = Dropped(before, after);
      const std::size_t first_end = after.find("\r\n");
      const bool one_line = first_end != std::string::npos && first_end + 2 == after.size();
      from = dropped ? upto - *dropped : one_line ? 0 : after.size();
    }

    for (const Line& line : reported) {
      if (stood.count(line) == 0) {
        std::fprintf(stderr, "reported a line that never stood in the pane: \"%s\" \"%s\"\n",
                     line.first.c_str(), line.second.c_str());
        std::abort();
      }
    }
    std::vector<Line> want = earlier;
    for (Line& line : Expected(after, from)) want.push_back(std::move(line));
    if (reported != want) Fail("while scanning", reported.size(), want.size());
  }
  return 0;
}
