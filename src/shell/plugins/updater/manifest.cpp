/*
 * Parses the update feed's JSON manifest into an UpdateManifest and picks the package reference
 * for one platform. members_of first gathers the raw members as pointers, from either a six-item
 * list or an object. read_update_manifest then validates each member in turn and stops at the
 * first bad one, with messages built by describe and type_error. An RFC 3339 parser and formatter
 * handle the pub_date text, checking syntax first and ranges last. pick_package prefers the
 * platforms map and falls back to the top-level url and signature.
 */
#include "shell/plugins/updater/manifest.hpp"

#include <array>
#include <cstdio>

#include "net/url.hpp"
#include "shell/plugins/updater/version.hpp"

namespace quorvell {
namespace {

using Json = nlohmann::ordered_json;

// Names the JSON kind for error messages; every numeric kind lands in the default branch, so 3
// gives "number `3`".
std::string describe(const Json& v) {
  switch (v.type()) {
  case Json::value_t::null: return "null";
  case Json::value_t::boolean: return "boolean `" + v.dump() + "`";
  case Json::value_t::string: return "string " + v.dump();
  case Json::value_t::array: return "a sequence";
  case Json::value_t::object: return "a map";
  default: return "number `" + v.dump() + "`";
  }
}

// For example "invalid type for `version`: number `3`, expected a string".
Error type_error(const std::string& field, const Json& v, const char* expected) {
  return Error{"invalid type for `" + field + "`: " + describe(v) + ", expected " + expected};
}

// A text member, or none for null; anything else is a type error.
Result<std::optional<std::string>> optional_text(const Json& v, const std::string& field) {
  if (v.is_null()) return std::optional<std::string>{};
  if (!v.is_string()) return Unexpected<Error>{type_error(field, v, "a string")};
  return std::optional<std::string>{v.get<std::string>()};
}

// Accepts only a string that parse_url takes, and returns its href form rather than the input
// text.
Result<std::string> absolute_url(const Json& v, const std::string& field) {
  if (!v.is_string()) return Unexpected<Error>{type_error(field, v, "a URL string")};
  auto url = parse_url(v.get<std::string>());
  if (!url) return fail("invalid value for `" + field + "`: " + url.error().message);
  return url->href();
}

Result<PackageRef> read_platform_entry(const Json& v, const std::string& key) {
  const std::string where = "platforms." + key;
  if (!v.is_object()) return Unexpected<Error>{type_error(where, v, "a map")};
  // Both members must be present before either's type is checked, so a missing signature is
  // reported even when the url is malformed.
  if (!v.contains("url")) return fail("missing field `url` in `" + where + "`");
  if (!v.contains("signature")) return fail("missing field `signature` in `" + where + "`");
  auto url = absolute_url(v["url"], where + ".url");
  if (!url) return Unexpected<Error>{url.error()};
  if (!v["signature"].is_string()) {
    return Unexpected<Error>{type_error(where + ".signature", v["signature"], "a string")};
  }
  return PackageRef{*url, v["signature"].get<std::string>()};
}

// Pointers into the parsed value, null for an absent member; they are only valid while that value
// lives.
struct Members {
  const Json* version = nullptr;
  const Json* notes = nullptr;
  const Json* pub_date = nullptr;
  const Json* platforms = nullptr;
  const Json* url = nullptr;
  const Json* signature = nullptr;
};

Result<Members> members_of(const Json& value) {
  Members m;
  if (value.is_array()) {
    // The list form is positional (version, notes, pub_date, platforms, url, signature, in that
    // order), and any other length is refused.
    if (value.size() != 6) {
      return fail("invalid length " + std::to_string(value.size()) +
                  ", expected a list of six values");
    }
    m = {&value[0], &value[1], &value[2], &value[3], &value[4], &value[5]};
    return m;
  }
  if (!value.is_object()) return fail("invalid type: " + describe(value) + ", expected a map");
  const auto find = [&](const char* key) -> const Json* {
    const auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
  };
  m.version = find("version");
  // "name" is used only when "version" is absent.
  if (!m.version) m.version = find("name");
  m.notes = find("notes");
  m.pub_date = find("pub_date");
  m.platforms = find("platforms");
  m.url = find("url");
  m.signature = find("signature");
  return m;
}

bool read_digits(std::string_view s, std::size_t at, std::size_t count, int& out) {
  // Bounds are checked before any character is read, so a short input fails instead of reading
  // past its end; count is at most four here, so out cannot overflow.
  if (at + count > s.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

int days_in_month(int year, int month) {
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // month must already be 1 to 12, since the index is not checked here.
  return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

} // namespace

Result<Rfc3339Time> parse_rfc3339(std::string_view s) {
  Rfc3339Time t;
  const auto bad = [](const char* what) { return fail(std::string(what)); };
  // Each length test comes before the character it guards, so "2024-05" fails cleanly at the
  // missing day.
  if (!read_digits(s, 0, 4, t.year) || s.size() < 5 || s[4] != '-' ||
      !read_digits(s, 5, 2, t.month) || s.size() < 8 || s[7] != '-' ||
      !read_digits(s, 8, 2, t.day)) {
    return bad("input is not a full date (YYYY-MM-DD)");
  }
  // A space is accepted as well as T or t between date and time.
  if (s.size() < 11 || (s[10] != 'T' && s[10] != 't' && s[10] != ' ')) {
    return bad("the date is not followed by a time");
  }
  if (!read_digits(s, 11, 2, t.hour) || s.size() < 14 || s[13] != ':' ||
      !read_digits(s, 14, 2, t.minute) || s.size() < 17 || s[16] != ':' ||
      !read_digits(s, 17, 2, t.second)) {
    return bad("input is not a full time (HH:MM:SS)");
  }
  std::size_t at = 19;
  if (at < s.size() && s[at] == '.') {
    ++at;
    const std::size_t start = at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    if (at == start) return bad("the decimal point is not followed by digits");
    // Any number of digits is accepted, but only the first nine are kept: ".1234567890" keeps
    // "123456789".
    t.fraction = std::string(s.substr(start, std::min<std::size_t>(at - start, 9)));
  }
  if (at >= s.size()) return bad("the time has no offset (Z or +HH:MM)");
  if (s[at] == 'Z' || s[at] == 'z') {
    ++at;
  } else if (s[at] == '+' || s[at] == '-') {
    int oh = 0;
    int om = 0;
    // The first read proves the two hour digits exist, the size test then guards the colon, and
    // the second read the minute digits; "-05:30" gives -330 minutes.
    if (!read_digits(s, at + 1, 2, oh) || at + 3 >= s.size() || s[at + 3] != ':' ||
        !read_digits(s, at + 4, 2, om) || oh > 23 || om > 59) {
      return bad("the offset is not +HH:MM or -HH:MM");
    }
    t.offset_minutes = (s[at] == '-' ? -1 : 1) * (oh * 60 + om);
    at += 6;
  } else {
    return bad("the time has no offset (Z or +HH:MM)");
  }
  // The offset must be the very end of the text.
  if (at != s.size()) return bad("trailing input after the offset");
  // Ranges are checked only after the whole syntax passed, and the month test short-circuits
  // before days_in_month indexes its table; a second of 60 allows a leap second. 2023-02-29 is
  // refused, 2024-02-29 accepted.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > days_in_month(t.year, t.month) ||
      t.hour > 23 || t.minute > 59 || t.second > 60) {
    return bad("a component is out of range");
  }
  return t;
}

Result<std::string> format_rfc3339(const Rfc3339Time& t) {
  // An offset is written with at most two hour digits, so it must stay within 23:59 either side.
  if (t.year < 0 || t.year > 9999 || t.fraction.size() > 9 || t.offset_minutes <= -24 * 60 ||
      t.offset_minutes >= 24 * 60) {
    return fail("Failed to format date");
  }
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  std::string out = text.data();
  if (!t.fraction.empty()) out += "." + t.fraction;
  // A zero offset loses its sign: "+00:00" and "-00:00" both parse to 0 and come back as "Z".
  if (t.offset_minutes == 0) return out + "Z";
  const int off = t.offset_minutes < 0 ? -t.offset_minutes : t.offset_minutes;
  // The sign is written separately from the magnitude: -330 becomes "-05:30".
  std::snprintf(text.data(), text.size(), "%c%02d:%02d", t.offset_minutes < 0 ? '-' : '+', off / 60,
                off % 60);
  return out + text.data();
}

Result<UpdateManifest> read_update_manifest(const Json& value) {
  auto members = members_of(value);
  if (!members) return Unexpected<Error>{members.error()};
  const Members& m = *members;
  UpdateManifest out;

  // version is the only required member; the others stay empty when absent or null.
  if (!m.version) return fail("missing field `version`");
  if (!m.version->is_string())
    return Unexpected<Error>{type_error("version", *m.version, "a string")};
  auto version = parse_offered_version(m.version->get<std::string>());
  if (!version) return fail("invalid value for `version`: " + version.error().message);
  out.version = std::move(*version);

  if (m.notes) {
    auto notes = optional_text(*m.notes, "notes");
    if (!notes) return Unexpected<Error>{notes.error()};
    out.notes = std::move(*notes);
  }
  if (m.pub_date) {
    auto text = optional_text(*m.pub_date, "pub_date");
    if (!text) return Unexpected<Error>{text.error()};
    // A null pub_date leaves the date empty; only text goes through parse_rfc3339.
    if (*text) {
      auto date = parse_rfc3339(**text);
      if (!date) return fail("invalid value for `pub_date`: " + date.error().message);
      out.pub_date = *date;
    }
  }
  // A null platforms counts as absent, so pick_package then falls back to url and signature.
  if (m.platforms && !m.platforms->is_null()) {
    if (!m.platforms->is_object()) {
      return Unexpected<Error>{type_error("platforms", *m.platforms, "a map")};
    }
    std::map<std::string, PackageRef> platforms;
    // The first bad entry rejects the whole manifest, naming its key in the error.
    for (const auto& [key, entry] : m.platforms->items()) {
      auto ref = read_platform_entry(entry, key);
      if (!ref) return Unexpected<Error>{ref.error()};
      platforms.emplace(key, std::move(*ref));
    }
    out.platforms = std::move(platforms);
  }
  if (m.url && !m.url->is_null()) {
    auto url = absolute_url(*m.url, "url");
    if (!url) return Unexpected<Error>{url.error()};
    out.url = std::move(*url);
  }
  if (m.signature && !m.signature->is_null()) {
    auto signature = optional_text(*m.signature, "signature");
    if (!signature) return Unexpected<Error>{signature.error()};
    out.signature = std::move(*signature);
  }
  return out;
}

Result<PackageRef> pick_package(const UpdateManifest& manifest, const std::string& platform_key) {
  // A platforms map takes precedence even when url and signature are set; a key not in it fails
  // without falling back to them.
  if (manifest.platforms) {
    const auto it = manifest.platforms->find(platform_key);
    if (it == manifest.platforms->end()) {
      return fail("the platform `" + platform_key +
                  "` was not found on the response `platforms` object");
    }
    return it->second;
  }
  // url is checked before signature, so a manifest missing both reports the url.
  if (!manifest.url) return fail("the `url` field was not set on the updater response");
  if (!manifest.signature) return fail("the `signature` field was not set on the updater response");
  return PackageRef{*manifest.url, *manifest.signature};
}

} // namespace quorvell
