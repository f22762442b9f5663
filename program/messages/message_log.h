// The message log: entries of source, screen name and message, kept as three
// parallel lists (List3, List1 and List2 of Form9), oldest first. Clearing
// removes entries, and a full log lets its oldest go a few at a time to take
// a new one; where each screen name first stands is kept at hand for the
// sender test, and made again when the oldest go.
#pragma once

#include <cstddef>
#include <string>
#include <cstdint>
#include <string_view>
#include <vector>

namespace rovanta {

class MessageLog {
 public:
  // Anyone in a room can fill the log, so it is bounded twice: in entries, and
  // in the bytes of their texts (screen name, message and source together).
  static constexpr std::size_t kCapacity = 100000;
  static constexpr std::size_t kTextBudget = std::size_t{64} << 20;

  std::size_t Count() const { return names_.size(); }
  bool Full() const { return Count() >= kCapacity; }
  // The bytes of text the entries hold, counted against kTextBudget.
  std::size_t TextBytes() const { return text_bytes_; }
  static std::size_t EntryBytes(std::string_view name, std::string_view message,
                                std::string_view source) {
    return name.size() + message.size() + source.size();
  }
  // Whether an entry of these texts would be added: the log is not full and
  // the entry keeps the log within its budget.
  bool Takes(std::string_view name, std::string_view message, std::string_view source) const {
    return !Full() && EntryBytes(name, message, source) <= kTextBudget - text_bytes_;
  }
  const std::string& Source(std::size_t i) const { return sources_[i]; }
  const std::string& Name(std::size_t i) const { return names_[i]; }
  const std::string& Message(std::size_t i) const { return messages_[i]; }

  // Where the name first stands, or Count() when it stands nowhere.
  std::size_t FirstPositionOf(const std::string& name) const;

  // Appends screen name, message and source, in that order. Gives false, and
  // adds nothing, when the log does not take the entry (see Takes).
  bool Add(std::string name, std::string message, std::string source);
  void Clear();
  // Lets the oldest entries go, so that the log takes an entry of these
  // texts, and a hundredth of them more (kDropped at most); gives how many
  // went. None go for an entry larger than the whole budget.
  std::size_t DropOldestFor(std::string_view name, std::string_view message, std::string_view source);
  static constexpr std::size_t kDropped = kCapacity / 100;
  // Room for `more` entries at once, as when a kept log is restored (never
  // past the capacity).
  void Reserve(std::size_t more);

 private:
  std::vector<std::string> names_;     // List1
  std::vector<std::string> messages_;  // List2
  std::vector<std::string> sources_;   // List3
  // Where each name first stands: an open-addressed table of positions in
  // names_ (the names themselves are not copied), each slot the name's hash
  // in its upper half and position + 1 in its lower (0: free). A start takes
  // in every kept entry, so a node and a copy per name would cost the most.
  // The names from indexed_ on are not in it yet: they go in kBatch at a
  // time, their slots fetched together, since each is a cache miss of its
  // own; until then they are looked through one by one.
  static constexpr std::size_t kBatch = 32;
  std::vector<std::uint64_t> first_;
  std::size_t indexed_ = 0;
  std::size_t distinct_ = 0;
  std::size_t text_bytes_ = 0;
  std::size_t SlotOf(std::string_view name, std::uint32_t hash) const;
  void Rehash(std::size_t slots);
  // Indexes the names up to `end`, at most kBatch past indexed_.
  void IndexPending(std::size_t end);
};

}  // namespace rovanta
