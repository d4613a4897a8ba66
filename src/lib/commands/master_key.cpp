/*
 * Keeps the sync master key in the system's secret store. master_key_item names this user's item,
 * and the load and save task bodies read or write it through load_secret and store_secret within a
 * time limit, answering the call once. The overloads without arguments bind that item and
 * kSecretStoreTimeout; the others take both, so another item or limit can be passed.
 */
#include "lib/commands/master_key.hpp"

namespace quorvell {
namespace {

#ifndef QUORVELL_APP_IDENTIFIER
#error "QUORVELL_APP_IDENTIFIER is set by the build"
#endif

constexpr const char* kSchema = "com.quorvell.desktop.MasterKey";
constexpr const char* kLabel = "Quorvell sync master key";

} // namespace

SecretItemId master_key_item() {
  return SecretItemId{kSchema, QUORVELL_APP_IDENTIFIER, current_user_name()};
}

void run_load_master_key(CommandCall& call, const SecretItemId& item,
                         std::chrono::milliseconds limit) {
  // The command takes no arguments; whatever the page sends is not read.
  auto key = load_secret(item, limit);
  if (!key) {
    return call.responder.reject("Could not read the master key from the system's secret store: " +
                                 key.error().message);
  }
  // A read that succeeded but found no item answers null instead of rejecting, so the page can
  // tell an empty store from a failed one.
  if (!*key) return call.responder.resolve(nullptr);
  call.responder.resolve(std::move(**key));
}

void run_save_master_key(CommandCall& call, const SecretItemId& item,
                         std::chrono::milliseconds limit) {
  auto key = read_string_argument(call, "key");
  if (!key) return call.responder.reject(key.error().message);
  // Stored as it came: the page decides what a key looks like.
  if (auto stored = store_secret(item, kLabel, *key, limit); !stored) {
    return call.responder.reject("Could not save the master key in the system's secret store: " +
                                 stored.error().message);
  }
  call.responder.resolve(nullptr);
}

void run_load_master_key(CommandCall& call) {
  run_load_master_key(call, master_key_item(), kSecretStoreTimeout);
}

void run_save_master_key(CommandCall& call) {
  run_save_master_key(call, master_key_item(), kSecretStoreTimeout);
}

} // namespace quorvell
