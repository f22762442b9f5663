// Reads the simulator's script from a file or a stream one line at a time, so
// that a script of any length takes the memory of one line. A bad line is
// reported with its number and what is wrong with it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <istream>
#include <optional>
#include <string>

#include "sim/script.h"

namespace rovanta {

// No line of a script means anything past this: no text the program keeps
// is longer (its log holds 64 MiB of text in all).
inline constexpr std::size_t kLongestScriptLine = std::size_t{64} << 20;
// What is wrong with a line past that bound.
std::string TooLongLine();

// Where a script's lines come from.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line, without its line feed; false at the end, or when reading
  // failed (then Failure() says why).
  virtual bool Next(std::string& line) = 0;
  // The number of the line Next gave last, counting from 1.
  virtual std::uint64_t Number() const = 0;
  virtual std::string Failure() const { return {}; }
  // The line the failure is about, 0 for none.
  virtual std::uint64_t FailureLine() const { return 0; }
};

// The lines of a stream.
class StreamLines : public LineSource {
 public:
  explicit StreamLines(std::istream& in) : in_(in) {}
  bool Next(std::string& line) override;
  std::uint64_t Number() const override { return number_; }

 private:
  std::istream& in_;
  std::uint64_t number_ = 0;
};

// The lines of `ahead` (text already read), then those of `file` if given.
// Unlike a stream, it tells a failed read from the end of the file.
class FileLines : public LineSource {
 public:
  FileLines(std::string ahead, std::FILE* file) : ahead_(std::move(ahead)), file_(file) {}
  bool Next(std::string& line) override;
  std::uint64_t Number() const override { return number_; }
  std::string Failure() const override { return failure_; }
  std::uint64_t FailureLine() const override { return failure_line_; }

 private:
  bool Fill();

  std::string ahead_;
  std::size_t at_ = 0;
  std::FILE* file_;
  std::uint64_t number_ = 0;
  std::string failure_;
  std::uint64_t failure_line_ = 0;
};

// Reads a script line by line: first its set-up, then its actions one at a
// time, each checked as it is read.
class ScriptReader : public ActionFeed {
 public:
  explicit ScriptReader(LineSource& lines) : lines_(lines) {}
  // Reads the set-up lines and holds the first timed line for Next. False at
  // a bad line.
  bool ReadSetup(ScriptSetup& setup);
  std::optional<ScriptAction> Next() override;
  bool NextInto(ScriptAction& action) override;
  // Reads past the next action, as Next does but keeping nothing of it (for
  // a check of the whole script); false at the end or at a bad line.
  bool Skip();
  bool Stopped() const override { return failed_; }
  bool Failed() const { return failed_; }
  const ScriptError& Error() const { return error_; }

 private:
  using Kind = ScriptGrammar::Kind;
  // The next line that is not empty or a comment, parsed; kNothing at the end
  // or at a bad line.
  Kind ReadLine(ScriptSetup* setup, ScriptAction& action);

  LineSource& lines_;
  ScriptGrammar grammar_;
  std::optional<ScriptAction> held_;
  std::string raw_;        // the line being read, kept for its room
  ScriptAction skipped_;   // Skip's, kept for its room
  bool failed_ = false;
  ScriptError error_;
};

// The whole script at once, for scripts of modest size.
std::optional<Script> ParseScript(std::istream& in, ScriptError& error);

}  // namespace rovanta
