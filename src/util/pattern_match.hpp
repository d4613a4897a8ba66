#pragma once
// The three kinds of pattern the permission tables hold, side by side. They
// differ on purpose, each as its table's values are written:
//
//   wildcard_match      opener and HTTP URL scopes: "*" is any run of
//                       characters, "/" included; nothing else is special.
//   path_pattern_match  file scope: the pattern and the path are compared
//                       component by component; within one, "*" is as in
//                       wildcard_match, and a component "**" stands for any
//                       number of components.
//   glob_match          grants' window, web view and remote URL patterns:
//                       "*" is any run without "/", "**" any run, "?" one
//                       character, "[a-z]" or "[!a]" one character of a class.
//
// All match the whole text, and letters keep their case.

#include <string_view>
#include <vector>

namespace quorvell {

bool wildcard_match(std::string_view pattern, std::string_view text);

bool path_pattern_match(std::string_view pattern, std::string_view path);

bool glob_match(std::string_view pattern, std::string_view text);

// The non-empty components of a path split at "/".
std::vector<std::string_view> path_components(std::string_view path);

} // namespace quorvell
