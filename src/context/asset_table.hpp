#pragma once
// The page's files, Brotli-compressed in read-only data, behind a
// compress-hash-displace perfect hash. Everything here is borrowed from
// static storage; only read_asset allocates.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "context/siphash.hpp"

namespace quorvell {

struct AssetEntry {
  std::string_view path;              // begins with "/"
  std::span<const std::uint8_t> data; // one complete Brotli stream
};

struct ScriptHash {
  enum class Kind { Script };
  Kind kind = Kind::Script;
  std::string_view text; // 'sha256-<base64>'
};

struct PageScriptHashes {
  std::string_view path;
  std::span<const ScriptHash> hashes;
};

using Displacement = std::pair<std::uint32_t, std::uint32_t>;

template <class Entry> struct PerfectHashMap {
  std::uint64_t key = 0;
  std::span<const Displacement> displacements;
  std::span<const Entry> entries;
};

struct AssetTable {
  PerfectHashMap<AssetEntry> files;
  std::span<const ScriptHash> global_script_hashes;
  PerfectHashMap<PageScriptHashes> page_script_hashes;
};

namespace detail {

// Index of the entry that `path` lands on, or nothing when the map is empty.
std::optional<std::size_t> perfect_hash_slot(std::uint64_t key,
                                             std::span<const Displacement> displacements,
                                             std::size_t entry_count, std::string_view path);

} // namespace detail

template <class Entry>
const Entry* lookup_asset(const PerfectHashMap<Entry>& map, std::string_view path) {
  const auto slot = detail::perfect_hash_slot(map.key, map.displacements, map.entries.size(), path);
  if (!slot) return nullptr;
  const Entry& entry = map.entries[*slot];
  return entry.path == path ? &entry : nullptr;
}

// Unpacks one file anew; nothing when the path has no entry or its stream is broken.
std::optional<std::vector<std::uint8_t>> read_asset(const AssetTable& table, std::string_view path);

// Every entry in table order.
std::span<const AssetEntry> list_assets(const AssetTable& table);

// The global hashes followed by those of the page (here none).
std::vector<ScriptHash> asset_script_hashes(const AssetTable& table, std::string_view page_path);

// Decodes one whole Brotli stream; nothing when it is not one.
std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> packed);

} // namespace quorvell
