#include "sim/script_reader.h"

#include <cerrno>
#include <cstring>

namespace rovanta {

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
  const std::size_t got = std::fread(buffer, 1, sizeof buffer, file_);
  if (got == 0) {
    if (std::ferror(file_)) {
      const int error = errno;
      failure_ = error != 0 ? std::strerror(error) : "a read failed";
    }
    file_ = nullptr;
    return false;
  }
  // What was used is dropped, so that the text held stays about one line.
  ahead_.erase(0, at_);
  at_ = 0;
  ahead_.append(buffer, got);
  return true;
}

bool FileLines::Next(std::string& line) {
  for (;;) {
    const std::size_t end = ahead_.find('\n', at_);
    if (end != std::string::npos) {
      line.assign(ahead_, at_, end - at_);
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
    line.assign(ahead_, at_);  // the last line, without a line feed
    at_ = ahead_.size();
    break;
  }
  ++number_;
  return true;
}

ScriptReader::Kind ScriptReader::ReadLine(ScriptSetup* setup, ScriptAction& action) {
  while (lines_.Next(raw_)) {
    std::string_view line(raw_);
    // A byte-order mark may open a file saved as UTF-8.
    if (lines_.Number() == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    std::string error;
    const std::optional<Kind> kind = grammar_.Parse(line, setup, action, error);
    if (!kind) {
      failed_ = true;
      error_ = {lines_.Number(), std::move(error)};
      return Kind::kNothing;
    }
    if (*kind == Kind::kNothing) continue;
    action.line = lines_.Number();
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

std::optional<Script> ParseScript(std::istream& in, ScriptError& error) {
  StreamLines lines(in);
  ScriptReader reader(lines);
  Script script;
  if (reader.ReadSetup(script.setup)) {
    while (auto action = reader.Next()) script.actions.push_back(std::move(*action));
  }
  if (reader.Failed()) {
    error = reader.Error();
    return std::nullopt;
  }
  return script;
}

}  // namespace rovanta
