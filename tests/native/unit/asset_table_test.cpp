// The asset table: its hash, its lookups on the program's own table and on
// small tables made here, unpacking, and what the page scheme serves.
#include <brotli/encode.h>
#include <glib.h>

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "context/application_context.hpp"
#include "shell/asset_server.hpp"

namespace quorvell {
namespace {

// A view over the string's own bytes, valid only while the string lives.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The word 0x0201 prints as "0102000000000000": the low byte comes first.
std::string hex128(const Hash128& h) {
  // Little-endian bytes of h1 then h2, as the reference vectors print them.
  std::string out;
  char buf[3];
  for (std::uint64_t word : {h.h1, h.h2}) {
    for (int i = 0; i < 8; ++i) {
      std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned>((word >> (8 * i)) & 0xff));
      out += buf;
    }
  }
  return out;
}

// The published SipHash-2-4 vectors (key 00..0f, message 00..len-1) check the
// rounds and the 128-bit finalisation that the 1-3 variant shares.
TEST(SipHash, MatchesTheReferenceVectorsOfTheTwoFourVariant) {
  const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  const std::uint8_t msg[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  EXPECT_EQ(siphash64(2, 4, k0, k1, std::span(msg, 0)), 0x726fdb47dd0e0e31ULL);
  EXPECT_EQ(siphash64(2, 4, k0, k1, std::span(msg, 1)), 0x74f839c593dc67fdULL);
  EXPECT_EQ(siphash64(2, 4, k0, k1, std::span(msg, 15)), 0xa129ca6149be45e5ULL);
  EXPECT_EQ(hex128(siphash128(2, 4, k0, k1, std::span(msg, 0))),
            "a3817f04ba25a8e66df67214c7550293");
  EXPECT_EQ(hex128(siphash128(2, 4, k0, k1, std::span(msg, 1))),
            "da87c1d86b99af44347659119b22fc45");
}

// CPython hashes bytes with SipHash-1-3 (64-bit output); with hash
// randomisation off its key is zero, which gives these values.
TEST(SipHash, OneThreeMatchesAnIndependentImplementation) {
  EXPECT_EQ(siphash64(1, 3, 0, 0, bytes_of("a")), 0x407448d2b89b1813ULL);
  EXPECT_EQ(siphash64(1, 3, 0, 0, bytes_of("/index.html")), 0x400c586a6e2df20aULL);
  EXPECT_EQ(siphash64(1, 3, 0, 0, bytes_of("abcdefgh")), 0x3f7b849c0b8e35eaULL);
  EXPECT_EQ(siphash64(1, 3, 0, 0, bytes_of("abcdefghijklmnop_q")), 0x4a7c9808eff9d108ULL);
}

std::string read_file(const std::string& path) {
  // Binary mode keeps every byte. A missing file reads as empty, so the comparison below fails
  // rather than the read.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const AssetTable& table() { return embedded_assets(); }

TEST(EmbeddedAssets, EveryEntryIsFoundByItsOwnPathAndUnpacksToTheBuiltFile) {
  const auto entries = list_assets(table());
  ASSERT_FALSE(entries.empty());
  for (const auto& entry : entries) {
    SCOPED_TRACE(std::string(entry.path));
    // The pointer must be the very entry listed, not just an equal one.
    EXPECT_EQ(lookup_asset(table().files, entry.path), &entry);
    const auto unpacked = read_asset(table(), entry.path);
    ASSERT_TRUE(unpacked.has_value());
    // Each path starts with a slash and is appended to the built folder.
    const auto on_disk = read_file(std::string(QUORVELL_TEST_DIST_DIR) + std::string(entry.path));
    EXPECT_EQ(std::string(unpacked->begin(), unpacked->end()), on_disk);
  }
}

struct Miss {
  const char* why;
  std::string path;
};

class EmbeddedAssetMisses : public testing::TestWithParam<Miss> {};

TEST_P(EmbeddedAssetMisses, AreNotFound) {
  // The entry page is checked first, so a miss below cannot come from an empty table.
  ASSERT_NE(lookup_asset(table().files, "/index.html"), nullptr);
  EXPECT_EQ(lookup_asset(table().files, GetParam().path), nullptr);
  EXPECT_FALSE(read_asset(table(), GetParam().path).has_value());
}

INSTANTIATE_TEST_SUITE_P(Lookup, EmbeddedAssetMisses,
                         testing::Values(Miss{"no leading slash", "index.html"},
                                         Miss{"letter case", "/Index.html"},
                                         Miss{"one byte off", "/index.htmm"},
                                         Miss{"one byte off at the start", "?index.html"},
                                         Miss{"trailing blank", "/index.html "},
                                         Miss{"prefix", "/index.htm"}, Miss{"empty", ""},
                                         Miss{"folder", "/assets"}),
                         [](const auto& info) {
                           // Parameter names allow only letters and digits, so "one byte off"
                           // becomes "one_byte_off".
                           std::string name = info.param.why;
                           for (auto& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST(EmbeddedAssets, ScriptHashesAreOfTheUnpackedScriptsInTableOrder) {
  std::vector<std::string> expected;
  // The expected hashes are computed here with GLib's SHA-256 and base64, in the order list_assets
  // gives.
  for (const auto& entry : list_assets(table())) {
    if (!entry.path.ends_with(".js")) continue;
    const auto unpacked = read_asset(table(), entry.path);
    ASSERT_TRUE(unpacked);
    GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(sum, unpacked->data(), static_cast<gssize>(unpacked->size()));
    std::uint8_t digest[32];
    gsize len = sizeof digest;
    g_checksum_get_digest(sum, digest, &len);
    g_checksum_free(sum);
    gchar* b64 = g_base64_encode(digest, len);
    expected.push_back(std::string("'sha256-") + b64 + "'");
    g_free(b64);
  }
  const auto hashes = asset_script_hashes(table(), "/index.html");
  ASSERT_EQ(hashes.size(), expected.size());
  for (std::size_t i = 0; i < hashes.size(); ++i) {
    EXPECT_EQ(hashes[i].text, expected[i]);
    // 53 is the 8 characters of "'sha256-", plus 44 base64 characters for 32 bytes, plus the
    // closing quote.
    EXPECT_EQ(hashes[i].text.size(), 53u);
  }
}

// A table made here: the key is searched the way the generator does, with one
// displacement pair, so tests can hold files of any kind.
struct MadeTable {
  // The paths and packed bytes that entries and table are built from.
  std::vector<std::vector<std::uint8_t>> packed;
  std::vector<std::string> paths;
  std::vector<AssetEntry> entries;
  // A single displacement pair of zeros, as the generator's search uses.
  std::vector<Displacement> displacements{{0, 0}};
  AssetTable table;
};

std::vector<std::uint8_t> compress(std::string_view data) {
  // The buffer is the encoder's maximum for this size plus slack; size goes in as capacity and
  // comes back as the bytes written.
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()) + 16);
  std::size_t size = out.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                        reinterpret_cast<const std::uint8_t*>(data.data()), &size, out.data());
  out.resize(size);
  return out;
}

std::unique_ptr<MadeTable> make_table(std::vector<std::pair<std::string, std::string>> files) {
  auto t = std::make_unique<MadeTable>();
  const std::size_t n = files.size();
  // Keys 1, 2 and so on are tried until the n paths land in n different slots. The loop has no
  // bound and ends only when one key fits.
  for (std::uint64_t key = 1;; ++key) {
    std::vector<int> slot_of(n, -1);
    std::vector<bool> used(n, false);
    bool ok = true;
    for (std::size_t i = 0; i < n && ok; ++i) {
      // perfect_hash_slot is assumed to give a slot here, because the single displacement pair is
      // never empty.
      const auto s = *detail::perfect_hash_slot(key, t->displacements, n, files[i].first);
      ok = !used[s];
      used[s] = true;
      slot_of[i] = static_cast<int>(s);
    }
    // On a collision the whole placement is dropped and the next key is tried.
    if (!ok) continue;
    t->packed.resize(n);
    t->paths.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      t->paths[slot_of[i]] = files[i].first;
      // The "<broken>" marker stores three raw bytes that read_asset refuses, as the test below
      // expects.
      t->packed[slot_of[i]] = files[i].second == "<broken>" ? std::vector<std::uint8_t>{1, 2, 3}
                                                            : compress(files[i].second);
    }
    // Entries are made only after packed and paths have their final size, so the data they are
    // made from no longer moves.
    for (std::size_t i = 0; i < n; ++i) t->entries.push_back({t->paths[i], t->packed[i]});
    t->table.files = {key, t->displacements, t->entries};
    return t;
  }
}

const char kPng[] = "\x89PNG\r\n\x1a\nrest";

TEST(MadeAssetTable, ABrokenStreamIsTheSameAsAMissAndBinaryFilesComeBackExactly) {
  // The length excludes only the literal's terminator and keeps every other byte of the binary
  // header.
  const std::string png(kPng, sizeof kPng - 1);
  auto t = make_table({{"/index.html", "<!doctype html><title>x</title>"},
                       {"/broken.js", "<broken>"},
                       {"/logo.png", png}});
  // A stream that fails to unpack reads as a miss, although lookup still finds its entry.
  EXPECT_FALSE(read_asset(t->table, "/broken.js").has_value());
  ASSERT_NE(lookup_asset(t->table.files, "/broken.js"), nullptr);
  const auto logo = read_asset(t->table, "/logo.png");
  ASSERT_TRUE(logo);
  EXPECT_EQ(std::string(logo->begin(), logo->end()), png);
}

TEST(MadeAssetTable, AMapWithoutDisplacementsFindsNothing) {
  auto t = make_table({{"/index.html", "x"}});
  // With no displacement pairs, lookup gets no slot for any path.
  t->table.files.displacements = {};
  EXPECT_EQ(lookup_asset(t->table.files, "/index.html"), nullptr);
}

TEST(Brotli, RefusesTruncatedAndTrailingBytes) {
  const std::string text(5000, 'q');
  auto packed = compress(text);
  const auto whole = brotli_decode(packed);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->size(), 5000u); // grows past the packed size
  auto truncated = packed;
  truncated.pop_back();
  // Losing the last byte makes the stream incomplete, so decoding fails.
  EXPECT_FALSE(brotli_decode(truncated));
  auto trailing = packed;
  trailing.push_back(0);
  // A byte after a complete stream is refused as well, not ignored.
  EXPECT_FALSE(brotli_decode(trailing));
}

struct Served {
  const char* request;
  int status;
  const char* mime;
  const char* body_start;
};

class AssetServer : public testing::TestWithParam<Served> {
protected:
  static void SetUpTestSuite() {
    // The table is made once per suite and released, so it outlives every parameter and is never
    // freed.
    made_ = make_table({{"/index.html", "<!doctype html>entry"},
                        {"/assets/app.js", "export const a = 1;"},
                        {"/assets/app.css", "body{}"},
                        {"/logo.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>"},
                        {"/assets/logo.png", std::string(kPng, sizeof kPng - 1)},
                        {"/docs.html", "<!doctype html>docs"},
                        {"/guide/index.html", "<!doctype html>guide"},
                        {"/assets/blob", "<svg xmlns='http://www.w3.org/2000/svg'/>"},
                        {"/space name.txt", "spaced"}})
                .release();
  }
  static MadeTable* made_;
};
MadeTable* AssetServer::made_ = nullptr;

TEST_P(AssetServer, AnswersWithTheFileTheFallbackOrNotFound) {
  const auto& p = GetParam();
  const auto answer = serve_asset(made_->table, p.request);
  EXPECT_EQ(answer.status, p.status);
  EXPECT_EQ(answer.mime, p.mime);
  EXPECT_TRUE(std::string(answer.body.begin(), answer.body.end()).starts_with(p.body_start));
}

// An empty path and "/" give the entry page, "/docs" gives docs.html, and "/guide" gives
// guide/index.html. Any other unknown route falls back to the entry page.
INSTANTIATE_TEST_SUITE_P(
    Fallbacks, AssetServer,
    testing::Values(Served{"/index.html", 200, "text/html", "<!doctype html>entry"},
                    Served{"", 200, "text/html", "<!doctype html>entry"},
                    Served{"/", 200, "text/html", "<!doctype html>entry"},
                    Served{"/assets/app.js", 200, "text/javascript", "export"},
                    Served{"/assets/app.css", 200, "text/css", "body"},
                    Served{"/logo.svg", 200, "image/svg+xml", "<svg"},
                    Served{"/assets/logo.png", 200, "image/png", "\x89PNG"},
                    Served{"/docs", 200, "text/html", "<!doctype html>docs"},
                    Served{"/guide", 200, "text/html", "<!doctype html>guide"},
                    Served{"/some/page/route", 200, "text/html", "<!doctype html>entry"},
                    Served{"/assets/missing.js", 404, "text/plain", "Not found"},
                    Served{"/assets/App.js", 404, "text/plain", "Not found"},
                    Served{"/assets/blob", 200, "image/svg+xml", "<svg"},
                    Served{"/space%20name.txt", 200, "text/plain", "spaced"}));

} // namespace
} // namespace quorvell
