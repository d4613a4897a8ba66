/*
 * Builds the updater tests' material at run time: a libsodium Ed25519 key pair with a random
 * eight-byte key id, settings strings in minisign's public-key and signature file formats, fake
 * program files, ZIP archives written by libzip through a temporary file, and temporary folders
 * removed on destruction. SigningKey::generate calls sodium_init, so a key must be generated
 * before any signing is done. signature_setting signs either the data or its BLAKE2b hash, then
 * signs that signature together with the trusted comment, and wraps the whole signature file in
 * Base64.
 */
#pragma once
// Throwaway signing keys, minisign signatures and ZIP archives, made while
// the tests run; no secret key lives in the repository.

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvell::test {

inline std::string base64(std::string_view bytes) {
  // The length libsodium reports counts a terminating zero, so one input byte gives a buffer of 5
  // for its 4 Base64 characters.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1); // the terminating zero
  return out;
}

struct SigningKey {
  // The same random id goes into the public key and into every signature line, so keys from
  // separate generate calls carry different ids.
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};

  static SigningKey generate() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
    SigningKey k;
    randombytes_buf(k.key_id.data(), k.key_id.size());
    crypto_sign_keypair(k.pk.data(), k.sk.data());
    return k;
  }

  std::string id_bytes() const {
    return {reinterpret_cast<const char*>(key_id.data()), key_id.size()};
  }

  // The settings' "pubkey": Base64 of the public-key file.
  std::string pubkey_setting() const {
    // The key line is "Ed", the eight id bytes and the public key, in Base64; the whole two-line
    // file is then put in Base64 once more.
    const std::string raw =
        "Ed" + id_bytes() + std::string(reinterpret_cast<const char*>(pk.data()), pk.size());
    return base64("untrusted comment: minisign public key\n" + base64(raw) + "\n");
  }

  std::string sign_raw(std::string_view message) const {
    std::array<unsigned char, crypto_sign_BYTES> sig{};
    crypto_sign_detached(sig.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         sk.data());
    return {reinterpret_cast<const char*>(sig.data()), sig.size()};
  }

  // shown_comment changes only the text written into the file; the global signature always covers
  // trusted_comment.
  struct SignOptions {
    bool prehashed = true;
    std::string trusted_comment = "timestamp:1700000000\tfile:quorvell";
    std::optional<std::string> shown_comment{}; // a trusted comment other than the signed one
  };

  // The manifest's "signature": Base64 of the signature file.
  std::string signature_setting(std::string_view data, const SignOptions& o) const {
    std::string signed_bytes(data);
    // Prehashed signs the BLAKE2b hash of crypto_generichash_BYTES_MAX (64) bytes instead of the
    // data, and tags the line "ED" instead of "Ed".
    if (o.prehashed) {
      std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
      crypto_generichash(hash.data(), hash.size(),
                         reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr,
                         0);
      signed_bytes.assign(reinterpret_cast<const char*>(hash.data()), hash.size());
    }
    const std::string sig = sign_raw(signed_bytes);
    const std::string line = base64(std::string(o.prehashed ? "ED" : "Ed") + id_bytes() + sig);
    // The global signature covers the package signature followed by the trusted comment, so a
    // shown_comment that differs from it no longer matches.
    const std::string global = sign_raw(sig + o.trusted_comment);
    return base64("untrusted comment: signature from minisign secret key\n" + line +
                  "\ntrusted comment: " + o.shown_comment.value_or(o.trusted_comment) + "\n" +
                  base64(global) + "\n");
  }
  std::string signature_setting(std::string_view data) const {
    return signature_setting(data, SignOptions{});
  }
};

// A program file as this system runs it: the ELF marker and some bytes.
inline std::string fake_program(const std::string& tag) {
  // The literal is split after \x7F because a hex escape would otherwise take the following E into
  // its value; the explicit length 7 keeps exactly the marker bytes before the tag.
  return std::string("\x7F"
                     "ELF\x02\x01\x01",
                     7) +
         tag;
}

struct ZipEntry {
  std::string name;
  std::string data;
  std::optional<unsigned> unix_mode; // with the file type bits, e.g. S_IFLNK | 0777
};

// Builds a ZIP archive with libzip in a temporary file and answers its bytes.
inline std::string make_zip(const std::vector<ZipEntry>& entries) {
  const auto dir = std::filesystem::temp_directory_path();
  std::string path = (dir / "quorvell-test-zip-XXXXXX").string();
  // mkstemp only reserves a unique name here: the descriptor is closed at once and libzip reopens
  // the path with ZIP_TRUNCATE.
  const int fd = ::mkstemp(path.data());
  if (fd < 0) throw std::runtime_error("mkstemp");
  ::close(fd);
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_TRUNCATE, &error);
  if (!z) throw std::runtime_error("zip_open");
  for (const auto& e : entries) {
    // With freep 0 libzip does not free the buffer, which points into the entry's own string;
    // entries outlives zip_close, where the data is read.
    zip_source_t* src = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
    // A name ending in "/" becomes a folder entry named without the slash; zip_dir_add takes no
    // source, so the one made for it is freed below, while zip_file_add takes its source on
    // success.
    const zip_int64_t index =
        e.name.ends_with("/")
            ? zip_dir_add(z, e.name.substr(0, e.name.size() - 1).c_str(), ZIP_FL_ENC_UTF_8)
            : zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) throw std::runtime_error(std::string("zip_file_add: ") + zip_strerror(z));
    if (e.name.ends_with("/")) zip_source_free(src);
    if (e.unix_mode) {
      // Unix modes sit in the upper 16 bits of the external attributes, e.g. 0100755 << 16.
      zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(*e.unix_mode) << 16);
    }
  }
  if (zip_close(z) != 0) throw std::runtime_error("zip_close");
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return bytes;
}

// A folder of its own under the system's temporary folder, removed afterwards.
class TempFolder {
public:
  TempFolder() {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "quorvell-updater-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    path_ = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    // Owner permissions are added back first, so a folder a test left read-only can still be
    // emptied; errors only set ec, so the destructor does not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {(std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& p, std::string_view data,
                       unsigned mode = 0755) {
  // The temporary stream is closed at the end of its statement, so the bytes are on disk before
  // chmod; the default mode 0755 makes the file executable.
  std::ofstream(p, std::ios::binary) << data;
  ::chmod(p.c_str(), mode);
}

} // namespace quorvell::test
