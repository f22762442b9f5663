#include "sim/script_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace rovanta {

long ReadSome(std::FILE* file, char* buffer, std::size_t size) {
#ifdef _WIN32
  return _read(_fileno(file), buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1 << 30)));
#else
  for (;;) {
    const ssize_t got = ::read(fileno(file), buffer, size);
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
#endif
}

bool InputWaiting(std::FILE* file, int wait_ms) {
#ifdef _WIN32
  (void)file;
  (void)wait_ms;
  return true;
#else
  pollfd ready{fileno(file), POLLIN, 0};
  for (;;) {
    const int got = ::poll(&ready, 1, wait_ms);
    if (got >= 0 || errno != EINTR) return got != 0;
  }
#endif
}

bool StreamLines::Next(std::string& line) {
  if (!std::getline(in_, line)) return false;
  ++number_;
  return true;
}

std::string TooLongLine() {
  return "longer than " + std::to_string(kLongestScriptLine >> 20) +
         " MiB, more than any line of a script can mean";
}

bool FileLines::Fill() {
  if (file_ == nullptr || !failure_.empty()) return false;
  char buffer[64 * 1024];
  std::size_t got;
  if (as_it_comes_) {
    if (before_wait_ && !InputWaiting(file_, 0)) before_wait_();
    const long read = ReadSome(file_, buffer, sizeof buffer);
    if (read <= 0) {
      if (read < 0) failure_ = std::strerror(errno);
      file_ = nullptr;
      return false;
    }
    got = static_cast<std::size_t>(read);
  } else {
    got = std::fread(buffer, 1, sizeof buffer, file_);
    if (got == 0) {
      if (std::ferror(file_)) {
        const int error = errno;
        failure_ = error != 0 ? std::strerror(error) : "a read failed";
      }
      file_ = nullptr;
      return false;
    }
  }
  // What was used is dropped, so that the text held stays about one line.
  ahead_.erase(0, at_);
  dropped_ += at_;
  at_ = 0;
  ahead_.append(buffer, got);
  return true;
}

bool FileLines::Next(std::string& line) {
  std::size_t start, size;
  if (!Find(start, size)) return false;
  line.assign(ahead_, start, size);
  return true;
}

void FileLines::DropTaken() {
  ahead_.erase(0, at_);
  dropped_ += at_;
  at_ = 0;
  ahead_.shrink_to_fit();
}

bool FileLines::NextView(std::string&, std::string_view& line) {
  std::size_t start, size;
  if (!Find(start, size)) return false;
  line = std::string_view(ahead_).substr(start, size);
  return true;
}

namespace {

// Where the first line feed at or after `at` stands, or npos: sixteen bytes at
// a time in line where the processor compares so many at once (a script's
// line is a few dozen bytes, where a call to memchr costs more than its work).
std::size_t LineEnd(const std::string& text, std::size_t at) {
#ifdef __SSE2__
  const __m128i feeds = _mm_set1_epi8('\n');
  for (; at + 16 <= text.size(); at += 16) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(w, feeds));
    if (found != 0) return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found)));
  }
#endif
  return text.find('\n', at);
}

}  // namespace

bool FileLines::Find(std::size_t& start, std::size_t& size) {
  for (;;) {
    const std::size_t end = LineEnd(ahead_, at_);
    if (end != std::string::npos) {
      start = at_;
      size = end - at_;
      at_ = end + 1;
      break;
    }
    if (ahead_.size() - at_ > kLongestScriptLine) {
      // A stream with no line end is not held without bound.
      failure_ = TooLongLine();
      failure_line_ = number_ + 1;
      file_ = nullptr;
      return false;
    }
    if (Fill()) continue;
    if (!failure_.empty() || at_ == ahead_.size()) return false;
    start = at_;  // the last line, without a line feed
    size = ahead_.size() - at_;
    at_ = ahead_.size();
    break;
  }
  ++number_;
  return true;
}

namespace {
constexpr std::size_t kLongLine = 1 << 20;  // past the reads' own room
}  // namespace

ScriptReader::Kind ScriptReader::ReadLine(ScriptSetup* setup, ScriptAction& action) {
  std::string_view line;
  const auto next = [&] {
    return file_lines_ != nullptr ? file_lines_->FileLines::NextView(raw_, line)
                                  : lines_.NextView(raw_, line);
  };
  const auto number = [&] {
    return file_lines_ != nullptr ? file_lines_->FileLines::Number() : lines_.Number();
  };
  while (next()) {
    // A byte-order mark may open a file saved as UTF-8.
    if (line.starts_with("\xEF\xBB\xBF") && number() == 1) line.remove_prefix(3);
    std::string error;
    const std::optional<Kind> kind = grammar_.Parse(line, setup, action, error);
    if (!kind) {
      failed_ = true;
      error_ = {number(), std::move(error)};
      return Kind::kNothing;
    }
    // A long line, parsed, is kept only in its action.
    if (line.size() > kLongLine && file_lines_ != nullptr) file_lines_->DropTaken();
    if (*kind == Kind::kNothing) continue;
    action.line = number();
    return *kind;
  }
  if (const std::string why = lines_.Failure(); !why.empty()) {
    failed_ = true;
    error_ = {lines_.FailureLine(), why};
  }
  return Kind::kNothing;
}

bool ScriptReader::ReadSetup(ScriptSetup& setup) {
  for (;;) {
    ScriptAction action;
    const Kind kind = ReadLine(&setup, action);
    if (kind == Kind::kSetup) continue;
    // The end of the set-up shows only once a timed line has been parsed, so that action is held
    // for the next NextInto or Skip. A script with no timed line also succeeds, with nothing held.
    if (kind == Kind::kTimed) held_ = std::move(action);
    return !failed_;
  }
}

std::optional<ScriptAction> ScriptReader::Next() {
  ScriptAction action;
  if (NextInto(action)) return action;
  return std::nullopt;
}

bool ScriptReader::NextInto(ScriptAction& action) {
  if (failed_) return false;
  if (held_) {
    action = std::move(*held_);
    held_.reset();
    return true;
  }
  // Passing no set-up makes the grammar refuse any set-up line from here on.
  return ReadLine(nullptr, action) == Kind::kTimed;
}

bool ScriptReader::Skip() {
  if (failed_) return false;
  if (held_) {
    held_.reset();
    return true;
  }
  return ReadLine(nullptr, skipped_) == Kind::kTimed;
}

bool KeptActions::Keep(const ScriptAction& action) {
  if (full_) return false;
  const std::string_view strings[4] = {action.name, action.text, action.event.name,
                                       action.event.text};
  std::size_t size = sizeof(Head);
  for (const std::string_view text : strings) size += text.size();
  if (bytes_ + size > bound_) {
    // Stays set, so that a smaller action coming later cannot slip in behind a gap.
    full_ = true;
    return false;
  }
  const Head head{action.line,
                  action.time,
                  action.event.duration,
                  {static_cast<std::uint32_t>(strings[0].size()),
                   static_cast<std::uint32_t>(strings[1].size()),
                   static_cast<std::uint32_t>(strings[2].size()),
                   static_cast<std::uint32_t>(strings[3].size())},
                  action.verb,
                  action.form,
                  action.query,
                  action.event.kind};
  // An action is never split between blocks: if the room left is too small, a new block is
  // started, and one larger than kBlock gets a block of its own size. The appends below therefore
  // never reallocate.
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < size) {
    blocks_.emplace_back().reserve(std::max(kBlock, size));
  }
  std::string& block = blocks_.back();
  block.append(reinterpret_cast<const char*>(&head), sizeof head);
  for (const std::string_view text : strings) block.append(text);
  ++count_;
  bytes_ += size;
  last_line_ = action.line;
  last_time_ = action.time;
  return true;
}

std::optional<ScriptAction> KeptActions::Next() {
  ScriptAction action;
  if (NextInto(action)) return action;
  return std::nullopt;
}

bool KeptActions::NextInto(ScriptAction& action) {
  if (given_ == count_) {
    // The kept actions can be read only once, as their memory is released along the way.
    std::vector<std::string>().swap(blocks_);
    full_ = true;  // nothing more is kept once given out
    return false;
  }
  // Compares with the block's size, not its room, since Keep may leave an unused tail.
  if (at_ == blocks_[block_].size()) {
    // The swap frees the memory, where clear() could keep it.
    std::string().swap(blocks_[block_]);  // read: its room goes back
    ++block_;
    at_ = 0;
  }
  const char* at = blocks_[block_].data() + at_;
  Head head;
  // Copied out because a head follows strings of any length and may lie at an unaligned address.
  std::memcpy(&head, at, sizeof head);
  at += sizeof head;
  ++given_;
  action.line = head.line;
  action.time = head.time;
  action.verb = head.verb;
  action.form = head.form;
  action.query = head.query;
  action.event.kind = head.kind;
  action.event.duration = head.duration;
  // The order has to match the one in Keep, as only the sizes mark where each string ends.
  std::string* const strings[4] = {&action.name, &action.text, &action.event.name,
                                   &action.event.text};
  for (int i = 0; i < 4; ++i) {
    // Most actions leave some of the four empty.
    if (head.sizes[i] == 0) {
      strings[i]->clear();
    } else {
      strings[i]->assign(at, head.sizes[i]);
      at += head.sizes[i];
    }
  }
  at_ = static_cast<std::size_t>(at - blocks_[block_].data());
  return true;
}

std::optional<ScriptError> CheckScript(FileLines& lines, CheckedScript& checked) {
  ScriptReader reader(lines);
  if (reader.ReadSetup(checked.setup)) {
    // The set-up read the first timed line ahead: lines are taken to its end.
    ScriptAction action;
    while (reader.NextInto(action)) {
      // Once Keep refuses, resume_at stays at the end of the last kept line while the loop goes on
      // to check the rest. With nothing kept it stays 0, the start of the script.
      if (checked.kept.Keep(action)) checked.resume_at = lines.Taken();
    }
  }
  if (reader.Failed()) return reader.Error();
  return std::nullopt;
}

CheckedFeed::CheckedFeed(KeptActions& kept, LineSource& rest) : kept_(kept), rest_(rest) {
  if (kept_.Empty()) {
    ScriptSetup again;  // the check's is the same
    // The result is not looked at: a failure stays recorded in rest_, which then gives no action
    // and shows through Stopped().
    rest_.ReadSetup(again);
  } else {
    // The new reader's grammar would otherwise start from time 0 and accept a time earlier than
    // the last kept action.
    rest_.ResumeAfter(kept_.LastTime());
  }
}

std::optional<ScriptAction> CheckedFeed::Next() {
  ScriptAction action;
  if (NextInto(action)) return action;
  return std::nullopt;
}

bool CheckedFeed::NextInto(ScriptAction& action) {
  if (!kept_done_) {
    if (kept_.NextInto(action)) return true;
    kept_done_ = true;
  }
  return rest_.NextInto(action);
}

std::optional<Script> ParseScript(std::istream& in, ScriptError& error) {
  StreamLines lines(in);
  ScriptReader reader(lines);
  Script script;
  if (reader.ReadSetup(script.setup)) {
    while (auto action = reader.Next()) script.actions.push_back(std::move(*action));
  }
  if (reader.Failed()) {
    error = reader.Error();
    // The actions read before the bad line are dropped with the script; `error` is written only in
    // this case.
    return std::nullopt;
  }
  return script;
}

}  // namespace rovanta
