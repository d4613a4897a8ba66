// The master-key commands against a real Secret Service: gnome-keyring-daemon
// on a private session bus (run_with_keyring.sh sets it up, with a HOME of its
// own), and buses where no service answers. Each group runs only in the
// environment it was started for, so the user's own keyring is never touched.
#include "lib/commands/master_key.hpp"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "lib/dispatch.hpp"

namespace quorvell {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

#define REQUIRE_KEYRING_MODE(mode)                                                                 \
  do {                                                                                             \
    const char* actual = std::getenv("QUORVELL_TEST_KEYRING");                                     \
    if (!actual || std::string(actual) != (mode))                                                  \
      GTEST_SKIP() << "runs only under run_with_keyring.sh " << (mode);                            \
  } while (false)

struct Answer {
  bool ok = false;
  std::string text;
};

template <class Run> Answer run(const char* name, json args, Run run_command) {
  Answer answer;
  bool answered = false;
  CommandCall call{name, std::move(args), "main", Responder([&](bool ok, std::string text) {
                     answered = true;
                     answer = {ok, std::move(text)};
                   })};
  run_command(call);
  if (!answered) return {false, "<no answer>"};
  return answer;
}

// Each case has an item of its own: the same schema and program, another user.
SecretItemId item_for(const std::string& user) {
  auto item = master_key_item();
  item.user = user;
  return item;
}

Answer load(const SecretItemId& item, std::chrono::milliseconds limit = kSecretStoreTimeout) {
  return run("load_master_key", json::object(),
             [&](CommandCall& c) { run_load_master_key(c, item, limit); });
}

Answer save(const SecretItemId& item, json key,
            std::chrono::milliseconds limit = kSecretStoreTimeout) {
  return run("save_master_key", json{{"key", std::move(key)}},
             [&](CommandCall& c) { run_save_master_key(c, item, limit); });
}

std::string text_of(const Answer& answer) { return (answer.ok ? "ok: " : "error: ") + answer.text; }

// The stored format, spelled out here on purpose: a change of the program's
// schema would lose every key stored so far, and this test then fails.
const SecretSchema* stored_format() {
  static SecretSchema* const schema = secret_schema_new(
      "com.quorvell.desktop.MasterKey", SECRET_SCHEMA_NONE, "application",
      SECRET_SCHEMA_ATTRIBUTE_STRING, "user", SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
  return schema;
}

class MasterKeyStore : public testing::Test {
protected:
  void SetUp() override { REQUIRE_KEYRING_MODE("service"); }
};

const std::string kJwk =
    R"({"alg":"A256GCM","ext":true,"k":"Y0zt37HgOx-BY7SQjYVmrqhPkO44Ii2Jcb9yydUDPfE","key_ops":["encrypt","decrypt"],"kty":"oct"})";

TEST_F(MasterKeyStore, NoneStoredAnswersNull) {
  EXPECT_EQ(text_of(load(item_for("nobody-yet"))), "ok: null");
}

TEST_F(MasterKeyStore, AStoredKeyIsLoadedAsItWasGiven) {
  const auto item = item_for("store-and-load");
  EXPECT_EQ(text_of(save(item, kJwk)), "ok: null");
  EXPECT_EQ(text_of(load(item)), "ok: " + json(kJwk).dump());
}

TEST_F(MasterKeyStore, ASaveReplacesTheKeyAsAWhole) {
  const auto item = item_for("replace");
  ASSERT_TRUE(save(item, std::string(4000, 'a')).ok);
  ASSERT_TRUE(save(item, "short").ok);
  EXPECT_EQ(text_of(load(item)), R"(ok: "short")");
  // One item, replaced, not a second one beside it.
  GError* error = nullptr;
  GList* found = secret_password_search_sync(stored_format(), SECRET_SEARCH_ALL, nullptr, &error,
                                             "application", item.application.c_str(), "user",
                                             item.user.c_str(), nullptr);
  ASSERT_EQ(error, nullptr);
  EXPECT_EQ(g_list_length(found), 1u);
  g_list_free_full(found, g_object_unref);
}

// Whatever text the page hands over is kept byte for byte: quotes,
// non-ASCII, controls, the empty text.
TEST_F(MasterKeyStore, AnyTextIsKeptExactly) {
  const auto item = item_for("any-text");
  for (const std::string& key :
       {std::string("{}"), std::string(""), std::string("\"q\" \xC3\xA9 \xF0\x9F\x94\x91"),
        std::string("a\0b\n\t\x01", 6), std::string(200000, 'k')}) {
    ASSERT_EQ(text_of(save(item, key)), "ok: null");
    EXPECT_EQ(text_of(load(item)), "ok: " + json(key).dump()) << json(key).dump().substr(0, 40);
  }
}

TEST_F(MasterKeyStore, EachUserHasAnItemOfItsOwn) {
  const auto ada = item_for("ada");
  const auto bob = item_for("bob");
  ASSERT_TRUE(save(ada, "ada's key").ok);
  EXPECT_EQ(text_of(load(bob)), "ok: null");
  ASSERT_TRUE(save(bob, "bob's key").ok);
  EXPECT_EQ(text_of(load(ada)), R"(ok: "ada's key")");
  EXPECT_EQ(text_of(load(bob)), R"(ok: "bob's key")");
}

// An item is there but holds no text: a failure, never "no key", so the page
// never makes a new key over one it could not read.
TEST_F(MasterKeyStore, AStoredKeyThatIsNotTextIsAFailure) {
  const auto item = item_for("not-text");
  GError* error = nullptr;
  SecretValue* value = secret_value_new("\xFF\xFE\x00\x80", 4, "application/octet-stream");
  ASSERT_TRUE(secret_password_store_binary_sync(
      stored_format(), SECRET_COLLECTION_DEFAULT, "bytes", value, nullptr, &error, "application",
      item.application.c_str(), "user", item.user.c_str(), nullptr));
  secret_value_unref(value);
  EXPECT_EQ(text_of(load(item)), "error: Could not read the master key from the system's secret "
                                 "store: the stored item's secret is not UTF-8 text");
  // A save over it mends it.
  ASSERT_TRUE(save(item, kJwk).ok);
  EXPECT_EQ(text_of(load(item)), "ok: " + json(kJwk).dump());
}

TEST_F(MasterKeyStore, AMalformedSaveStoresNothing) {
  const auto item = item_for("malformed");
  ASSERT_TRUE(save(item, "earlier").ok);
  EXPECT_EQ(
      text_of(run("save_master_key", json::object(),
                  [&](CommandCall& c) { run_save_master_key(c, item, 10s); })),
      "error: invalid args `key` for command `save_master_key`: command save_master_key missing "
      "required key key");
  EXPECT_EQ(text_of(save(item, 5)),
            "error: invalid args `key` for command `save_master_key`: invalid type: integer `5`, "
            "expected a string");
  EXPECT_EQ(
      text_of(save(item, nullptr)),
      "error: invalid args `key` for command `save_master_key`: invalid type: null, expected a "
      "string");
  EXPECT_EQ(text_of(load(item)), R"(ok: "earlier")");
}

// The sessions this process holds on the service, by their objects.
std::size_t open_sessions() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) return SIZE_MAX;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.secrets", "/org/freedesktop/secrets/session",
      "org.freedesktop.DBus.Introspectable", "Introspect", nullptr, G_VARIANT_TYPE("(s)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  g_object_unref(bus);
  if (!reply) {
    g_error_free(error);
    return SIZE_MAX;
  }
  const gchar* xml = nullptr;
  g_variant_get(reply, "(&s)", &xml);
  std::size_t count = 0;
  for (std::string_view rest(xml); rest.find("<node name=") != std::string_view::npos;) {
    rest.remove_prefix(rest.find("<node name=") + 1);
    ++count;
  }
  g_variant_unref(reply);
  return count;
}

// The program's connection to the bus lasts as long as the program, so each
// call closes the session it opened rather than leave one per sync behind.
TEST_F(MasterKeyStore, EachCallClosesItsSession) {
  const auto item = item_for("sessions");
  ASSERT_TRUE(save(item, "k").ok);
  const auto before = open_sessions();
  ASSERT_NE(before, SIZE_MAX);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(load(item).ok);
    ASSERT_TRUE(save(item, "k").ok);
  }
  // The service may take a moment to drop a closed one, the last of those
  // counted before among them; ten left open would stay.
  auto after = open_sessions();
  for (int i = 0; i < 100 && after > before; ++i) {
    std::this_thread::sleep_for(100ms);
    after = open_sessions();
  }
  EXPECT_LE(after, before);
}

Answer dispatch(const std::string& name, json args) {
  std::promise<Answer> done;
  auto answered = done.get_future();
  CommandCall call{name, std::move(args), "main", Responder([&done](bool ok, std::string text) {
                     done.set_value({ok, std::move(text)});
                   })};
  EXPECT_TRUE(dispatch_command(std::move(call)));
  if (answered.wait_for(120s) != std::future_status::ready) return {false, "<no answer>"};
  return answered.get();
}

// The commands as the page calls them, on their own task threads, for the
// user this process runs as.
TEST_F(MasterKeyStore, TheDispatchedCommandsStoreAndLoadThisUsersKey) {
  EXPECT_EQ(text_of(dispatch("load_master_key", json::object())), "ok: null");
  EXPECT_EQ(text_of(dispatch("save_master_key", {{"key", kJwk}})), "ok: null");
  EXPECT_EQ(text_of(dispatch("load_master_key", {{"ignored", 1}})), "ok: " + json(kJwk).dump());
  EXPECT_EQ(master_key_item().user, current_user_name());
}

// A locked keyring: with no way to ask for the password (no display), the
// unlock fails, and both commands fail; nothing reads as "no key".
class MasterKeyLocked : public testing::Test {
protected:
  void SetUp() override { REQUIRE_KEYRING_MODE("service"); }
};

TEST_F(MasterKeyLocked, BothCommandsFailAndTheKeyStays) {
  const auto item = item_for("locked");
  ASSERT_TRUE(save(item, "kept").ok);
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  ASSERT_NE(service, nullptr) << error->message;
  SecretCollection* keyring = secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  ASSERT_NE(keyring, nullptr) << error->message;
  GList* objects = g_list_append(nullptr, keyring);
  ASSERT_EQ(secret_service_lock_sync(service, objects, nullptr, nullptr, &error), 1)
      << error->message;
  g_list_free(objects);
  ASSERT_TRUE(secret_collection_get_locked(keyring));

  const auto loaded = load(item, 20s);
  EXPECT_FALSE(loaded.ok);
  EXPECT_EQ(loaded.text.rfind("Could not read the master key from the system's secret store: ", 0),
            0u)
      << loaded.text;
  EXPECT_NE(loaded.text.find("locked"), std::string::npos) << loaded.text;
  const auto saved = save(item, "replacement", 20s);
  EXPECT_FALSE(saved.ok);
  EXPECT_EQ(saved.text.rfind("Could not save the master key in the system's secret store: ", 0), 0u)
      << saved.text;

  g_object_unref(keyring);
  g_object_unref(service);
}

// No Secret Service: both commands fail with a message that says so, at once.
class MasterKeyUnavailable : public testing::Test {
protected:
  void SetUp() override {
    const char* mode = std::getenv("QUORVELL_TEST_KEYRING");
    if (!mode || (std::string(mode) != "no-service" && std::string(mode) != "no-bus")) {
      GTEST_SKIP() << "runs only under run_with_keyring.sh no-service or no-bus";
    }
  }
};

TEST_F(MasterKeyUnavailable, BothCommandsSaySo) {
  const std::string says = "no Secret Service is available on the session bus";
  const auto loaded = load(item_for("absent"));
  EXPECT_FALSE(loaded.ok);
  EXPECT_NE(
      loaded.text.find("Could not read the master key from the system's secret store: " + says),
      std::string::npos)
      << loaded.text;
  const auto saved = save(item_for("absent"), kJwk);
  EXPECT_FALSE(saved.ok);
  EXPECT_NE(saved.text.find("Could not save the master key in the system's secret store: " + says),
            std::string::npos)
      << saved.text;
  EXPECT_EQ(saved.text.find(kJwk), std::string::npos);
}

// A service that takes the name and never answers: the calls give up at
// their limit instead of hanging.
class MasterKeySilent : public testing::Test {
protected:
  void SetUp() override {
    REQUIRE_KEYRING_MODE("no-service");
    GError* error = nullptr;
    char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    ASSERT_NE(address, nullptr) << error->message;
    silent_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
    ASSERT_NE(silent_, nullptr) << error->message;
    // Every call that reaches this connection is swallowed unanswered.
    g_dbus_connection_add_filter(
        silent_,
        [](GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) -> GDBusMessage* {
          if (incoming &&
              g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
            g_object_unref(message);
            return nullptr;
          }
          return message;
        },
        nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        silent_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 4u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    ASSERT_NE(reply, nullptr) << error->message;
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    ASSERT_EQ(result, 1u); // the primary owner
  }
  void TearDown() override {
    if (silent_) g_object_unref(silent_);
  }
  GDBusConnection* silent_ = nullptr;
};

TEST_F(MasterKeySilent, BothCommandsGiveUpAtTheirLimit) {
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(
      text_of(load(item_for("silent"), 1s)),
      "error: Could not read the master key from the system's secret store: the Secret Service "
      "did not answer within 1 s (a locked keyring may be waiting for its password)");
  EXPECT_EQ(
      text_of(save(item_for("silent"), kJwk, 1500ms)),
      "error: Could not save the master key in the system's secret store: the Secret Service did "
      "not answer within 1.5 s (a locked keyring may be waiting for its password)");
  // Generous: only a hang would fail this.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);
}

} // namespace
} // namespace quorvell
