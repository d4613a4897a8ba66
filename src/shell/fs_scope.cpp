/*
 * Decides whether a path the page names lies inside the file scope, and notes what lies at it
 * before it is opened. A path given as text or as a file URL is decoded, refused if it holds "..",
 * made canonical, and then tested in order: the deny patterns, the entries allowed while running
 * (guarded by allowed_mutex_), and finally the allow patterns. Patterns that begin with a folder
 * variable use the folders in folders_, which carry the written path, the canonical path and a
 * held descriptor in the ScopeFolder form that resolve_scope_folders builds. check_for_open runs
 * check, then records the identities through note_checked, opening through a held folder
 * descriptor when the path lies directly in that folder.
 */
#include "shell/fs_scope.hpp"

#include "net/url.hpp"
#include "platform/user_dirs.hpp"
#include "util/pattern_match.hpp"

namespace quorvell {

std::pair<std::string, std::string> split_folder(const std::string& canonical) {
  auto end = canonical.size();
  while (end > 1 && canonical[end - 1] == '/') --end;
  const std::string trimmed = canonical.substr(0, end);
  if (trimmed == "/") return {"/", "."};
  const auto slash = trimmed.rfind('/');
  if (slash == std::string::npos) return {".", trimmed};
  return {slash == 0 ? "/" : trimmed.substr(0, slash), trimmed.substr(slash + 1)};
}

CheckedPath note_checked(std::string canonical, std::shared_ptr<const UniqueFd> base) {
  CheckedPath out{std::move(canonical), std::nullopt, std::nullopt, std::move(base)};
  const auto [folder, name] = split_folder(out.path);
  // With a held base folder, its descriptor is used and the folder is not opened again by path.
  auto opened = out.base ? duplicate_fd(out.base->get()) : open_folder_no_follow(folder);
  // A folder that cannot be opened now is reported by the open that follows.
  if (!opened) return out;
  if (auto id = identity_of(opened->get())) out.folder = *id;
  // The entry stays empty when nothing exists there yet, such as a file about to be created.
  out.entry = identity_at(opened->get(), name);
  return out;
}

std::vector<ScopeFolder> resolve_scope_folders() {
  std::vector<ScopeFolder> out;
  for (const auto& variable : folder_variables()) {
    const auto folder = user_folder(variable);
    // A folder the system does not report admits nothing.
    if (!folder || !folder->starts_with('/')) continue;
    ScopeFolder resolved{variable, *folder, detail::canonical_path(*folder), nullptr};
    // A folder that cannot be opened without following a link keeps a null fd, and paths in it are
    // then opened by path.
    if (auto opened = open_folder_no_follow(resolved.canonical)) {
      resolved.fd = std::make_shared<const UniqueFd>(std::move(*opened));
    }
    out.push_back(std::move(resolved));
  }
  return out;
}

namespace detail {

std::string canonical_path(const std::string& absolute) {
  auto parts = path_components(absolute);
  // The longest leading part that exists is resolved; the rest is appended.
  for (std::size_t keep = parts.size();; --keep) {
    std::string head = "/";
    for (std::size_t i = 0; i < keep; ++i)
      head += std::string(parts[i]) + (i + 1 < keep ? "/" : "");
    if (auto real = real_path(head)) {
      std::string out = *real;
      for (std::size_t i = keep; i < parts.size(); ++i) {
        // This stops a double slash when the resolved head is "/".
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

// Only a whole component counts: "a/../b" and ".." are caught, but "a..b" is not.
bool has_dot_dot(std::string_view p) {
  std::size_t start = 0;
  while (true) {
    const auto slash = p.find('/', start);
    if (p.substr(start, slash == std::string_view::npos ? p.npos : slash - start) == "..")
      return true;
    if (slash == std::string_view::npos) return false;
    start = slash + 1;
  }
}

// A text whose scheme is longer than one letter is a URL; only "file:" ones name a path.
std::optional<Result<std::string>> path_of_url(const std::string& text) {
  const auto scheme = leading_scheme(text);
  // A one-letter scheme does not make a URL, so the text stays a path and fails the later
  // absolute-path test unless it begins with '/'.
  if (!scheme || scheme->size() < 2) return std::nullopt;
  if (*scheme != "file") return Result<std::string>(fail("forbidden path: " + text));
  std::string rest = text.substr(scheme->size() + 1);
  if (rest.starts_with("//")) {
    const auto slash = rest.find('/', 2);
    const auto host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    if (!host.empty() && host != "localhost")
      return Result<std::string>(fail("forbidden path: " + text));
    rest = slash == std::string::npos ? "/" : rest.substr(slash);
  }
  // The query and fragment are cut before decoding, so an encoded '?' or '#' stays part of the
  // name.
  if (const auto q = rest.find_first_of("?#"); q != std::string::npos) rest.resize(q);
  return Result<std::string>(percent_decode(rest));
}

} // namespace

std::vector<std::string> FsScope::patterns_of(const nlohmann::json& value) const {
  if (!value.is_object() || !value.contains("path") || !value["path"].is_string()) return {};
  std::string text = value["path"].get<std::string>();
  if (text.starts_with('$')) {
    const auto slash = text.find('/');
    const auto rest = slash == std::string::npos ? std::string() : text.substr(slash);
    const auto variable = text.substr(0, slash);
    // The folder as it was resolved at start, never again: were it looked up
    // for each check, a link put in its place would take the scope with it.
    for (const auto& folder : folders_) {
      if (folder.variable != variable) continue;
      std::vector<std::string> out{folder.written + rest};
      // Both spellings are kept, so a path matches whether it is written through the folder's link
      // or through its target.
      if (folder.canonical != folder.written) out.push_back(folder.canonical + rest);
      return out;
    }
    return {};
  }
  std::vector<std::string> out{text};
  if (text.starts_with('/')) {
    auto canonical = detail::canonical_path(text);
    if (canonical != text) out.push_back(std::move(canonical));
  }
  return out;
}

bool FsScope::any_value_matches(const nlohmann::json& values, const std::string& path) const {
  if (!values.is_array()) return false;
  for (const auto& v : values) {
    for (const auto& pattern : patterns_of(v)) {
      if (path_pattern_match(pattern, path)) return true;
    }
  }
  return false;
}

void FsScope::allow(const std::string& path, Reach reach) {
  std::lock_guard lock(allowed_mutex_);
  // The entry is stored in canonical form because check compares it with canonical paths.
  allowed_.push_back({detail::canonical_path(path), reach});
}

void FsScope::allow_dropped(const std::string& path) {
  // A regular file admits only itself, and anything else admits everything beneath it.
  allow(path, is_regular_file(path) ? Reach::Exact : Reach::Recursive);
}

Result<std::string> FsScope::check(const std::string& argument,
                                   const nlohmann::json& global_scope) const {
  std::string path = argument;
  if (auto url = path_of_url(argument)) {
    if (!*url) return fail(url->error().message);
    path = url->value();
  }
  // This test runs after URL decoding, so an encoded ".." is caught as well.
  if (has_dot_dot(path)) return fail(kTraversal);
  // Without a base folder a relative path has nothing to be relative to.
  if (!path.starts_with('/')) return fail("forbidden path: " + argument);
  const std::string resolved = detail::canonical_path(path);

  const auto deny = global_scope.is_object() ? global_scope.value("deny", nlohmann::json::array())
                                             : nlohmann::json::array();
  // Deny is tested first, so it outweighs both the allowed entries and the allow patterns.
  if (any_value_matches(deny, resolved)) return fail("forbidden path: " + argument);
  {
    std::lock_guard lock(allowed_mutex_);
    for (const auto& e : allowed_) {
      // The boundary test makes an entry "/a/b" admit "/a/b/c" but not "/a/bc"; an entry ending in
      // '/', such as "/", needs no further slash.
      const bool inside = resolved.size() > e.path.size() && resolved.starts_with(e.path) &&
                          (e.path.back() == '/' || resolved[e.path.size()] == '/');
      if (resolved == e.path) return resolved;
      if (!inside) continue;
      if (e.reach == Reach::Recursive) return resolved;
      // Children admits one level only: an entry "/a" admits "/a/c" but not "/a/c/d".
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
  // A path directly in a scope folder is opened in the folder held since
  // start, so what the check saw and what the open reaches are one folder.
  const auto folder = split_folder(*resolved).first;
  // Only a direct child uses a held folder: "/h/u/f" with a held "/h/u" does, while "/h/u/d/f" is
  // noted through a folder opened by path.
  for (const auto& held : folders_) {
    if (held.fd && held.canonical == folder) return note_checked(std::move(*resolved), held.fd);
  }
  return note_checked(std::move(*resolved));
}

} // namespace quorvell
