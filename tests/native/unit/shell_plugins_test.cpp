// The plug-ins that read their settings or the command line at start.
#include <gtest/gtest.h>

#include "fake_runtime.hpp"
#include "shell/plugins/plugins.hpp"

namespace quorvell {
namespace {

// One command-line case: the arguments the plug-in is given, and the link it should report, or
// nullopt when it must report none.
struct LinkCase {
  std::vector<std::string> args;
  std::optional<std::string> reported;
};

class DeepLinkCommandLine : public testing::TestWithParam<LinkCase> {};

// The program's own command line, and one that a later start hands over
// while the program runs, are read alike.
TEST_P(DeepLinkCommandLine, ReportsOnlyOneAbsoluteUrlOfTheScheme) {
  const auto& p = GetParam();
  // Each case runs twice. The first pass gives the arguments as the start command line. The second
  // gives an empty start line and passes the same arguments to started_again after init, so both
  // paths must agree.
  for (const bool later : {false, true}) {
    // The supplier lambda captures `later` and `p` by reference. It returns the case's arguments
    // only on the first pass.
    DeepLinkPlugin plugin([&] { return later ? std::vector<std::string>{} : p.args; });
    auto runtime = std::make_unique<testing_support::FakeRuntime>();
    // Only the scheme `quorvell` is registered. Cases that use `https`, or put the scheme anywhere
    // but at the start of the argument, must therefore yield nothing.
    const nlohmann::json settings = {{"desktop", {{"schemes", {"quorvell"}}}}};
    ASSERT_TRUE(plugin.init(&settings, *runtime));
    // A listener that subscribes after start still receives the link, once.
    std::vector<std::string> seen;
    // Subscribing after init is deliberate: a link read from the start command line must still
    // reach this listener, and exactly once.
    plugin.on_open_url([&](const std::string& payload) { seen.push_back(payload); });
    if (later) plugin.started_again(p.args);
    if (p.reported) {
      // The payload is the text of a JSON array holding the one URL. For the `quorvell:` case that
      // is `["quorvell:"]`.
      EXPECT_EQ(seen, (std::vector<std::string>{nlohmann::json::array({*p.reported}).dump()}))
          << "later: " << later;
      // current() keeps the reported link as a one-element vector after delivery.
      EXPECT_EQ(plugin.current(), (std::vector<std::string>{*p.reported}));
    } else {
      EXPECT_TRUE(seen.empty()) << "later: " << later;
      // With no qualifying link, current() tests false, just as no payload was seen.
      EXPECT_FALSE(plugin.current());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Start, DeepLinkCommandLine,
    testing::Values(LinkCase{{}, std::nullopt},
                    LinkCase{{"quorvell://auth?email=a%40b.c"}, "quorvell://auth?email=a%40b.c"},
                    LinkCase{{"QuorVell://auth?email=x"}, "QuorVell://auth?email=x"},
                    LinkCase{{"quorvell:"}, "quorvell:"},
                    LinkCase{{"quorvell://auth?email=x", "--other"}, std::nullopt},
                    LinkCase{{"https://quorvell.app/auth"}, std::nullopt},
                    LinkCase{{"quorvell"}, std::nullopt},
                    LinkCase{{"/home/user/quorvell://auth"}, std::nullopt},
                    LinkCase{{"quorvell://bad host/"}, std::nullopt},
                    LinkCase{{"quorvell://host:99999/"}, std::nullopt},
                    LinkCase{{"--automation"}, std::nullopt},
                    // Bytes that are not UTF-8 arrive as U+FFFD instead of ending the start-up.
                    LinkCase{{"quorvell://auth?email=\xff@x"},
                             "quorvell://auth?email=\xEF\xBF\xBD@x"}));

// `why` names the generated test. A null `settings` stands for an absent section. `error` is the
// exact message expected. `endpoints` is the list expected after normalisation.
struct UpdaterCase {
  const char* why;
  nlohmann::json settings;
  std::optional<std::string> error;
  std::vector<std::string> endpoints;
};

class UpdaterSettingsRead : public testing::TestWithParam<UpdaterCase> {};

TEST_P(UpdaterSettingsRead, NormalisesEndpointsAndRequiresHttps) {
  const auto& p = GetParam();
  // A null JSON value is passed as a null pointer, so the "no section" case exercises the
  // absent-section path rather than an empty object.
  const auto read = read_updater_settings(p.settings.is_null() ? nullptr : &p.settings);
  if (p.error) {
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, *p.error);
  } else {
    // On an unexpected failure the reader's message is streamed so the failing reason shows in the
    // test output.
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->endpoints, p.endpoints);
  }
}

TEST(UpdaterSettingsDefaults, PassiveNoArgumentsProgramSizedCapsAndAMinuteOfStall) {
  const nlohmann::json section = {{"endpoints", {"https://quorvell.app/u"}}};
  const auto read = read_updater_settings(&section);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->install_mode, InstallMode::Passive);
  EXPECT_TRUE(read->installer_args.empty());
  EXPECT_FALSE(read->dangerous_insecure_transport);
  // 64 << 20 is 67,108,864 bytes (64 MiB), the default for both size caps.
  EXPECT_EQ(read->max_download_bytes, std::uint64_t{64} << 20);
  EXPECT_EQ(read->max_program_bytes, std::uint64_t{64} << 20);
  EXPECT_EQ(read->stall_bytes_per_second, 1024);
  EXPECT_EQ(read->stall_seconds, 60);
  // Overrides sit under `windows` for install mode and arguments and at top level for caps and
  // stall limit; an installer argument containing a space is kept as one entry.
  const nlohmann::json tuned = {
      {"windows", {{"installMode", "basicUi"}, {"installerArgs", {"/a", "b c"}}}},
      {"maxDownloadBytes", 4096},
      {"stallLimit", {{"bytesPerSecond", 10}, {"seconds", 3}}}};
  const auto t = read_updater_settings(&tuned);
  ASSERT_TRUE(t) << t.error().message;
  EXPECT_EQ(t->install_mode, InstallMode::BasicUi);
  EXPECT_EQ(t->installer_args, (std::vector<std::string>{"/a", "b c"}));
  EXPECT_EQ(t->max_download_bytes, 4096u);
  EXPECT_EQ(t->stall_bytes_per_second, 10);
  EXPECT_EQ(t->stall_seconds, 3);
}

// Shared by both refusals below: one `http` endpoint among secure ones fails the whole list, as
// does any non-`https` scheme.
const char* kSecure = "The configured updater endpoint must use a secure protocol like `https`.";

// Braces in an endpoint's path come back percent-encoded (`{` becomes `%7B`, `}` becomes `%7D`),
// while braces in the query stay literal. The insecure flag is accepted in both camelCase and
// dashed spellings.
INSTANTIATE_TEST_SUITE_P(
    Settings, UpdaterSettingsRead,
    testing::Values(
        UpdaterCase{
            "program's own",
            {{"dialog", true},
             {"endpoints", {"https://quorvell.app/api/updates/{{target}}/{{current_version}}"}},
             {"pubkey", "k"}},
            std::nullopt,
            {"https://quorvell.app/api/updates/%7B%7Btarget%7D%7D/%7B%7Bcurrent_version%7D%7D"}},
        UpdaterCase{"query braces stay",
                    {{"endpoints", {"https://h/u/{{arch}}?v={{current_version}}"}}},
                    std::nullopt,
                    {"https://h/u/%7B%7Barch%7D%7D?v={{current_version}}"}},
        UpdaterCase{"http refused", {{"endpoints", {"https://a/", "http://b/"}}}, kSecure, {}},
        UpdaterCase{"other scheme refused", {{"endpoints", {"ftp://b/"}}}, kSecure, {}},
        UpdaterCase{"insecure allowed",
                    {{"dangerousInsecureTransportProtocol", true}, {"endpoints", {"http://b/x"}}},
                    std::nullopt,
                    {"http://b/x"}},
        UpdaterCase{"insecure, other spelling",
                    {{"dangerous-insecure-transport-protocol", true}, {"endpoints", {"http://b/"}}},
                    std::nullopt,
                    {"http://b/"}},
        UpdaterCase{"no section", nullptr, std::nullopt, {}},
        UpdaterCase{
            "unknown keys ignored", {{"dialog", 7}, {"whatever", {1, 2}}}, std::nullopt, {}},
        UpdaterCase{"install mode",
                    {{"windows", {{"installMode", "quiet"}, {"installerArgs", {"/D=x"}}}}},
                    std::nullopt,
                    {}},
        UpdaterCase{"unknown install mode",
                    {{"windows", {{"installMode", "silent"}}}},
                    "updater settings: `windows.installMode` must be basicUi, quiet or passive",
                    {}},
        UpdaterCase{"installer args not texts",
                    {{"windows", {{"installerArgs", {1}}}}},
                    "updater settings: installer arguments must be texts",
                    {}},
        UpdaterCase{"insecure flag not boolean",
                    {{"dangerousInsecureTransportProtocol", "yes"}},
                    "updater settings: `dangerousInsecureTransportProtocol` must be a boolean",
                    {}},
        UpdaterCase{"size cap zero",
                    {{"maxDownloadBytes", 0}},
                    "updater settings: `maxDownloadBytes` must be a positive whole number",
                    {}},
        UpdaterCase{
            "stall limit half given",
            {{"stallLimit", {{"seconds", 5}}}},
            "updater settings: `stallLimit` must hold positive `bytesPerSecond` and `seconds`",
            {}}),
    [](const auto& info) {
      // gtest parameter names may hold only letters, digits and underscores. Each other character
      // becomes `_`, so "http refused" names the test `http_refused`.
      std::string name = info.param.why;
      // The cast to unsigned char keeps isalnum defined for bytes above 127, which would otherwise
      // be negative.
      for (auto& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

} // namespace
} // namespace quorvell
