// A fault injector at every call of the file store: a run of failures, one
// after another, as a failing device or a network folder gives them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "files/file_calls.h"

namespace rovanta {

// Fails `length` calls in a row from the `at`th, every call counted (reads,
// lengths, cuts and folder syncs too), each with the system's text for
// `error`: a failing device or a network folder, where one failure comes
// with others.
class FaultRun : public FileCalls {
 public:
  FaultRun(int at, int length, int error) : at_(at), length_(length), error_(error) {}
  int counted() const { return count_; }
  bool struck() const { return struck_; }

  Handle OpenRead(const std::filesystem::path& p, Kind& kind, std::string& reason) override {
    if (Fails(reason)) {
      kind = Kind::Regular;
      return kNone;
    }
    return real_.OpenRead(p, kind, reason);
  }
  long long Read(Handle h, char* buffer, std::size_t size, std::string& reason) override {
    return Fails(reason) ? -1 : real_.Read(h, buffer, size, reason);
  }
  Handle OpenAppend(const std::filesystem::path& p, std::string& reason) override {
    return Fails(reason) ? kNone : real_.OpenAppend(p, reason);
  }
  Handle CreateTemporary(const std::filesystem::path& near, std::filesystem::path& name, std::string& reason) override {
    return Fails(reason) ? kNone : real_.CreateTemporary(near, name, reason);
  }
  bool Write(Handle h, std::string_view data, std::string& reason) override {
    if (!Fails(reason)) return real_.Write(h, data, reason);
    // Some of it reaches the file, as when a write is cut short.
    std::string ignored;
    real_.Write(h, data.substr(0, data.size() / 2), ignored);
    return false;
  }
  bool Sync(Handle h, std::string& reason) override {
    return !Fails(reason) && real_.Sync(h, reason);
  }
  long long Size(Handle h) override {
    std::string ignored;
    return Fails(ignored) ? -1 : real_.Size(h);
  }
  bool CutTo(Handle h, const std::filesystem::path& p, long long size) override {
    std::string ignored;
    return !Fails(ignored) && real_.CutTo(h, p, size);
  }
  void Close(Handle h) override { real_.Close(h); }
  bool Replace(const std::filesystem::path& from, const std::filesystem::path& to, std::string& reason) override {
    return !Fails(reason) && real_.Replace(from, to, reason);
  }
  bool ReplaceKeeping(const std::filesystem::path& mended, const std::filesystem::path& file, const std::filesystem::path& aside,
                      std::string& reason) override {
    return !Fails(reason) && real_.ReplaceKeeping(mended, file, aside, reason);
  }
  bool MoveAside(const std::filesystem::path& file, const std::filesystem::path& aside, std::string& reason) override {
    return !Fails(reason) && real_.MoveAside(file, aside, reason);
  }
  void Remove(const std::filesystem::path& p) override {
    std::string ignored;
    if (!Fails(ignored)) real_.Remove(p);
  }
  void SyncFolder(const std::filesystem::path& folder) override {
    std::string ignored;
    if (!Fails(ignored)) real_.SyncFolder(folder);
  }
  bool MakeFolder(const std::filesystem::path& folder, std::string& reason) override {
    return !Fails(reason) && real_.MakeFolder(folder, reason);
  }
  Handle Lock(const std::filesystem::path& p, bool& in_use, std::string& reason) override {
    return Fails(reason) ? kNone : real_.Lock(p, in_use, reason);
  }

 private:
  bool Fails(std::string& reason) {
    ++count_;
    if (count_ < at_ || count_ >= at_ + length_) return false;
    struck_ = true;
    reason = std::generic_category().message(error_);
    return true;
  }

  FileCalls& real_ = FileCalls::System();
  int at_, length_, error_;
  int count_ = 0;
  bool struck_ = false;
};

}  // namespace rovanta
