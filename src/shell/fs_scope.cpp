#include "shell/fs_scope.hpp"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <optional>

#include "platform/user_dirs.hpp"
#include "shell/asset_server.hpp"
#include "shell/scope.hpp"

namespace quorvell {

namespace detail {

namespace {

std::vector<std::string_view> components(std::string_view p) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= p.size()) {
    const auto slash = p.find('/', start);
    const auto end = slash == std::string_view::npos ? p.size() : slash;
    if (end > start) out.push_back(p.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

// Within one component "*" is any run of characters, as in the opener's patterns.
bool component_match(std::string_view pattern, std::string_view name) {
  return wildcard_match(pattern, name);
}

bool match_components(std::span<const std::string_view> pat, std::span<const std::string_view> path) {
  if (pat.empty()) return path.empty();
  if (pat.front() == "**") {
    for (std::size_t k = 0; k <= path.size(); ++k) {
      if (match_components(pat.subspan(1), path.subspan(k))) return true;
    }
    return false;
  }
  if (path.empty() || !component_match(pat.front(), path.front())) return false;
  return match_components(pat.subspan(1), path.subspan(1));
}

std::optional<std::string> real_path(const std::string& p) {
  char buf[PATH_MAX];
  if (!::realpath(p.c_str(), buf)) return std::nullopt;
  return std::string(buf);
}

} // namespace

bool path_pattern_match(std::string_view pattern, std::string_view path) {
  if (pattern.starts_with('/') != path.starts_with('/')) return false;
  const auto pat = components(pattern);
  const auto parts = components(path);
  return match_components(pat, parts);
}

std::string canonical_path(const std::string& absolute) {
  auto parts = components(absolute);
  // The longest leading part that exists is resolved; the rest is appended.
  for (std::size_t keep = parts.size();; --keep) {
    std::string head = "/";
    for (std::size_t i = 0; i < keep; ++i) head += std::string(parts[i]) + (i + 1 < keep ? "/" : "");
    if (auto real = real_path(head)) {
      std::string out = *real;
      for (std::size_t i = keep; i < parts.size(); ++i) {
        if (out.back() != '/') out += '/';
        out += parts[i];
      }
      return out;
    }
    if (keep == 0) return absolute;
  }
}

} // namespace detail

namespace {

const char* kTraversal = "cannot traverse directory, rewrite the path without the use of `../`";

bool has_dot_dot(std::string_view p) {
  std::size_t start = 0;
  while (true) {
    const auto slash = p.find('/', start);
    if (p.substr(start, slash == std::string_view::npos ? p.npos : slash - start) == "..") return true;
    if (slash == std::string_view::npos) return false;
    start = slash + 1;
  }
}

// A text whose scheme is longer than one letter is a URL; only "file:" ones name a path.
std::optional<Result<std::string>> path_of_url(const std::string& text) {
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon < 2) return std::nullopt;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = text[i];
    const bool ok = std::isalpha(static_cast<unsigned char>(c)) ||
                    (i > 0 && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'));
    if (!ok) return std::nullopt;
  }
  std::string scheme = text.substr(0, colon);
  for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "file") return Result<std::string>(fail("forbidden path: " + text));
  std::string rest = text.substr(colon + 1);
  if (rest.starts_with("//")) {
    const auto slash = rest.find('/', 2);
    const auto host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    if (!host.empty() && host != "localhost") return Result<std::string>(fail("forbidden path: " + text));
    rest = slash == std::string::npos ? "/" : rest.substr(slash);
  }
  if (const auto q = rest.find_first_of("?#"); q != std::string::npos) rest.resize(q);
  return Result<std::string>(percent_decode_path(rest));
}

// The patterns one "path" value yields: as written and in canonical form.
std::vector<std::string> patterns_of(const nlohmann::json& value) {
  if (!value.is_object() || !value.contains("path") || !value["path"].is_string()) return {};
  std::string text = value["path"].get<std::string>();
  if (text.starts_with('$')) {
    const auto slash = text.find('/');
    const auto folder = user_folder(text.substr(0, slash));
    // A folder the system does not report admits nothing.
    if (!folder) return {};
    text = *folder + (slash == std::string::npos ? "" : text.substr(slash));
  }
  std::vector<std::string> out{text};
  if (text.starts_with('/')) {
    auto canonical = detail::canonical_path(text);
    if (canonical != text) out.push_back(std::move(canonical));
  }
  return out;
}

bool any_value_matches(const nlohmann::json& values, const std::string& path) {
  if (!values.is_array()) return false;
  for (const auto& v : values) {
    for (const auto& pattern : patterns_of(v)) {
      if (detail::path_pattern_match(pattern, path)) return true;
    }
  }
  return false;
}

} // namespace

void FsScope::allow(const std::string& path, Reach reach) {
  std::lock_guard lock(allowed_mutex_);
  allowed_.push_back({detail::canonical_path(path), reach});
}

void FsScope::allow_dropped(const std::string& path) {
  struct stat info {};
  const bool file = ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  allow(path, file ? Reach::Exact : Reach::Recursive);
}

Result<std::string> FsScope::check(const std::string& argument,
                                   const nlohmann::json& global_scope) const {
  std::string path = argument;
  if (auto url = path_of_url(argument)) {
    if (!*url) return fail(url->error().message);
    path = url->value();
  }
  if (has_dot_dot(path)) return fail(kTraversal);
  // Without a base folder a relative path has nothing to be relative to.
  if (!path.starts_with('/')) return fail("forbidden path: " + argument);
  const std::string resolved = detail::canonical_path(path);

  const auto deny = global_scope.is_object() ? global_scope.value("deny", nlohmann::json::array())
                                             : nlohmann::json::array();
  if (any_value_matches(deny, resolved)) return fail("forbidden path: " + argument);
  {
    std::lock_guard lock(allowed_mutex_);
    for (const auto& e : allowed_) {
      const bool inside = resolved.size() > e.path.size() && resolved.starts_with(e.path) &&
                          (e.path.back() == '/' || resolved[e.path.size()] == '/');
      if (resolved == e.path) return resolved;
      if (!inside) continue;
      if (e.reach == Reach::Recursive) return resolved;
      if (e.reach == Reach::Children &&
          resolved.find('/', e.path.size() + (e.path.back() == '/' ? 0 : 1)) == std::string::npos) {
        return resolved;
      }
    }
  }
  const auto allow = global_scope.is_object() ? global_scope.value("allow", nlohmann::json::array())
                                              : nlohmann::json::array();
  if (any_value_matches(allow, resolved)) return resolved;
  return fail("forbidden path: " + argument);
}

Result<CheckedPath> FsScope::check_for_open(const std::string& argument,
                                            const nlohmann::json& global_scope) const {
  auto resolved = check(argument, global_scope);
  if (!resolved) return Unexpected<Error>{std::move(resolved).error()};
  return note_checked(std::move(*resolved));
}

} // namespace quorvell
