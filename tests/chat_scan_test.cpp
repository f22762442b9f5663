// The chat-pane reader: which lines of the pane it reports once it scans.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/chat_scan_control.h"
#include "client/client_ops.h"
#include "platform/sim_desktop.h"
#include "platform/virtual_loop.h"

namespace rovanta {
namespace {

namespace cls = client_class;

TEST(ChatScanTest, ReportsTheCompleteLinesBegunSinceItStarted) {
  struct Case {
    const char* what;
    std::string before;               // in the pane when the scan starts
    std::vector<std::string> added;   // appended one by one
    std::vector<std::string> reported;
  };
  const Case cases[] = {
      {"whole lines", "Ann:\told\r\n", {"Bob:\thi\r\n", "Cy:\tyo\r\n"}, {"Bob|hi", "Cy|yo"}},
      {"a line in pieces", "", {"Bob:", "\th", "i\r", "\n"}, {"Bob|hi"}},
      {"no name", "", {"just text\r\n", "Bob:\tok\r\n"}, {"Bob|ok"}},
      {"the first colon and tab part name and text", "", {"A:\tB:\tC\r\n"}, {"A|B:\tC"}},
      // A line begun before the start is not new, even if what follows in it
      // looks like a member's line.
      {"begun before the start", "Ann:\tsaid ", {"Mallory:\tgotcha\r\n", "Bob:\thi\r\n"},
       {"Bob|hi"}},
      {"the start between CR and LF", "Ann:\tx\r", {"\nBob:\thi\r\n"}, {"Bob|hi"}},
      {"a CR of its own at the end", "Ann:\tx\r\n\r", {"Mallory:\tgotcha\r\n", "Bob:\thi\r\n"},
       {"Bob|hi"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualLoop loop;
    SimDesktop desktop(loop, [&](Millis t) { loop.BlockUntil(t); });
    const Hwnd frame = desktop.Create(0, cls::Frame, "", nullptr);
    const Hwnd mdi = desktop.Create(frame, cls::MdiClient, "", nullptr);
    const Hwnd room = desktop.Create(mdi, cls::Child, "Lobby", nullptr);
    for (const char* k : {cls::Static, cls::Icon, cls::Listbox, cls::RichText, cls::RichText}) {
      desktop.Create(room, k, "", nullptr);
    }
    const Hwnd pane = ClientOps(desktop, loop).NthChild(room, cls::RichText, 1);
    desktop.SetText(pane, c.before);

    PaneChatScan scan(desktop, loop);
    std::vector<std::string> reported;
    scan.SetChatLineHandler(
        [&](const std::string& name, const std::string& text) { reported.push_back(name + "|" + text); });
    scan.StartScan();
    for (const std::string& piece : c.added) {
      desktop.AppendText(pane, piece);
      loop.RunPending();
    }
    EXPECT_EQ(reported, c.reported);
  }
}

}  // namespace
}  // namespace rovanta
