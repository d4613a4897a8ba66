/*
 * Implements the three pattern kinds. path_pattern_match splits both texts with path_components
 * and lets match_components walk the components, using wildcard_match inside each one; glob_match
 * works on the raw text, recursing at each star and handing bracket expressions to match_class.
 */
#include "util/pattern_match.hpp"

#include <span>

namespace quorvell {
namespace {

bool match_components(std::span<const std::string_view> pat,
                      std::span<const std::string_view> path) {
  if (pat.empty()) return path.empty();
  if (pat.front() == "**") {
    for (std::size_t k = 0; k <= path.size(); ++k) {
      if (match_components(pat.subspan(1), path.subspan(k))) return true;
    }
    return false;
  }
  if (path.empty() || !wildcard_match(pat.front(), path.front())) return false;
  return match_components(pat.subspan(1), path.subspan(1));
}

// Matches one bracket expression at the start of `pattern`; `consumed` is its length.
bool match_class(std::string_view pattern, char c, std::size_t& consumed) {
  // Index 0 is the "[". The first member, even "]", is taken literally, so "[]a]" holds "]" and
  // "a"; a "-" just before "]" is a plain member. consumed runs through the closing "]": "[!a]"
  // gives 4.
  std::size_t i = 1;
  const bool negate = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negate) ++i;
  bool hit = false;
  bool first = true;
  for (; i < pattern.size() && (first || pattern[i] != ']'); ++i, first = false) {
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      hit = hit || (c >= pattern[i] && c <= pattern[i + 2]);
      i += 2;
    } else {
      hit = hit || c == pattern[i];
    }
  }
  consumed = i + 1;
  return hit != negate;
}

} // namespace

bool wildcard_match(std::string_view pattern, std::string_view text) {
  // Iterative match with backtracking to the last "*".
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<std::string_view> path_components(std::string_view p) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // Empty pieces from leading, trailing or doubled slashes are dropped, so "/a//b/" gives "a" and
  // "b".
  while (start <= p.size()) {
    const auto slash = p.find('/', start);
    const auto end = slash == std::string_view::npos ? p.size() : slash;
    if (end > start) out.push_back(p.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

bool path_pattern_match(std::string_view pattern, std::string_view path) {
  // The components lose the leading slash, so an absolute pattern and a relative path are told
  // apart here.
  if (pattern.starts_with('/') != path.starts_with('/')) return false;
  const auto pat = path_components(pattern);
  const auto parts = path_components(path);
  return match_components(pat, parts);
}

bool glob_match(std::string_view p, std::string_view t) {
  while (!p.empty()) {
    if (p.starts_with("**")) {
      p.remove_prefix(2);
      for (std::size_t k = 0; k <= t.size(); ++k) {
        if (glob_match(p, t.substr(k))) return true;
      }
      return false;
    }
    if (p[0] == '*') {
      p.remove_prefix(1);
      for (std::size_t k = 0; k <= t.size(); ++k) {
        if (glob_match(p, t.substr(k))) return true;
        // A single "*" stops after trying the position of the first "/", so it never spans one.
        if (k < t.size() && t[k] == '/') break;
      }
      return false;
    }
    if (t.empty()) return false;
    // Without a later "]" the "[" is an ordinary character.
    if (p[0] == '[' && p.find(']', 2) != std::string_view::npos) {
      std::size_t consumed = 0;
      if (!match_class(p, t[0], consumed)) return false;
      p.remove_prefix(consumed);
    } else {
      if (p[0] != '?' && p[0] != t[0]) return false;
      p.remove_prefix(1);
    }
    t.remove_prefix(1);
  }
  return t.empty();
}

} // namespace quorvell
