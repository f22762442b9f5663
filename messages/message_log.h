// The message log: entries of source, screen name and message, kept as three
// parallel lists (List3, List1 and List2 of Form9), oldest first. Only clearing
// removes entries, so where each screen name first stands can be kept at hand
// for the sender test.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rovanta {

class MessageLog {
 public:
  static constexpr std::size_t kCapacity = 100000;

  std::size_t Count() const { return names_.size(); }
  bool Full() const { return Count() >= kCapacity; }
  const std::string& Source(std::size_t i) const { return sources_[i]; }
  const std::string& Name(std::size_t i) const { return names_[i]; }
  const std::string& Message(std::size_t i) const { return messages_[i]; }

  // Where the name first stands, or Count() when it stands nowhere.
  std::size_t FirstPositionOf(const std::string& name) const;

  // Appends screen name, message and source, in that order. Gives false, and
  // adds nothing, when the log is full.
  bool Add(std::string name, std::string message, std::string source);
  void Clear();

 private:
  std::vector<std::string> names_;     // List1
  std::vector<std::string> messages_;  // List2
  std::vector<std::string> sources_;   // List3
  std::unordered_map<std::string, std::size_t> first_;
};

}  // namespace rovanta
