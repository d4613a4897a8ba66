#pragma once
// The file service's reach: the global scope of the permission tables (the
// four user folders and what lies directly inside them) and the paths the
// user picked in a dialog during this run. Paths are judged in canonical
// form: ".." is refused, symbolic links and the parent folder of a file that
// does not exist yet are resolved first. The scope's own folders are
// resolved once, when the file service starts, and held open: a link put in
// place of one later does not move the scope.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/files.hpp"
#include "util/result.hpp"

namespace quorvell {

// A canonical path that passed the scope check, with what lay there then: the
// folder holding it and, when there was one, the entry itself.
struct CheckedPath {
  std::string path;
  std::optional<FileIdentity> folder;
  std::optional<FileIdentity> entry;
  // The scope folder holding the path, when the path lies directly in one:
  // the open goes into that folder, whatever lies at its name now.
  std::shared_ptr<const UniqueFd> base;
};

// A folder that a value of the global scope names by a variable ("$HOME"), as
// it was when the file service started.
struct ScopeFolder {
  std::string variable;
  // As the system reports it, and in canonical form then.
  std::string written;
  std::string canonical;
  // The canonical folder, opened then without following links; null when it
  // could not be (it did not exist yet).
  std::shared_ptr<const UniqueFd> fd;
};

// Looks up and resolves every folder variable the system knows.
std::vector<ScopeFolder> resolve_scope_folders();

// The folder part and the last name of a canonical path ("/" for a name
// directly under the root, "." for the root itself).
std::pair<std::string, std::string> split_folder(const std::string& canonical);

// Notes what lies at a canonical path now, for a later open to compare with;
// with `base`, the open folder that holds it.
CheckedPath note_checked(std::string canonical, std::shared_ptr<const UniqueFd> base = nullptr);

class FsScope {
public:
  enum class Reach { Exact, Children, Recursive };

  // The scope's folders are resolved here, once.
  FsScope() : folders_(resolve_scope_folders()) {}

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
  // The patterns one "path" value yields: as written and in canonical form.
  std::vector<std::string> patterns_of(const nlohmann::json& value) const;
  bool any_value_matches(const nlohmann::json& values, const std::string& path) const;

  const std::vector<ScopeFolder> folders_;
  mutable std::mutex allowed_mutex_;
  std::vector<Entry> allowed_;
};

namespace detail {

// The canonical form of a path: the real path of its longest existing leading
// part, with the rest appended.
std::string canonical_path(const std::string& absolute);

} // namespace detail

} // namespace quorvell
