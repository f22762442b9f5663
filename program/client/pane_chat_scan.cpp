#include "program/client/pane_chat_scan.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/text.h"

namespace rovanta {

namespace {
constexpr std::string_view kLineEnd = "\r\n";

// One line and its line end, and nothing else.
bool IsOneLine(std::string_view text) {
  return text.size() >= kLineEnd.size() && text.find(kLineEnd) == text.size() - kLineEnd.size();
}

// Where the first line end at or after `from` begins, as find(kLineEnd)
// gives it, found by its line feed.
std::size_t LineEndIn(std::string_view text, std::size_t from) {
  for (std::size_t feed = from + 1; feed < text.size(); ++feed) {
    const void* found = std::memchr(text.data() + feed, '\n', text.size() - feed);
    if (found == nullptr) return std::string_view::npos;
    feed = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    if (text[feed - 1] == '\r') return feed - 1;
  }
  return std::string_view::npos;
}

// The last place at or before `upto` where `needle` stands in `text`, as
// rfind gives it; each place is told apart by its first eight bytes, and the
// whole needle compared only where they match (a tail of some kilobytes,
// looked for a line or two before where it stood).
std::size_t LastAt(std::string_view text, std::string_view needle, std::size_t upto) {
  if (needle.size() < 8 || needle.size() > text.size()) return text.rfind(needle, upto);
  std::uint64_t head;
  std::memcpy(&head, needle.data(), sizeof head);
  const auto here = [&](std::size_t at) {
    std::uint64_t bytes;
    std::memcpy(&bytes, text.data() + at, sizeof bytes);
    return bytes == head && std::memcmp(text.data() + at, needle.data(), needle.size()) == 0;
  };
  std::size_t end = std::min(upto, text.size() - needle.size()) + 1;  // places before it
#ifdef __SSE2__
  // Sixteen places at a time where the needle's first two bytes stand.
  const __m128i first = _mm_set1_epi8(needle[0]), second = _mm_set1_epi8(needle[1]);
  while (end >= 16) {
    const char* block = text.data() + end - 16;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 1));
    unsigned found = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
    while (found != 0) {
      const int last = 31 - __builtin_clz(found);
      if (here(end - 16 + static_cast<std::size_t>(last))) return end - 16 + static_cast<std::size_t>(last);
      found &= ~(1u << last);
    }
    end -= 16;
  }
#endif
  while (end-- > 0) {
    if (here(end)) return end;
  }
  return std::string_view::npos;
}
}  // namespace

PaneChatScan::PaneChatScan(WindowSystem& windows, EventLoop& loop)
    : client_(windows, loop), loop_(loop) {}

PaneChatScan::~PaneChatScan() { client_.windows().RemoveChangeListener(listener_); }

void PaneChatScan::StartScan() {
  WindowSystem& ws = client_.windows();
  const Hwnd frame = ws.FindWindow(client_class::Frame, nullptr);
  if (listener_ == 0) {
    // The notices are about the client's windows only, and only while
    // scanning: what other programs do costs nothing.
    ws.WatchOwnerOf(frame);
    listener_ = ws.AddChangeListener(
        [this](Hwnd window, WindowChange change) { OnChange(window, change); });
  }
  if (!scanning_) {
    scanning_ = true;
    room_ = 0;
    pane_ = 0;
    Scan(true);
  }
  Pace(frame);
}

void PaneChatScan::Pace(Hwnd frame) {
  // Where nothing tells of changes to a running client, the poll is all
  // there is. Where they come late, or where no client runs (nothing to read
  // until one starts, which takes seconds, and its notices come once it is
  // found), the back-up times are often enough.
  const ChangeNotices notices = client_.windows().Notices();
  const bool fast = notices == ChangeNotices::None && frame != 0;
  if (fast && poll_timer_ < 0) poll_timer_ = loop_.AddTimer(kPollInterval, [this] { BackUp(); });
  if (poll_timer_ >= 0 && loop_.TimerEnabled(poll_timer_) != fast) loop_.EnableTimer(poll_timer_, fast);
  if (!fast && notices != ChangeNotices::Complete) ScheduleBackUp();
}

void PaneChatScan::ScheduleBackUp() {
  if (backup_due_ || !scanning_) return;
  backup_due_ = true;
  loop_.ScheduleAt(NextBackUpPoll(loop_.Now()), [this, generation = generation_,
                                                  alive = std::weak_ptr<const int>(alive_)] {
    // Stopped since (a start schedules its own), or gone with the scan.
    if (alive.expired() || generation != generation_) return;
    backup_due_ = false;
    BackUp();  // which schedules the next, where one is wanted
  });
}

void PaneChatScan::StopScan() {
  scanning_ = false;
  ++generation_;
  backup_due_ = false;
  if (poll_timer_ >= 0) loop_.EnableTimer(poll_timer_, false);
  client_.windows().RemoveChangeListener(listener_);
  listener_ = 0;
}

void PaneChatScan::OnChange(Hwnd window, WindowChange change) {
  if (!scanning_) return;
  switch (change) {
    case WindowChange::TextChanged:
      if (window == pane_) Scan(false);
      return;
    case WindowChange::Created:
    case WindowChange::Reordered:
      if (!MayBeTopRoom(window)) return;
      break;
    case WindowChange::Destroyed:
      // Taking windows away makes no other window a room: only the loss of
      // the room followed, or of one of its parts, can change the top room.
      if (room_ == 0 || (window != room_ && window != pane_ && client_.IsChatRoom(room_))) return;
      break;
    default:
      break;
  }
  Scan(true);
}

bool PaneChatScan::MayBeTopRoom(Hwnd window) {
  // The top room is the first room among the MDI area's children, and whether
  // one is a room depends on its own children alone: a window made or moved
  // deeper down, or one that is no room (an IM window, say), leaves it as it
  // is. Only the window that changed is looked at, however many there are.
  WindowSystem& ws = client_.windows();
  const Hwnd mdi = client_.FindMdiArea();
  if (mdi == 0 || window == mdi) return true;
  const Hwnd parent = ws.GetParent(window);
  if (parent == 0) return true;  // a top-level window: the client's frame, perhaps
  const Hwnd candidate = parent == mdi ? window : ws.GetParent(parent) == mdi ? parent : 0;
  if (candidate == 0) return false;
  return candidate == room_ || client_.IsChatRoom(candidate);
}

void PaneChatScan::Scan(bool follow) { Run(follow, 0); }

void PaneChatScan::BackUp() {
  // A client started again is another process: follow it.
  WindowSystem& windows = client_.windows();
  const Hwnd frame = windows.FindWindow(client_class::Frame, nullptr);
  windows.WatchOwnerOf(frame);
  Pace(frame);
  Run(true, frame);
}

void PaneChatScan::Run(bool follow, Hwnd frame) {
  if (reading_) {
    // A send of this very read let the client call back: read again once
    // it is done rather than read the pane from inside a read.
    again_ = true;
    follow_ |= follow;
    full_ = true;
    return;
  }
  reading_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{reading_};
  follow_ = follow;
  full_ = frame == 0;
  do {
    again_ = false;
    if (!scanning_) return;
    if (follow_) {
      follow_ = false;
      if (full_ || !StillOnTop(frame)) {
        Follow();
        full_ = true;
      }
    }
    if (!full_) {
      full_ = true;
      const std::optional<bool> moved = MayHaveMoved();
      if (!moved) return;  // the client did not answer: the next poll tries again
      if (!*moved) continue;
    }
    if (!ReadNew()) return;  // the client did not answer: the next poll tries again
    polls_unread_ = 0;
  } while (again_);
}

bool PaneChatScan::StillOnTop(Hwnd frame) {
  // The top room is the first room among the MDI area's children: where the
  // room followed is the first child of all, and still a room with the same
  // first pane, it is still the one to follow. A handle names one window
  // while it lives.
  if (room_ == 0 || pane_ == 0 || frame == 0) return false;
  WindowSystem& ws = client_.windows();
  const Hwnd mdi = ws.FindWindowEx(frame, 0, client_class::MdiClient, nullptr);
  if (mdi == 0 || ws.FindWindowEx(mdi, 0, client_class::Child, nullptr) != room_ ||
      ws.FindWindowEx(room_, 0, client_class::RichText, nullptr) != pane_) {
    return false;
  }
  // The rest of what makes a room (ClientOps::IsChatRoom), its pane found.
  for (const char* part : {client_class::Listbox, client_class::Icon, client_class::Static}) {
    if (ws.FindWindowEx(room_, 0, part, nullptr) == 0) return false;
  }
  return true;
}

std::optional<bool> PaneChatScan::MayHaveMoved() {
  // Without notices the poll is all there is: it always reads.
  if (!taken_up_ || client_.windows().Notices() != ChangeNotices::Late) return true;
  if (++polls_unread_ >= kPollsPerRead) return true;
  const std::optional<std::size_t> length = ReadLength();
  if (!length) return std::nullopt;
  return *length != consumed_;
}

void PaneChatScan::Follow() {
  room_ = client_.FindChatRoom();
  const Hwnd pane = client_.NthChild(room_, client_class::RichText, 1);
  if (pane == pane_) return;
  pane_ = pane;
  taken_up_ = false;
  consumed_ = 0;
  kept_.clear();
  kept_at_ = 0;
  partial_.clear();
  mid_line_ = false;
}

bool PaneChatScan::ReadNew() {
  if (pane_ == 0) return true;
  if (!taken_up_) {
    const std::optional<std::size_t> length = ReadLength();
    if (!length) return false;
    const std::size_t from = *length - std::min(*length, kKeptTail);
    const std::optional<std::string_view> end = ReadFrom(from);
    if (!end) return false;
    if (end->empty() && from > 0) return false;  // it shrank in between: try again later
    TakeUp(*end, from);
    return true;
  }
  const std::string_view tail = Tail();
  {
    // Only added to, the common case: the pane's kept tail still stands
    // where it stood, and what follows it is new. The whole tail is compared:
    // a pane replaced by another can hold a short stretch of the old one at
    // the same place (a flood of one line), and a shorter check would glue
    // the new text to the old.
    const std::size_t check = tail.size();
    const std::optional<std::string_view> text = ReadFrom(consumed_ - check);
    if (!text) return false;
    // With nothing kept yet there is nothing to compare (and memcmp is given
    // no null pointer, which an empty read may hold).
    if (text->size() >= check &&
        (check == 0 || std::memcmp(text->data(), tail.data() + tail.size() - check, check) == 0)) {
      const std::string_view added = text->substr(check);
      Take(added);
      KeepAdded(added);
      return true;
    }
  }
  // Lines went from the top: the tail stands a little before where it stood,
  // as far back as what went. Look there first, further back each time, and
  // read the whole pane only where it is not found near.
  const std::size_t from = consumed_ - tail.size();
  for (std::size_t back = kKeptTail / 4; back < from; back *= 4) {
    const std::size_t base = from - back;
    const std::optional<std::string_view> near = ReadFrom(base);
    if (!near) return false;
    if (near->size() < tail.size()) continue;
    // The last place up to where it stood, as in the whole pane.
    const std::size_t at = LastAt(*near, tail, std::min(back, near->size() - tail.size()));
    if (at == std::string::npos) continue;
    // What stands before the new text there is the tail kept: only what
    // follows it is added to what is kept.
    const std::string_view added = near->substr(at + tail.size());
    Take(added);
    consumed_ = base + at + tail.size();
    KeepAdded(added);
    return true;
  }
  const std::optional<std::string_view> whole = ReadFrom(0);
  if (!whole) return false;
  if (const std::optional<std::size_t> end = FindTail(*whole)) {
    Take(whole->substr(*end));
    Keep(*whole, 0);
  } else if (IsOneLine(*whole)) {
    // All that stood there went to make room for one line: a line longer
    // than what the client keeps stands alone, and a small pane drops
    // everything for the next line. That line is new.
    Restart(*whole);
  } else {
    TakeUp(*whole, 0);
  }
  return true;
}

void PaneChatScan::Restart(std::string_view line) {
  partial_.clear();
  mid_line_ = false;  // the line begun before the start is gone with the rest
  Take(line);
  Keep(line, 0);
}

std::optional<std::size_t> PaneChatScan::FindTail(std::string_view text) const {
  const std::string_view tail = Tail();
  // The client drops whole lines from the pane's top and adds at its end, so
  // the old tail stands before the new text, either whole (somewhere up to
  // where it stood) or with its first lines dropped, at the very top. Where
  // both could be, the fewest lines dropped is the likelier, since a client
  // drops only what it must.
  const std::size_t before = consumed_ - tail.size();  // the pane before the tail
  if (before > 0 && text.size() >= tail.size()) {
    const std::size_t at = text.rfind(tail, std::min(before, text.size() - tail.size()));
    if (at != std::string::npos) return at + tail.size();
  }
  for (std::size_t cut = tail.find(kLineEnd); cut != std::string::npos;
       cut = tail.find(kLineEnd, cut + kLineEnd.size())) {
    const std::size_t start = cut + kLineEnd.size();
    if (start >= tail.size()) break;  // nothing of the old text would be left
    const std::string_view kept = tail.substr(start);
    if (text.compare(0, kept.size(), kept) == 0 && text.size() >= kept.size()) {
      return kept.size();
    }
  }
  return std::nullopt;
}

void PaneChatScan::TakeUp(std::string_view end, std::size_t base) {
  partial_.clear();
  mid_line_ = false;
  Keep(end, base);
  taken_up_ = true;
  const std::string_view tail = Tail();
  if (tail.empty()) return;
  // A pane that does not end with a line end is in the middle of a line; a
  // carriage return at its end may be the first half of one.
  if (tail.ends_with(kLineEnd)) return;
  mid_line_ = true;
  if (tail.back() == '\r') partial_.push_back('\r');
}

void PaneChatScan::Keep(std::string_view text, std::size_t base) {
  consumed_ = base + text.size();
  const std::size_t keep = std::min(text.size(), kKeptTail);
  kept_.assign(text.substr(text.size() - keep));
  kept_at_ = 0;
}

void PaneChatScan::KeepAdded(std::string_view added) {
  consumed_ += added.size();
  if (added.size() >= kKeptTail) {
    Keep(added, consumed_ - added.size());
    return;
  }
  kept_.append(added);
  if (kept_.size() - kept_at_ > kKeptTail) kept_at_ = kept_.size() - kKeptTail;
  // What went before the tail is dropped once it outweighs it a few times.
  if (kept_at_ >= 3 * kKeptTail) {
    kept_.erase(0, kept_at_);
    kept_at_ = 0;
  }
}

void PaneChatScan::Take(std::string_view added) {
  if (added.empty()) return;
  const std::size_t heard = heard_.size();
  // Reports the whole lines of `text`; gives where the rest begins.
  const auto report = [this](std::string_view text) {
    std::size_t start = 0;
    for (std::size_t end; (end = LineEndIn(text, start)) != std::string_view::npos;
         start = end + kLineEnd.size()) {
      if (mid_line_) {
        mid_line_ = false;
        continue;
      }
      Report(text.substr(start, end - start));
    }
    return start;
  };
  if (partial_.empty()) {
    // Whole lines, the common case: read where they stand, and only the rest
    // of a line under way kept.
    const std::size_t rest = report(added);
    if (rest < added.size()) partial_.assign(added.substr(rest));
  } else {
    partial_ += added;
    partial_.erase(0, report(partial_));
  }
  // The lines of one read are handed over by one event, in their order: no
  // other event comes between them, as none is posted while they are read.
  if (const std::size_t count = heard_.size() - heard; count > 0) {
    loop_.Post([this, count] { Hear(count); });
  }
}

void PaneChatScan::Report(std::string_view line) {
  const std::size_t separator = line.find(":\t");
  if (separator == std::string_view::npos) return;  // not a member's line
  // Into the one buffer of lines to hand over, as the client wrote them (a
  // stream of lines costs no allocation each): each is made UTF-8 once, as
  // it is handed over.
  heard_bytes_.append(line.data(), separator);
  heard_bytes_.append(line.data() + separator + 2, line.size() - separator - 2);
  heard_.push_back({generation_, static_cast<std::uint32_t>(separator), line.size() - separator - 2});
}

void PaneChatScan::Hear(std::size_t count) {
  // Posted events run in the order they came, so this event's lines are
  // first. Each is taken out before its handler runs, since the handler may
  // report more lines.
  if (handing_ == handed_.size()) handed_.emplace_back();
  auto& [name, text] = handed_[handing_];
  ++handing_;
  struct Done {
    std::size_t& depth;
    ~Done() { --depth; }
  } done{handing_};
  for (; count > 0; --count) {
    const Heard line = heard_[heard_at_];
    const char* bytes = heard_bytes_.data() + heard_bytes_at_;
    name.clear();
    AppendAnsiToUtf8(name, std::string_view(bytes, line.name_size));
    text.clear();
    AppendAnsiToUtf8(text, std::string_view(bytes + line.name_size, line.text_size));
    heard_bytes_at_ += line.name_size + line.text_size;
    if (++heard_at_ == heard_.size()) {
      heard_.clear();
      heard_at_ = 0;
      heard_bytes_.clear();
      heard_bytes_at_ = 0;
    } else if (heard_at_ >= 64 && 2 * heard_at_ >= heard_.size()) {
      // Lines that bring lines may keep it from emptying: what was heard goes.
      heard_.erase(heard_.begin(), heard_.begin() + static_cast<std::ptrdiff_t>(heard_at_));
      heard_at_ = 0;
      heard_bytes_.erase(0, heard_bytes_at_);
      heard_bytes_at_ = 0;
    }
    if (scanning_ && line.generation == generation_ && handler_) handler_(name, text);
  }
  // (Not the room of a rare long line, though.)
  if (text.capacity() > kKeptTail) std::string().swap(text);
  if (heard_bytes_.empty() && heard_bytes_.capacity() > 4 * kKeptTail) std::string().swap(heard_bytes_);
}

std::optional<std::size_t> PaneChatScan::ReadLength() {
  return client_.windows().GetControlTextLength(pane_, kReadBound);
}

std::optional<std::string_view> PaneChatScan::ReadFrom(std::size_t offset) {
  return client_.windows().ReadControlTextFrom(pane_, offset, kReadBound);
}

}  // namespace rovanta
