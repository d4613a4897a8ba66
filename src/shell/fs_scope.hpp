#pragma once
// The file service's reach: the global scope of the permission tables (the
// four user folders and what lies directly inside them) and the paths the
// user picked in a dialog during this run. Paths are judged in canonical
// form: ".." is refused, symbolic links and the parent folder of a file that
// does not exist yet are resolved first.

#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/fs_open.hpp"
#include "util/result.hpp"

namespace quorvell {

class FsScope {
public:
  enum class Reach { Exact, Children, Recursive };

  // Adds a picked path (a file, or a folder with its direct entries or
  // everything below it). Thread-safe.
  void allow(const std::string& path, Reach reach);

  // A dropped file becomes reachable; a dropped folder with everything below it.
  void allow_dropped(const std::string& path);

  // Checks one path argument (a plain path or a "file:" URL) against this
  // scope and `global_scope` ({"allow": [{"path": ...}], "deny": [...]}).
  // Answers the canonical path to work on, or the page's error text.
  Result<std::string> check(const std::string& argument, const nlohmann::json& global_scope) const;

  // The same check, noting what lay at the path when it passed, so the open
  // that follows can tell whether it reached the same file.
  Result<CheckedPath> check_for_open(const std::string& argument,
                                     const nlohmann::json& global_scope) const;

private:
  struct Entry {
    std::string path;
    Reach reach;
  };
  mutable std::mutex allowed_mutex_;
  std::vector<Entry> allowed_;
};

namespace detail {

// The canonical form of a path: the real path of its longest existing leading
// part, with the rest appended.
std::string canonical_path(const std::string& absolute);

// Whole-path match: "*" a run without "/", "**" as a component any number of
// components. Letters keep their case (the file system is case-sensitive).
bool path_pattern_match(std::string_view pattern, std::string_view path);

// Whether the bytes are well-formed UTF-8.
bool valid_utf8(std::string_view bytes);

} // namespace detail

} // namespace quorvell
