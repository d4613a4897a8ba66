#pragma once
// The minisign check of a downloaded package against the update public key.

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace quorvell {

// Both texts are Base64 of a minisign file: `pubkey` of the public-key file,
// `signature` of the signature file. Verifies `data` with the current
// algorithm (signing the BLAKE2b-512 hash) or the legacy one (signing the
// bytes themselves), checks that the key identifiers agree, and checks the
// global signature over the signature and its trusted comment.
Result<void> verify_package_signature(std::string_view data, std::string_view pubkey,
                                      std::string_view signature);

namespace detail {

// Standard Base64 with padding; the message names what is wrong.
Result<std::string> decode_base64(std::string_view text);

} // namespace detail

} // namespace quorvell
