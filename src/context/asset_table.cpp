/*
 * Finds embedded page files by path and unpacks them. The path's SipHash-1-3 hash picks a
 * displacement pair, and that pair places the path on one entry. lookup_asset still compares the
 * stored path, because an unknown path also lands on some entry. read_asset chains that lookup to
 * brotli_decode, which allocates a fresh buffer on each call.
 */
#include "context/asset_table.hpp"

#include <brotli/decode.h>

#include <memory>

namespace quorvell {

namespace detail {

std::optional<std::size_t> perfect_hash_slot(std::uint64_t key,
                                             std::span<const Displacement> displacements,
                                             std::size_t entry_count, std::string_view path) {
  // An empty map has no entry to land on, and a zero count would divide by zero below.
  if (displacements.empty() || entry_count == 0) return std::nullopt;
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(path.data()), path.size());
  const Hash128 h = siphash13_128(0, key, bytes);
  const auto g = static_cast<std::uint32_t>(h.h1 >> 32);
  const auto f1 = static_cast<std::uint32_t>(h.h1);
  const auto f2 = static_cast<std::uint32_t>(h.h2);
  // For example, with 4 pairs and g = 10, the pair at index 2 is used; with d1 = 3, f1 = 5, d2 = 1
  // and f2 = 2 the index is 18, which in 7 entries is slot 4.
  const auto& [d1, d2] = displacements[g % displacements.size()];
  // Unsigned 32-bit arithmetic wraps, which is the modulo 2^32 the layout relies on.
  const std::uint32_t index = d1 * f1 + d2 + f2;
  return index % entry_count;
}

} // namespace detail

std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> packed) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  // The buffer starts at the packed size, at least 1 byte, and doubles whenever the decoder asks
  // for room: a 100-byte stream that unpacks to 350 bytes grows 100, 200, 400, then shrinks to
  // 350.
  std::vector<std::uint8_t> out(packed.empty() ? 1 : packed.size());
  std::size_t available_in = packed.size();
  const std::uint8_t* next_in = packed.data();
  std::size_t written = 0;
  for (;;) {
    std::size_t available_out = out.size() - written;
    // Recomputed on each pass because the doubling resize may move the buffer.
    std::uint8_t* next_out = out.data() + written;
    const auto result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                      &available_out, &next_out, nullptr);
    written = out.size() - available_out;
    switch (result) {
    case BROTLI_DECODER_RESULT_SUCCESS:
      // Trailing bytes after the stream mean it is not one whole stream.
      if (available_in != 0) return std::nullopt;
      out.resize(written);
      return out;
    case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT: out.resize(out.size() * 2); break;
    case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT: // truncated stream
    case BROTLI_DECODER_RESULT_ERROR: return std::nullopt;
    }
  }
}

std::optional<std::vector<std::uint8_t>> read_asset(const AssetTable& table,
                                                    std::string_view path) {
  const AssetEntry* entry = lookup_asset(table.files, path);
  if (!entry) return std::nullopt;
  return brotli_decode(entry->data);
}

std::span<const AssetEntry> list_assets(const AssetTable& table) { return table.files.entries; }

std::vector<ScriptHash> asset_script_hashes(const AssetTable& table, std::string_view page_path) {
  std::vector<ScriptHash> out(table.global_script_hashes.begin(), table.global_script_hashes.end());
  if (const auto* page = lookup_asset(table.page_script_hashes, page_path)) {
    out.insert(out.end(), page->hashes.begin(), page->hashes.end());
  }
  return out;
}

} // namespace quorvell
