#pragma once
// Answers the page scheme's requests from the asset table: a path (query and
// fragment already removed) gives bytes with a content type, or not found.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "context/asset_table.hpp"

namespace quorvell {

struct AssetResponse {
  int status = 200;
  std::string mime;
  std::vector<std::uint8_t> body;
};

// Page routes fall back to "index.html"; a file under "/assets/" that the
// table does not hold is not found, so a missing script never runs a page.
AssetResponse serve_asset(const AssetTable& table, std::string_view request_path);

// The content type of a file by its extension, else by its first bytes.
std::string content_type_for(std::string_view path, std::span<const std::uint8_t> bytes);

} // namespace quorvell
