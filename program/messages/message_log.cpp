#include "program/messages/message_log.h"

#include <algorithm>
#include <functional>

namespace rovanta {

namespace {

std::uint32_t HashOf(std::string_view name) {
  const std::size_t h = std::hash<std::string_view>{}(name);
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

}  // namespace

// The slot that holds the name, or the free slot where it would go.
std::size_t MessageLog::SlotOf(std::string_view name, std::uint32_t hash) const {
  // Needs a table that is not empty and has a free slot: an absent name ends its probe only there.
  const std::size_t mask = first_.size() - 1;
  for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
    const std::uint64_t slot = first_[s];
    if (slot == 0) return s;
    if (static_cast<std::uint32_t>(slot >> 32) == hash &&
        names_[static_cast<std::uint32_t>(slot) - 1] == name)
      return s;
  }
}

// At least twice the slots as names, a power of two.
void MessageLog::Rehash(std::size_t names) {
  // For 20 names the slots go 16, 32, 64, the first size not below 40.
  std::size_t slots = 16;
  while (slots < 2 * names) slots *= 2;
  if (slots <= first_.size()) return;
  std::vector<std::uint64_t> old(slots, 0);
  old.swap(first_);
  const std::size_t mask = slots - 1;
  for (const std::uint64_t slot : old) {
    if (slot == 0) continue;
    // The names in the table are distinct, so the stored hash alone places them again.
    std::size_t s = (slot >> 32) & mask;
    while (first_[s] != 0) s = (s + 1) & mask;
    first_[s] = slot;
  }
}

std::size_t MessageLog::FirstPositionOf(const std::string& name) const {
  if (!first_.empty()) {
    const std::uint64_t slot = first_[SlotOf(name, HashOf(name))];
    if (slot != 0) return static_cast<std::uint32_t>(slot) - 1;
  }
  for (std::size_t i = indexed_; i < Count(); ++i) {
    if (names_[i] == name) return i;
  }
  return Count();
}

void MessageLog::IndexPending(std::size_t end) {
  const std::size_t n = end - indexed_;
  if (first_.empty() || 2 * (distinct_ + n) > first_.size()) Rehash(distinct_ + n);
  const std::size_t mask = first_.size() - 1;
  std::uint32_t hashes[kBatch];
  for (std::size_t k = 0; k < n; ++k) {
    hashes[k] = HashOf(names_[indexed_ + k]);
    __builtin_prefetch(&first_[hashes[k] & mask]);
  }
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t at = indexed_ + k;
    std::uint64_t& slot = first_[SlotOf(names_[at], hashes[k])];
    if (slot == 0) {
      slot = std::uint64_t{hashes[k]} << 32 | (at + 1);
      ++distinct_;
    }
  }
  indexed_ = end;
}

bool MessageLog::Add(std::string name, std::string message, std::string source) {
  if (!Takes(name, message, source)) return false;
  text_bytes_ += EntryBytes(name, message, source);
  names_.push_back(std::move(name));
  messages_.push_back(std::move(message));
  sources_.push_back(std::move(source));
  if (Count() - indexed_ >= kBatch) IndexPending(Count());
  return true;
}

void MessageLog::Reserve(std::size_t more) {
  const std::size_t n = Count() + std::min(more, kCapacity - std::min(Count(), kCapacity));
  names_.reserve(n);
  messages_.reserve(n);
  sources_.reserve(n);
  Rehash(std::min(distinct_ + more, kCapacity));
}

std::size_t MessageLog::DropOldestFor(std::string_view name, std::string_view message,
                                      std::string_view source) {
  const std::size_t bytes = EntryBytes(name, message, source);
  if (bytes > kTextBudget) return 0;
  // A few at a time: the index is made again each time.
  std::size_t n = 0, freed = 0;
  const std::size_t least = std::min(kDropped, Count() / 100 + 1);
  while (n < Count() && (n < least || Count() - n >= kCapacity ||
                         bytes > kTextBudget - (text_bytes_ - freed))) {
    freed += EntryBytes(names_[n], messages_[n], sources_[n]);
    ++n;
  }
  names_.erase(names_.begin(), names_.begin() + static_cast<std::ptrdiff_t>(n));
  messages_.erase(messages_.begin(), messages_.begin() + static_cast<std::ptrdiff_t>(n));
  sources_.erase(sources_.begin(), sources_.begin() + static_cast<std::ptrdiff_t>(n));
  text_bytes_ -= freed;
  std::fill(first_.begin(), first_.end(), 0);
  indexed_ = 0;
  distinct_ = 0;
  while (Count() - indexed_ >= kBatch) IndexPending(indexed_ + kBatch);
  return n;
}

void MessageLog::Clear() {
  names_.clear();
  messages_.clear();
  sources_.clear();
  // The slots are zeroed but the table keeps its size.
  std::fill(first_.begin(), first_.end(), 0);
  indexed_ = 0;
  distinct_ = 0;
  text_bytes_ = 0;
}

}  // namespace rovanta
