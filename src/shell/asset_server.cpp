/*
 * Turns a request path into a response from the asset table and chooses a content type for what it
 * finds. serve_asset normalises the path and then tries the path, the path with ".html" and the
 * path's index.html. Outside /assets/ it also tries the root index.html, and it answers with the
 * first of these the table holds. content_type_for goes by extension through kTypes first, then by
 * the body's leading bytes, and ends at application/octet-stream.
 */
#include "shell/asset_server.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "net/url.hpp"
#include "util/ascii.hpp"

namespace quorvell {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes{{
    {"html", "text/html"},        {"htm", "text/html"},        {"js", "text/javascript"},
    {"mjs", "text/javascript"},   {"css", "text/css"},         {"svg", "image/svg+xml"},
    {"png", "image/png"},         {"jpg", "image/jpeg"},       {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},         {"webp", "image/webp"},      {"ico", "image/vnd.microsoft.icon"},
    {"json", "application/json"}, {"map", "application/json"}, {"wasm", "application/wasm"},
    {"woff", "font/woff"},        {"woff2", "font/woff2"},     {"ttf", "font/ttf"},
    {"otf", "font/otf"},          {"txt", "text/plain"},
}};

bool starts_with_bytes(std::span<const std::uint8_t> bytes, std::string_view magic) {
  return bytes.size() >= magic.size() &&
         std::equal(magic.begin(), magic.end(), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

} // namespace

std::string content_type_for(std::string_view path, std::span<const std::uint8_t> bytes) {
  // Only the last dot of the last path segment counts: "/v1.2/readme" has no extension, and
  // "app.min.JS" gives "js" after lowering.
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (const auto dot = name.rfind('.'); dot != std::string_view::npos) {
    const auto ext = ascii_lower(name.substr(dot + 1));
    for (const auto& [e, type] : kTypes) {
      if (e == ext) return std::string(type);
    }
  }
  if (starts_with_bytes(bytes, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts_with_bytes(bytes, "\xff\xd8\xff")) return "image/jpeg";
  if (starts_with_bytes(bytes, "GIF8")) return "image/gif";
  // A RIFF header alone is shared by other formats, so "WEBP" must follow at offset 8; the size
  // check keeps that read in bounds.
  if (starts_with_bytes(bytes, "RIFF") && bytes.size() >= 12 &&
      std::string_view(reinterpret_cast<const char*>(bytes.data()) + 8, 4) == "WEBP") {
    return "image/webp";
  }
  // Only the first 256 bytes are sniffed. An empty or all-whitespace body leaves text empty,
  // because the offset is clamped to head's size.
  const auto head = ascii_lower(std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                 std::min<std::size_t>(bytes.size(), 256)));
  const auto text =
      std::string_view(head).substr(std::min(head.find_first_not_of(" \t\r\n"), head.size()));
  if (text.starts_with("<!doctype html") || text.starts_with("<html")) return "text/html";
  // An XML declaration counts as SVG only when "<svg" appears within those 256 bytes.
  if (text.starts_with("<svg") ||
      (text.starts_with("<?xml") && head.find("<svg") != std::string::npos)) {
    return "image/svg+xml";
  }
  return "application/octet-stream";
}

AssetResponse serve_asset(const AssetTable& table, std::string_view request_path) {
  std::string path = percent_decode(request_path);
  if (path.empty() || path == "/") path = "/index.html";
  if (path.front() != '/') path.insert(path.begin(), '/');

  // For example, "/about" tries "/about", "/about.html", "/about/index.html" and then
  // "/index.html". The type comes from the candidate found, so "/about.html" gives text/html.
  std::vector<std::string> candidates{path, path + ".html", path + "/index.html"};
  // Page routes end on the page entry; files under /assets/ do not.
  if (!path.starts_with("/assets/")) candidates.emplace_back("/index.html");
  for (const auto& candidate : candidates) {
    if (auto bytes = read_asset(table, candidate)) {
      AssetResponse out;
      out.mime = content_type_for(candidate, *bytes);
      out.body = std::move(*bytes);
      return out;
    }
  }
  const std::string_view text = "Not found";
  return AssetResponse{404, "text/plain", std::vector<std::uint8_t>(text.begin(), text.end())};
}

} // namespace quorvell
