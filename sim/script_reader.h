// Reads the simulator's script from a file or a stream one line at a time, so
// that a script of any length takes the memory of one line. A bad line is
// reported with its number and what is wrong with it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "sim/script.h"

namespace rovanta {

// No line of a script means anything past this: no text the program keeps
// is longer (its log holds 64 MiB of text in all).
inline constexpr std::size_t kLongestScriptLine = std::size_t{64} << 20;
// What is wrong with a line past that bound.
std::string TooLongLine();

// Reads what has come of a stream, at most `size` bytes: unlike fread, it
// waits only for the first byte (a pipe gives each line as it is written).
// 0 at the end; -1 where reading failed (errno tells why).
long ReadSome(std::FILE* file, char* buffer, std::size_t size);
// Whether something waits to be read on `file` (or it has ended) within
// `wait_ms`; true where the platform cannot tell, as if it always came.
bool InputWaiting(std::FILE* file, int wait_ms);

// Where a script's lines come from.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line, without its line feed; false at the end, or when reading
  // failed (then Failure() says why).
  virtual bool Next(std::string& line) = 0;
  // The same, as a view that holds until the next call: into the source's
  // own text where it keeps the line whole, else into `room`.
  virtual bool NextView(std::string& room, std::string_view& line) {
    if (!Next(room)) return false;
    line = room;
    return true;
  }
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
class FileLines final : public LineSource {
 public:
  // `at` of `ahead` is where reading starts, `number` the number of the line
  // before it (for lines taken up again after a check read them).
  FileLines(std::string ahead, std::FILE* file, std::uint64_t number = 0, std::size_t at = 0)
      : ahead_(std::move(ahead)), at_(at), file_(file), number_(number) {}
  bool Next(std::string& line) override;
  bool NextView(std::string& room, std::string_view& line) override;
  std::uint64_t Number() const override { return number_; }
  // How many bytes of `ahead` and the file the lines given so far took, their
  // line feeds included: where the next line starts.
  std::uint64_t Taken() const { return dropped_ + at_; }
  std::string Failure() const override { return failure_; }
  std::uint64_t FailureLine() const override { return failure_line_; }
  // Gives back the room of the lines given so far (a rare long one), which
  // no view lent before holds on to any more.
  void DropTaken();
  // Reads the file as a stream that comes as it is written (a pipe): each read
  // takes what has come, and `before_wait` runs before one that would wait,
  // so that whoever reads what the lines did sees it then.
  void ReadAsItComes(std::function<void()> before_wait) {
    as_it_comes_ = true;
    before_wait_ = std::move(before_wait);
  }

 private:
  bool Fill();
  // Finds the next line in ahead_ (reading on as needed): where it starts
  // and how long it is.
  bool Find(std::size_t& start, std::size_t& size);

  std::string ahead_;
  std::size_t at_ = 0;
  std::uint64_t dropped_ = 0;  // bytes dropped from the front of ahead_
  std::FILE* file_;
  std::uint64_t number_ = 0;
  std::string failure_;
  std::uint64_t failure_line_ = 0;
  bool as_it_comes_ = false;
  std::function<void()> before_wait_;
};

// Reads a script line by line: first its set-up, then its actions one at a
// time, each checked as it is read.
class ScriptReader : public ActionFeed {
 public:
  explicit ScriptReader(LineSource& lines)
      : lines_(lines), file_lines_(dynamic_cast<FileLines*>(&lines)) {}
  // Reads the set-up lines and holds the first timed line for Next. False at
  // a bad line.
  bool ReadSetup(ScriptSetup& setup);
  std::optional<ScriptAction> Next() override;
  bool NextInto(ScriptAction& action) override;
  // Reads past the next action, as Next does but keeping nothing of it (for
  // a check of the whole script); false at the end or at a bad line.
  bool Skip();
  bool Stopped() const override { return failed_; }
  // Reads on past actions read already, the last of them at `time`: no set-up
  // line and no earlier time is taken (ReadSetup is not called then).
  void ResumeAfter(Millis time) { grammar_.ResumeAfter(time); }
  bool Failed() const { return failed_; }
  const ScriptError& Error() const { return error_; }

 private:
  using Kind = ScriptGrammar::Kind;
  // The next line that is not empty or a comment, parsed; kNothing at the end
  // or at a bad line.
  Kind ReadLine(ScriptSetup* setup, ScriptAction& action);

  LineSource& lines_;
  FileLines* file_lines_;  // the same where it is a file's: called directly, line after line
  ScriptGrammar grammar_;
  std::optional<ScriptAction> held_;
  std::string raw_;        // the line being read where the source lends none, kept for its room
  ScriptAction skipped_;   // Skip's, kept for its room
  bool failed_ = false;
  ScriptError error_;
};

// The first actions a check of a script read, kept in a compact form (each
// a fixed head and its strings, one after another in blocks of fixed room)
// up to a bound of memory, so that its run copies them instead of parsing
// their lines again.
class KeptActions : public ActionFeed {
 public:
  explicit KeptActions(std::size_t bound) : bound_(bound) {}
  // Keeps `action`, unless it would take the kept ones past the bound or an
  // action was refused before (what is kept is always the first ones).
  bool Keep(const ScriptAction& action);
  bool Empty() const { return count_ == 0; }
  std::size_t Size() const { return count_; }
  // The line and time of the last action kept (none kept: 0).
  std::uint64_t LastLine() const { return last_line_; }
  Millis LastTime() const { return last_time_; }
  // What the kept ones take, as the bound counts it (the blocks' room is at
  // most one block more).
  std::size_t Bytes() const { return bytes_; }

  // The kept actions in order, each copied over the strings of `action`; a
  // block's room is given back once it is read.
  std::optional<ScriptAction> Next() override;
  bool NextInto(ScriptAction& action) override;

 private:
  struct Head {
    std::uint64_t line;
    Millis time;
    Millis duration;
    std::uint32_t sizes[4];  // name, text, event name, event text
    Verb verb;
    FormId form;
    Query query;
    WorldEventKind kind;
  };
  // Room made once for each block, so that keeping never moves what is kept.
  static constexpr std::size_t kBlock = 256 << 10;

  std::size_t bound_;
  bool full_ = false;
  std::vector<std::string> blocks_;
  std::size_t count_ = 0;
  std::size_t bytes_ = 0;
  std::uint64_t last_line_ = 0;
  Millis last_time_ = 0;
  std::size_t given_ = 0;  // actions given out
  std::size_t block_ = 0;  // the block being read, and where
  std::size_t at_ = 0;
};

// A script checked whole (or as far as it could be read ahead): its set-up,
// its first actions kept, and where its lines go on after the last of them.
struct CheckedScript {
  explicit CheckedScript(std::size_t bound) : kept(bound) {}
  ScriptSetup setup;
  KeptActions kept;
  std::uint64_t resume_at = 0;  // bytes of the lines up to the end of the last kept
};

// How much memory the actions kept from a check may take.
inline constexpr std::size_t kKeptScriptBytes = std::size_t{8} << 20;

// Reads the lines through once, checking every line, keeping in `checked`
// what its run can take from there; gives what is wrong, if anything.
std::optional<ScriptError> CheckScript(FileLines& lines, CheckedScript& checked);

// A checked script's actions: the kept ones, then those of `rest` (lines that
// start after the last kept one, or the whole script when none was kept: its
// set-up is read past again), read as they come.
class CheckedFeed : public ActionFeed {
 public:
  CheckedFeed(KeptActions& kept, LineSource& rest);
  std::optional<ScriptAction> Next() override;
  bool NextInto(ScriptAction& action) override;
  bool Stopped() const override { return rest_.Stopped(); }
  const ScriptReader& Rest() const { return rest_; }

 private:
  KeptActions& kept_;
  bool kept_done_ = false;
  ScriptReader rest_;
};

// The whole script at once, for scripts of modest size.
std::optional<Script> ParseScript(std::istream& in, ScriptError& error);

}  // namespace rovanta
