#pragma once
// Semantic Versioning 2.0.0 values.

#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace quorvell {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;   // dot-separated identifiers, empty when absent
  std::string build; // build metadata, empty when absent

  std::string to_string() const;
  bool operator==(const SemVer&) const = default;
};

Result<SemVer> parse_semver(std::string_view text);

} // namespace quorvell
