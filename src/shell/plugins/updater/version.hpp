#pragma once
// Versions as the update feed offers them, and their order.

#include <string>
#include <string_view>

#include "context/semver.hpp"
#include "util/result.hpp"

namespace quorvell {

// A manifest's version: every leading "v" is dropped ("v1.2.0" is "1.2.0").
Result<SemVer> parse_offered_version(std::string_view text);

// Semantic Versioning order, then build metadata where all else is equal: a
// version without it orders below the same version with it, and identifiers
// compare one by one (numbers as numbers, below any other text). Negative,
// zero or positive as a is below, equal to or above b.
int compare_versions(const SemVer& a, const SemVer& b);

// The version for the endpoint's URL: bytes 0x00 to 0x1F, "+", 0x7F and
// 0x80 and above become "%XX"; every other byte stays.
std::string encode_version_for_url(std::string_view version);

} // namespace quorvell
