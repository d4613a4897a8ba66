#pragma once
// The desktop's protected store for secrets: on Linux the freedesktop Secret
// Service (a keyring daemon on the session bus), reached through libsecret.
// One item per owner, replaced as a whole. Secrets never reach a log.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace quorvell {

// Which item a secret lives in: the schema and its two attributes, the
// program's identifier and the system user's name. These are a stored format:
// an item written under other values is not found again.
struct SecretItemId {
  std::string schema;
  std::string application;
  std::string user;
};

// What a failed call of the store reports in Error::code.
enum class SecretStoreErrorKind {
  unavailable = 1, // no session bus, or no Secret Service on it
  timed_out,       // the service did not finish within the limit
  locked,          // the keyring stayed locked (the unlock was refused or dismissed)
  unreadable,      // an item is there, but its secret cannot be read as UTF-8 text
  failed,          // anything else the service refused
};

SecretStoreErrorKind secret_store_error_kind(const Error& error);

// The name of the user this process runs as; the numeric id when the system
// knows no name for it.
std::string current_user_name();

// How long one call may take before it is given up. A locked keyring asks the
// user for a password, so the limit leaves time for that.
inline constexpr std::chrono::milliseconds kSecretStoreTimeout{std::chrono::seconds(60)};

// The item's secret as text, or none when there is no such item. The call
// runs on the calling thread, in a main context of its own, and is cancelled
// at the limit; should the service ignore that, it is abandoned a few seconds
// later, so the call always returns.
Result<std::optional<std::string>>
load_secret(const SecretItemId& id, std::chrono::milliseconds limit = kSecretStoreTimeout);

// Stores the secret in the default keyring under `label`, replacing the item's
// earlier secret as a whole; when the call fails the earlier one stays.
Result<void> store_secret(const SecretItemId& id, std::string_view label, std::string_view secret,
                          std::chrono::milliseconds limit = kSecretStoreTimeout);

} // namespace quorvell
