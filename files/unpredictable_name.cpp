#include "files/file_calls.h"

#include <cstdint>
#include <random>

namespace rovanta {

std::string UnpredictableSuffix() {
  static std::random_device device;
  static std::mt19937_64 bits(((std::uint64_t{device()} << 32) ^ device()));
  const std::uint64_t n = bits() ^ (std::uint64_t{device()} << 16);
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s;
  std::uint64_t v = n;
  for (int i = 0; i < 12; ++i, v /= 36) s += kDigits[v % 36];
  return s;
}

}  // namespace rovanta
