/*
 * Turns a line of text into an event of the client's world and carries it out on the client model.
 * One constant table drives the reading: the line's first word picks a row, and the row's shape
 * decides whether the words after it fit before they are used. Parsing never touches the client;
 * PerformWorldEvent does that from the filled event, which owns its strings and so can be kept and
 * run later.
 */
#include "world/world_events.h"

namespace rovanta {
namespace {

// The third column must admit as many words as the parser reads for that kind: two for say and im,
// one for room-open. The table lasts for the whole run, so row pointers and the span stay valid.
constexpr WorldEventRow kEvents[] = {
    {"say", WorldEventKind::kSay, "SS", "say \"NAME\" \"TEXT\"",
     "a member of the top chat room posts TEXT"},
    {"im", WorldEventKind::kIm, "SS", "im \"NAME\" \"TEXT\"", "an instant message from NAME arrives"},
    {"room-open", WorldEventKind::kRoomOpen, "S", "room-open \"NAME\"", "a chat room opens, on top"},
    {"room-close", WorldEventKind::kRoomClose, "", "room-close", "the top chat room closes"},
    {"signoff", WorldEventKind::kSignOff, "", "signoff", "the welcome window closes"},
    {"signon", WorldEventKind::kSignOn, "S", "signon \"NAME\"",
     "a welcome window for NAME opens, on top"},
    {"client-hang", WorldEventKind::kClientHang, "W", "client-hang SECONDS",
     "the client answers no window message for that long"},
    {"client-notice", WorldEventKind::kClientNotice, "", "client-notice",
     "the client answers the next Send with a notice box"},
    {"client-ignore-keywords", WorldEventKind::kClientIgnoreKeywords, "", "client-ignore-keywords",
     "from now on the client does nothing with keywords"},
};

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::span<const WorldEventRow> WorldEventRows() { return kEvents; }

// Names match whole and by letter case: "Say" finds nothing.
const WorldEventRow* FindWorldEvent(std::string_view name) {
  for (const WorldEventRow& row : kEvents) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

std::optional<WorldEvent> ParseWorldEvent(const WorldEventRow& row, const std::vector<Word>& words,
                                          std::string& error) {
  WorldEvent event;
  if (!ParseWorldEvent(row, words, event, error)) return std::nullopt;
  return event;
}

// When the shape does not fit, `event` keeps its old contents; when only the duration is bad, its
// kind is already changed and its other fields emptied. Use it only after true.
bool ParseWorldEvent(const WorldEventRow& row, const std::vector<Word>& words, WorldEvent& event,
                     std::string& error) {
  if (!FitsShape(row.args, words)) {
    error = "expected: " + std::string(row.usage);
    return false;
  }
  event.kind = row.kind;
  // A reused event must not carry over fields that the new kind leaves unset, such as the text of
  // an earlier say.
  event.name.clear();
  event.text.clear();
  event.duration = 0;
  switch (row.kind) {
    case WorldEventKind::kSay:
    case WorldEventKind::kIm:
      event.name = words[0].text;
      event.text = words[1].text;
      break;
    case WorldEventKind::kRoomOpen:
    case WorldEventKind::kSignOn: event.name = words[0].text; break;
    case WorldEventKind::kRoomClose:
    case WorldEventKind::kSignOff:
    case WorldEventKind::kClientNotice:
    case WorldEventKind::kClientIgnoreKeywords: break;
    case WorldEventKind::kClientHang: {
      auto d = ParseSeconds(words[0].text);
      if (!d) {
        error = "expected: client-hang SECONDS";
        return false;
      }
      event.duration = *d;
      break;
    }
  }
  return true;
}

std::optional<WorldEvent> ParseWorldEventLine(std::string_view line, std::string& error) {
  // Cleared first because no event with an empty `error` means an unknown name; a message left
  // from an earlier line would make it look malformed.
  error.clear();
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  std::size_t end = i;
  while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
  const WorldEventRow* row = FindWorldEvent(line.substr(i, end - i));
  if (row == nullptr) return std::nullopt;
  std::string_view rest = line.substr(end);
  while (!rest.empty() && Blank(rest.back())) rest.remove_suffix(1);
  const auto words = SplitWords(rest, error);
  if (!words) return std::nullopt;
  return ParseWorldEvent(*row, *words, error);
}

// Neither this switch nor the parser's has a default, so a new kind needs a case in both.
void PerformWorldEvent(ClientModel& client, const WorldEvent& event) {
  switch (event.kind) {
    case WorldEventKind::kSay: client.Say(event.name, event.text); break;
    case WorldEventKind::kIm: client.Im(event.name, event.text); break;
    case WorldEventKind::kRoomOpen: client.RoomOpen(event.name); break;
    case WorldEventKind::kRoomClose: client.RoomClose(); break;
    case WorldEventKind::kSignOff: client.SignOff(); break;
    case WorldEventKind::kSignOn: client.SignOn(event.name); break;
    case WorldEventKind::kClientHang: client.Hang(event.duration); break;
    case WorldEventKind::kClientNotice: client.NoticeOnNextSend(); break;
    case WorldEventKind::kClientIgnoreKeywords: client.IgnoreKeywords(); break;
  }
}

}  // namespace rovanta
