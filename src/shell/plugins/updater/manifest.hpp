#pragma once
// The update feed's manifest, its package pick, and its RFC 3339 dates.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "context/semver.hpp"
#include "util/result.hpp"

namespace quorvell {

// A time as RFC 3339 writes it, kept in its own offset.
struct Rfc3339Time {
  int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  std::string fraction;   // the digits after the decimal point, at most nine
  int offset_minutes = 0; // east of UTC
  bool operator==(const Rfc3339Time&) const = default;
};

// "2024-05-01T12:30:00Z", "2024-05-01t12:30:00.25+02:00"; the message says
// what is wrong.
Result<Rfc3339Time> parse_rfc3339(std::string_view text);
// Writes the time again; a zero offset is written "Z".
Result<std::string> format_rfc3339(const Rfc3339Time& time);

struct PackageRef {
  std::string url;       // absolute, normalised
  std::string signature; // Base64 of the minisign signature file
};

struct UpdateManifest {
  SemVer version;
  std::optional<std::string> notes;
  std::optional<Rfc3339Time> pub_date;
  std::optional<std::map<std::string, PackageRef>> platforms;
  std::optional<std::string> url;
  std::optional<std::string> signature;
};

// Reads a manifest in either form: an object ("name" stands for "version";
// other members are ignored) or a list of the six values "version",
// "notes", "pub_date", "platforms", "url", "signature".
Result<UpdateManifest> read_update_manifest(const nlohmann::ordered_json& value);

// The package for a platform key: the "platforms" entry under exactly that
// key, or the top-level members when there is no "platforms" object.
Result<PackageRef> pick_package(const UpdateManifest& manifest, const std::string& platform_key);

} // namespace quorvell
