/*
 * Checks a downloaded package against a minisign public key and signature, each given as Base64 of
 * the whole file. Each file is decoded to UTF-8 text and split into lines, and its key or
 * signature line is decoded again into fixed-size fields. verify_package_signature then compares
 * the key identifiers, checks the package signature over either the BLAKE2b-512 hash or the raw
 * bytes, and finally checks the global signature over the signature bytes and the trusted comment.
 * libsodium is started once, by whichever function needs it first.
 */
#include "shell/plugins/updater/signature.hpp"

#include <sodium.h>

#include <array>
#include <cstring>
#include <vector>

#include "util/utf8.hpp"

namespace quorvell {
namespace {

// The key identifier follows the two algorithm bytes in both the key line and the signature line.
constexpr std::size_t kKeyIdBytes = 8;

struct PublicKey {
  std::array<unsigned char, kKeyIdBytes> key_id{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

struct Signature {
  bool prehashed = false;
  std::array<unsigned char, kKeyIdBytes> key_id{};
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  std::string trusted_comment;
  std::array<unsigned char, crypto_sign_BYTES> global_signature{};
};

// sodium_init runs once per process: the function-local static is initialised by only one thread
// even when several call at once, and later calls just read the stored answer.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Splits a text into its lines; a last line without a line feed counts too.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  // For "a\r\n\nb" the result is "a", "" and "b". A final line feed adds no empty line, because
  // the loop stops once the text is used up.
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// A Base64 text that must decode to the UTF-8 text of a minisign file.
Result<std::string> decode_file_text(std::string_view base64, const char* what) {
  auto bytes = detail::decode_base64(base64);
  if (!bytes)
    return fail("failed to decode the " + std::string(what) + ": " + bytes.error().message);
  // Text that is not UTF-8 usually means the setting holds something other than Base64 of the
  // file, so the message quotes at most the first 80 Base64 characters.
  if (!is_utf8(*bytes)) {
    constexpr std::size_t kShown = 80;
    const bool cut = base64.size() > kShown;
    return fail("failed to decode the " + std::string(what) + " `" +
                std::string(base64.substr(0, kShown)) + (cut ? "..." : "") +
                "` as UTF-8 text: is it valid Base64? It must be the Base64 of the contents of "
                "the signature file made when the update package was built");
  }
  return bytes;
}

Result<PublicKey> read_public_key(std::string_view base64) {
  auto text = decode_file_text(base64, "update public key");
  if (!text) return Unexpected<Error>{text.error()};
  const auto lines = lines_of(*text);
  // Only the first two lines are read; anything after the key line is ignored.
  if (lines.size() < 2 || !lines[0].starts_with("untrusted comment:")) {
    return fail("invalid public key: a minisign public key has a comment line and a key line");
  }
  auto raw = detail::decode_base64(lines[1]);
  if (!raw) return fail("invalid public key: " + raw.error().message);
  // The decoded key line is 2 algorithm bytes, 8 identifier bytes and the 32-byte Ed25519 key, 42
  // bytes in all.
  if (raw->size() != 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES ||
      raw->compare(0, 2, "Ed") != 0) {
    return fail("invalid public key: not an Ed25519 minisign key");
  }
  PublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, kKeyIdBytes);
  std::memcpy(key.key.data(), raw->data() + 2 + kKeyIdBytes, key.key.size());
  return key;
}

Result<Signature> read_signature(std::string_view base64) {
  auto text = decode_file_text(base64, "signature");
  if (!text) return Unexpected<Error>{text.error()};
  const auto lines = lines_of(*text);
  constexpr std::string_view kTrusted = "trusted comment: ";
  if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:") ||
      !lines[2].starts_with(kTrusted)) {
    return fail("invalid signature: a minisign signature has four lines: an untrusted comment, "
                "the signature, a trusted comment and the global signature");
  }
  auto raw = detail::decode_base64(lines[1]);
  if (!raw) return fail("invalid signature: " + raw.error().message);
  // The decoded line is 2 algorithm bytes, 8 identifier bytes and a 64-byte signature, 74 bytes
  // whichever algorithm is named.
  if (raw->size() != 2 + kKeyIdBytes + crypto_sign_BYTES) {
    return fail("invalid signature: wrong length");
  }
  Signature sig;
  // "ED" marks a signature over the BLAKE2b-512 hash of the package, and "Ed" one over the package
  // bytes; any other pair is refused.
  if (raw->compare(0, 2, "ED") == 0) {
    sig.prehashed = true;
  } else if (raw->compare(0, 2, "Ed") != 0) {
    return fail("invalid signature: unsupported algorithm");
  }
  std::memcpy(sig.key_id.data(), raw->data() + 2, kKeyIdBytes);
  std::memcpy(sig.signature.data(), raw->data() + 2 + kKeyIdBytes, crypto_sign_BYTES);
  // The prefix, with its blank, is dropped, and the rest is exactly the text the global signature
  // covers.
  sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  auto global = detail::decode_base64(lines[3]);
  if (!global || global->size() != crypto_sign_BYTES) {
    return fail("invalid signature: the global signature is malformed");
  }
  std::memcpy(sig.global_signature.data(), global->data(), crypto_sign_BYTES);
  return sig;
}

} // namespace

namespace detail {

Result<std::string> decode_base64(std::string_view text) {
  if (!sodium_ready()) return fail("the cryptography library could not start");
  // The buffer has room for the largest possible decoded length, since every 4 characters give at
  // most 3 bytes, plus 3 spare. For 8 characters that is a 9-byte buffer for at most 6 bytes, and
  // it is cut to the real length afterwards.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    const std::size_t at = end ? static_cast<std::size_t>(end - text.data()) : 0;
    return fail("invalid Base64 at offset " + std::to_string(at));
  }
  out.resize(length);
  return out;
}

} // namespace detail

Result<void> verify_package_signature(std::string_view data, std::string_view pubkey,
                                      std::string_view signature) {
  if (!sodium_ready()) return fail("the cryptography library could not start");
  auto key = read_public_key(pubkey);
  if (!key) return Unexpected<Error>{key.error()};
  auto sig = read_signature(signature);
  if (!sig) return Unexpected<Error>{sig.error()};
  // Comparing identifiers first gives a clearer message for a package signed with another key than
  // a bare signature mismatch would.
  if (sig->key_id != key->key_id) {
    return fail("signature verification failed: the package was signed with another key");
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  int verified = -1;
  if (sig->prehashed) {
    // This is the 64-byte BLAKE2b-512 digest that the prehashed form signs.
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), bytes, data.size(), nullptr, 0);
    verified = crypto_sign_verify_detached(sig->signature.data(), hash.data(), hash.size(),
                                           key->key.data());
  } else {
    verified =
        crypto_sign_verify_detached(sig->signature.data(), bytes, data.size(), key->key.data());
  }
  if (verified != 0)
    return fail("signature verification failed: the package does not match its signature");
  // The global signature covers the 64 signature bytes followed by the trusted comment text, so
  // any change to the comment makes it fail.
  std::string global(reinterpret_cast<const char*>(sig->signature.data()), sig->signature.size());
  global += sig->trusted_comment;
  if (crypto_sign_verify_detached(sig->global_signature.data(),
                                  reinterpret_cast<const unsigned char*>(global.data()),
                                  global.size(), key->key.data()) != 0) {
    return fail("signature verification failed: the trusted comment was altered");
  }
  return {};
}

} // namespace quorvell
