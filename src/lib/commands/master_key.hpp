#pragma once
// The commands "load_master_key" and "save_master_key": the sync's master
// key, kept in the system's protected store for secrets, one item per system
// user for this program. The key's text is never logged or written anywhere
// but that store.

#include <chrono>

#include "platform/secret_store.hpp"
#include "shell/command_call.hpp"

namespace quorvell {

// The item of the user this process runs as. Its schema and attributes are a
// stored format: changing them loses the keys stored so far.
SecretItemId master_key_item();

// The task bodies against a given item and limit: load answers the key text
// or null when none is stored; save reads "key" and answers null.
void run_load_master_key(CommandCall& call, const SecretItemId& item,
                         std::chrono::milliseconds limit);
void run_save_master_key(CommandCall& call, const SecretItemId& item,
                         std::chrono::milliseconds limit);

// The same for this user's item with the store's usual limit.
void run_load_master_key(CommandCall& call);
void run_save_master_key(CommandCall& call);

} // namespace quorvell
