#include "program/messages/message_log.h"

#include <algorithm>

namespace rovanta {

std::size_t MessageLog::FirstPositionOf(const std::string& name) const {
  const auto it = first_.find(name);
  return it == first_.end() ? Count() : it->second;
}

bool MessageLog::Add(std::string name, std::string message, std::string source) {
  if (!Takes(name, message, source)) return false;
  text_bytes_ += EntryBytes(name, message, source);
  first_.try_emplace(name, names_.size());
  names_.push_back(std::move(name));
  messages_.push_back(std::move(message));
  sources_.push_back(std::move(source));
  return true;
}

void MessageLog::Reserve(std::size_t more) {
  const std::size_t n = Count() + std::min(more, kCapacity - std::min(Count(), kCapacity));
  names_.reserve(n);
  messages_.reserve(n);
  sources_.reserve(n);
  first_.reserve(n);
}

void MessageLog::Clear() {
  names_.clear();
  messages_.clear();
  sources_.clear();
  first_.clear();
  text_bytes_ = 0;
}

}  // namespace rovanta
