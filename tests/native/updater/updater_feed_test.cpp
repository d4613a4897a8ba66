// The update service against a loopback feed: the endpoint loop, the
// progress messages, and the whole road from check to installed file.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include "local_http_server.hpp"
#include "shell/plugins/updater.hpp"
#include "shell/shell.hpp"
#include "update_fixtures.hpp"
#include "util/json_read.hpp"

namespace quorvell {
namespace {

using test::LocalHttpServer;
using OJson = nlohmann::ordered_json;

// Turns a case description into a gtest parameter name of letters, digits and underscores only,
// e.g. "204 ends the loop" becomes "204_ends_the_loop"; the cast keeps bytes above 0x7F from
// reaching isalnum as negative values.
std::string case_name(std::string name) {
  for (auto& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

UpdateTarget running(const char* version = "0.1.0") {
  // The running program is linux on x86_64, which is what the feed paths ".../linux/0.1.0" and the
  // manifest key "linux-x86_64" are written for.
  return UpdateTarget{*parse_semver(version), "linux", "x86_64"};
}

// Plain http on loopback needs the insecure-transport flag; a stall is two
// seconds without a byte.
UpdaterSettings loopback_settings(std::vector<std::string> endpoints, std::string pubkey = "") {
  UpdaterSettings s;
  s.endpoints = std::move(endpoints);
  s.pubkey = std::move(pubkey);
  s.dangerous_insecure_transport = true;
  s.stall_bytes_per_second = 1;
  s.stall_seconds = 2;
  return s;
}

// ordered_json keeps the keys in the order written, so "platforms" is the last key of the dump;
// the package address and signature are given only for linux-x86_64.
std::string manifest(const std::string& version, const std::string& url, const std::string& sig) {
  return OJson{{"version", version},
               {"notes", "n"},
               {"pub_date", "2024-05-01T12:30:00Z"},
               {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", sig}}}}}}
      .dump();
}

// --- The endpoint loop ----------------------------------------------------

// A loopback port that nobody listens on: bound, never listened on, closed.
int unused_port() {
  // Port 0 in addr lets the system choose a free loopback port, which getsockname reads back; the
  // socket is never listened on and is closed, so connections to that port are refused.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  (void)::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// Each endpoint of a case answers one way; "down" is a port with nobody on it.
struct LoopCase {
  const char* why;
  // Any word other than "manifest", "half", "html" and "down" is read as the HTTP status to answer
  // with.
  std::vector<std::string> answers; // "manifest", "204", "404", "500", "html", "half", "down"
  std::optional<std::string> found_version;
  std::optional<std::string> error_start;
  // Only the first asked.size() endpoints are checked, so an empty list checks none; a "down"
  // endpoint counts 0 because its requests go to the closed port.
  std::vector<int> asked; // how often each endpoint was asked
};

class EndpointLoop : public testing::TestWithParam<LoopCase> {};

TEST_P(EndpointLoop, AsksInOrderAndReportsTheLastFailure) {
  const auto& p = GetParam();
  LocalHttpServer<> server;
  // One atomic counter per endpoint, sized at construction because atomics cannot be copied or
  // moved; the handlers increment them on server threads.
  std::vector<std::atomic<int>> hits(p.answers.size());
  for (std::size_t i = 0; i < p.answers.size(); ++i) {
    const std::string answer = p.answers[i];
    // Each endpoint gets its own path prefix /eN on the one server, so a hit tells which endpoint
    // in the list was asked.
    server.routes().Get("/e" + std::to_string(i) + "/linux/0.1.0", [&hits, i, answer](
                                                                       const httplib::Request&,
                                                                       httplib::Response& res) {
      ++hits[i];
      if (answer == "manifest") {
        res.set_content(manifest("0.2.0", "http://127.0.0.1/p", "s"), "application/json");
      } else if (answer == "half") {
        // A manifest whose linux-x86_64 entry lacks "signature".
        res.set_content(R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"http://x/"}}})",
                        "application/json");
      } else if (answer == "html") {
        res.set_content("<html>offline</html>", "text/html");
      } else {
        // Routes for "down" endpoints are registered too but never asked, so std::stoi never sees
        // that word.
        res.status = std::stoi(answer);
      }
    });
  }
  server.start();
  const int closed_port = unused_port();
  std::vector<std::string> endpoints;
  for (std::size_t i = 0; i < p.answers.size(); ++i) {
    // Every "down" endpoint shares the one port that nobody listens on, on the same loopback host.
    const int port = p.answers[i] == "down" ? closed_port : server.port();
    endpoints.push_back("http://127.0.0.1:" + std::to_string(port) + "/e" + std::to_string(i) +
                        "/{{target}}/{{current_version}}");
  }
  // check_for_update fills the placeholders of each template; the routes above match only the path
  // for target linux and version 0.1.0.
  auto found = check_for_update(loopback_settings(endpoints), running(), {});
  if (p.error_start) {
    ASSERT_FALSE(found);
    EXPECT_TRUE(found.error().message.starts_with(*p.error_start)) << found.error().message;
  } else {
    ASSERT_TRUE(found) << found.error().message;
    // found holds an optional update: empty means the check succeeded and found no newer release.
    ASSERT_EQ(found->has_value(), p.found_version.has_value());
    if (p.found_version) {
      EXPECT_EQ((*found)->version.to_string(), *p.found_version);
    }
  }
  for (std::size_t i = 0; i < p.asked.size(); ++i)
    EXPECT_EQ(hits[i], p.asked[i]) << "endpoint " << i;
}

const char* kNoRelease = "Could not fetch a valid release JSON from the remote";

// By the table: a manifest or a 204 ends the loop, the latter with no update and no error; a 404,
// a refused connection or a manifest missing a field falls through to the next endpoint; an HTML
// body ends the check with its decode error; a 500 after a refused connection leaves the
// connection's error as the one reported, while a 500 alone reports kNoRelease.
INSTANTIATE_TEST_SUITE_P(
    Table, EndpointLoop,
    testing::Values(
        LoopCase{"one manifest", {"manifest"}, "0.2.0", std::nullopt, {1}},
        LoopCase{"204 ends the loop", {"204", "manifest"}, std::nullopt, std::nullopt, {1, 0}},
        LoopCase{"500 only", {"500"}, std::nullopt, kNoRelease, {1}},
        LoopCase{"404 then manifest", {"404", "manifest"}, "0.2.0", std::nullopt, {1, 1}},
        LoopCase{"down only",
                 {"down"},
                 std::nullopt,
                 "error sending request for url (http://127.0.0.1:",
                 {}},
        LoopCase{"down then manifest", {"down", "manifest"}, "0.2.0", std::nullopt, {0, 1}},
        LoopCase{"down then 500 keeps the failure",
                 {"down", "500"},
                 std::nullopt,
                 "error sending request",
                 {0, 1}},
        LoopCase{"html ends the check",
                 {"html", "manifest"},
                 std::nullopt,
                 "error decoding response body",
                 {1, 0}},
        LoopCase{"half-valid then manifest", {"half", "manifest"}, "0.2.0", std::nullopt, {1, 1}},
        LoopCase{"half-valid only",
                 {"half"},
                 std::nullopt,
                 "missing field `signature` in `platforms.linux-x86_64`",
                 {1}}),
    [](const auto& info) { return case_name(info.param.why); });

// The version "1.0.0+build.1" fills {{current_version}} percent-encoded, its "+" as "%2B", while
// the User-Agent carries it unchanged.
TEST(Check, AsksTheTemplateAddressWithAcceptAndNoOtherCallerHeader) {
  LocalHttpServer<> server;
  // The mutex guards the three strings, written on the server's thread and read on the test
  // thread.
  std::mutex mutex;
  std::string path, accept, agent;
  server.routes().Get(R"(/api/updates/.*)",
                      [&](const httplib::Request& req, httplib::Response& res) {
                        std::lock_guard lock(mutex);
                        path = req.target;
                        accept = req.get_header_value("Accept");
                        agent = req.get_header_value("User-Agent");
                        res.status = 204;
                      });
  server.start();
  auto found = check_for_update(
      loopback_settings({server.origin() + "/api/updates/{{target}}/{{current_version}}"}),
      running("1.0.0+build.1"), {});
  ASSERT_TRUE(found) << found.error().message;
  // A 204 answer is a successful check with no update.
  EXPECT_FALSE(*found);
  std::lock_guard lock(mutex);
  EXPECT_EQ(path, "/api/updates/linux/1.0.0%2Bbuild.1");
  EXPECT_EQ(accept, "application/json");
  EXPECT_EQ(agent, "quorvell-updater/1.0.0+build.1");
}

TEST(Check, EmptyEndpointListAndNotNewerVersions) {
  EXPECT_EQ(check_for_update(loopback_settings({}), running(), {}).error().message,
            "Updater does not have any endpoints set.");
  LocalHttpServer<> server;
  std::string offered;
  server.routes().Get("/m", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(manifest(offered, "http://127.0.0.1/p", "s"), "application/json");
  });
  server.start();
  // None of these counts as newer than 0.1.0: the same version, the same with a "v" prefix, a
  // pre-release of it, and an older one.
  for (const char* version : {"0.1.0", "v0.1.0", "0.1.0-rc.1", "0.0.9"}) {
    offered = version;
    auto found = check_for_update(loopback_settings({server.origin() + "/m"}), running(), {});
    ASSERT_TRUE(found) << found.error().message;
    EXPECT_FALSE(*found) << version;
  }
  // Build metadata alone is offered as an update: "0.1.0+1" is found against a running 0.1.0, and
  // the manifest's date and notes are carried into the result.
  offered = "0.1.0+1";
  auto found = check_for_update(loopback_settings({server.origin() + "/m"}), running(), {});
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->date, "2024-05-01T12:30:00Z");
  EXPECT_EQ((*found)->body, "n");
}

TEST(Check, AStalledFeedEndsTheCheck) {
  LocalHttpServer<> server;
  std::atomic<bool> stop{false};
  server.routes().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    // The provider sends one byte and then nothing, so under the loopback stall settings the check
    // fails; its wait is capped at 200 × 50 ms = 10 s and ends early once stop is set or the
    // client has gone.
    res.set_chunked_content_provider("application/json", [&](std::size_t, httplib::DataSink& sink) {
      sink.write("{", 1);
      // Nothing more comes; bounded so the server can always stop.
      for (int i = 0; i < 200 && !stop && sink.is_writable(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      return false;
    });
  });
  server.start();
  auto found = check_for_update(loopback_settings({server.origin() + "/slow"}), running(), {});
  // Set after the check has returned, so the provider above leaves its wait.
  stop = true;
  ASSERT_FALSE(found);
}

// --- Download and installation --------------------------------------------

// A feed and a package server on loopback, and a program file to replace.
class UpdateRoad {
public:
  UpdateRoad() : key_(test::SigningKey::generate()) {
    target_ = folder_.path() / "quorvell";
    // The program to be replaced starts as kOldProgram with mode 0755, and tests compare the file
    // with it afterwards.
    test::write_file(target_, kOldProgram, 0755);
  }
  // The destructor body runs before the members are destroyed, so stop_ is set before server_ is
  // destroyed and every chunked provider polling it leaves its loop.
  ~UpdateRoad() { stop_ = true; }

  static inline const std::string kOldProgram = test::fake_program("old program");

  const test::SigningKey& key() const { return key_; }
  const std::filesystem::path& target() const { return target_; }
  LocalHttpServer<>& server() { return server_; }
  std::atomic<bool>& stopping() { return stop_; }

  // The route matches the feed template of settings() filled for running(): target linux, version
  // 0.1.0.
  void serve_manifest(const std::string& body) {
    server_.routes().Get("/feed/linux/0.1.0",
                         [body](const httplib::Request&, httplib::Response& res) {
                           res.set_content(body, "application/json");
                         });
  }

  // The feed endpoint is this road's server and the trusted key is this road's key, so only
  // packages signed with key() verify.
  UpdaterSettings settings() {
    return loopback_settings({server_.origin() + "/feed/{{target}}/{{current_version}}"},
                             key_.pubkey_setting());
  }

  std::string target_bytes() const { return test::read_file(target_); }

private:
  test::TempFolder folder_;
  std::filesystem::path target_;
  test::SigningKey key_;
  LocalHttpServer<> server_;
  std::atomic<bool> stop_{false};
};

struct SuiteCase {
  const char* why;
  const char* offered;
  // What the package server does: "good", "zip", "other-key", "flipped", "truncated",
  // "oversized", "endless", "stalled", "empty", "404", "html", "exe", "zip-slip", "zip-bomb".
  const char* package;
  // false means the offered version is not newer, so no install is attempted and the old program
  // must remain.
  bool offered_update = true;
  std::optional<std::string> error_start; // none: installed
};

class UpdateSuite : public testing::TestWithParam<SuiteCase> {};

TEST_P(UpdateSuite, InstallsOnlyAGoodNewerPackage) {
  const auto& p = GetParam();
  UpdateRoad road;
  const std::string kind = p.package;
  const std::string program = test::fake_program("new program");
  std::string served = program;
  if (kind == "zip")
    served = test::make_zip({{"README", "r", std::nullopt}, {"quorvell", program, 0100755}});
  if (kind == "zip-slip") served = test::make_zip({{"../quorvell", program, std::nullopt}});
  // The megabyte of zeros keeps the download under the 4096-byte limit, as the expected error is
  // the unpack one, while the unpacked program exceeds 65536 bytes.
  if (kind == "zip-bomb")
    served = test::make_zip({{"quorvell", program + std::string(1 << 20, '\0'), std::nullopt}});
  if (kind == "exe") served = "MZ" + program;
  if (kind == "empty") served.clear();
  if (kind == "html") served = "<html>moved</html>";
  // The signature is made here, before "flipped" and "truncated" alter served below, so those
  // packages no longer match it; "other-key" signs the same bytes with a fresh key.
  std::string signature = road.key().signature_setting(served);
  if (kind == "other-key") signature = test::SigningKey::generate().signature_setting(served);
  // The comma operator keeps both assignments under the if; fake_program adds 7 marker bytes, so
  // 5000 x's make the 5007 bytes of the expected message, over the 4096 limit set below.
  if (kind == "oversized")
    served = test::fake_program(std::string(5000, 'x')),
    signature = road.key().signature_setting(served);
  if (kind == "flipped") served.back() ^= 1;
  if (kind == "truncated") served.resize(served.size() / 2);

  auto& stop = road.stopping();
  road.server().routes().Get(
      "/pkg", [&, served, kind](const httplib::Request&, httplib::Response& res) {
        if (kind == "404") {
          res.status = 404;
          return;
        }
        if (kind == "endless" || kind == "stalled") {
          res.set_chunked_content_provider(
              "application/octet-stream", [&, kind](std::size_t, httplib::DataSink& sink) {
                const std::string piece(1024, 'e');
                for (int i = 0; i < 400 && !stop && sink.is_writable(); ++i) {
                  // "endless" writes 1 KiB on every step, up to 400 KiB, far past 4096 bytes;
                  // "stalled" writes one piece and then sleeps 25 ms a step, up to about ten
                  // seconds, well past the two-second stall window.
                  if (kind == "endless" || i == 0) {
                    if (!sink.write(piece.data(), piece.size())) return false;
                  } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(25));
                  }
                }
                return false;
              });
          return;
        }
        res.set_content(served, "application/octet-stream");
      });
  road.server().start();
  road.serve_manifest(manifest(p.offered, road.server().origin() + "/pkg", signature));

  auto settings = road.settings();
  // A download limit of 4096 and a program limit of 65536 bytes, small enough for the oversized,
  // endless and zip-bomb packages to cross.
  settings.max_download_bytes = 4096;
  settings.max_program_bytes = 65536;
  auto found = check_for_update(settings, running(), {});
  ASSERT_TRUE(found) << found.error().message;
  ASSERT_EQ(found->has_value(), p.offered_update);
  if (!p.offered_update) {
    EXPECT_EQ(road.target_bytes(), UpdateRoad::kOldProgram);
    return;
  }
  // No progress callback is given, and the road's program file is the one to replace.
  auto done = install_update(**found, settings, {}, nullptr, road.target().string());
  // Set once the install has returned, so an endless or stalled provider still running leaves its
  // loop.
  stop = true;
  if (!p.error_start) {
    ASSERT_TRUE(done) << done.error().message;
    EXPECT_EQ(road.target_bytes(), program);
    EXPECT_EQ(std::filesystem::status(road.target()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0755));
  } else {
    ASSERT_FALSE(done);
    EXPECT_TRUE(done.error().message.starts_with(*p.error_start)) << done.error().message;
    EXPECT_EQ(road.target_bytes(), UpdateRoad::kOldProgram);
  }
  // Nothing is left beside the program, after success or failure.
  std::size_t entries = 0;
  // Counting the folder's entries after either outcome checks that no replacement file was left:
  // the folder holds only the program.
  for ([[maybe_unused]] const auto& e :
       std::filesystem::directory_iterator(road.target().parent_path()))
    ++entries;
  EXPECT_EQ(entries, 1u);
}

const char* kMismatch = "signature verification failed: the package does not match its signature";

// Each row gives the offered version, what the package server does, whether an update is offered,
// and the expected start of the install's error, none meaning the new program was installed.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateSuite,
    testing::Values(
        SuiteCase{"program installs", "0.2.0", "good", true, std::nullopt},
        SuiteCase{"zip installs", "0.2.0", "zip", true, std::nullopt},
        SuiteCase{"older version", "0.0.9", "good", false, std::nullopt},
        SuiteCase{"same version", "v0.1.0", "good", false, std::nullopt},
        SuiteCase{"other key", "0.2.0", "other-key", true,
                  "signature verification failed: the package was signed with another key"},
        SuiteCase{"flipped byte", "0.2.0", "flipped", true, kMismatch},
        SuiteCase{"truncated", "0.2.0", "truncated", true, kMismatch},
        SuiteCase{"oversized", "0.2.0", "oversized", true,
                  "the update package is 5007 bytes, more than the allowed 4096 bytes"},
        SuiteCase{"never ending", "0.2.0", "endless", true,
                  "the update package is more than the allowed 4096 bytes"},
        SuiteCase{"stalled", "0.2.0", "stalled", true, "request or response body error"},
        SuiteCase{"empty", "0.2.0", "empty", true, "invalid updater binary format"},
        SuiteCase{"missing", "0.2.0", "404", true,
                  "`Download request failed with status: 404 Not Found`"},
        SuiteCase{"html page", "0.2.0", "html", true, "invalid updater binary format"},
        SuiteCase{"windows installer", "0.2.0", "exe", true, "this update is a Windows installer"},
        SuiteCase{"zip slip", "0.2.0", "zip-slip", true,
                  "the update archive holds an entry that is not a file in its top folder"},
        SuiteCase{"zip bomb", "0.2.0", "zip-bomb", true,
                  "`quorvell` in the update archive unpacks to more than the allowed 65536 bytes"}),
    [](const auto& info) { return case_name(info.param.why); });

TEST(Download, ProgressMessagesInTheirOrder) {
  UpdateRoad road;
  // The program is 300000 + 7 = 300007 bytes.
  const std::string program = test::fake_program(std::string(300000, 'p'));
  std::atomic<bool> chunked{false};
  road.server().routes().Get("/pkg", [&](const httplib::Request&, httplib::Response& res) {
    // The first round answers with a known length; the second streams chunks without a
    // Content-Length, so its "Started" carries null.
    if (!chunked) return res.set_content(program, "application/octet-stream");
    res.set_chunked_content_provider(
        "application/octet-stream", [&](std::size_t offset, httplib::DataSink& sink) {
          // offset is the count of bytes sent so far; pieces of at most 65536 bytes give four full
          // pieces and 300007 − 262144 = 37863 bytes in the fifth, after which done ends the
          // stream.
          const auto piece = std::min<std::size_t>(65536, program.size() - offset);
          sink.write(program.data() + offset, piece);
          if (offset + piece == program.size()) sink.done();
          return true;
        });
  });
  road.server().start();
  road.serve_manifest(
      manifest("0.2.0", road.server().origin() + "/pkg", road.key().signature_setting(program)));
  auto found = check_for_update(road.settings(), running(), {});
  ASSERT_TRUE(found && *found);

  // Installs the same found update twice over the road's program, once for each way of sending it.
  for (const bool without_length : {false, true}) {
    chunked = without_length;
    std::vector<nlohmann::json> events;
    auto done = install_update(
        **found, road.settings(), {}, [&](const nlohmann::json& e) { events.push_back(e); },
        road.target().string());
    ASSERT_TRUE(done) << done.error().message;
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front()["event"], "Started");
    EXPECT_EQ(events.front()["data"]["contentLength"],
              without_length ? nlohmann::json(nullptr) : nlohmann::json(program.size()));
    EXPECT_EQ(events.back(), nlohmann::json({{"event", "Finished"}}));
    std::uint64_t sum = 0;
    // Every event between the first and the last must be a Progress, and their chunk lengths must
    // add up to the program's size, however the body was cut.
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
      EXPECT_EQ(events[i]["event"], "Progress");
      sum += events[i]["data"]["chunkLength"].get<std::uint64_t>();
    }
    EXPECT_EQ(sum, program.size());
  }
}

TEST(Download, AnEmptyBodySendsOnlyFinishedAndABadSignatureWritesNothing) {
  UpdateRoad road;
  road.server().routes().Get("/empty", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("", "application/octet-stream");
  });
  const std::string program = test::fake_program("other");
  road.server().routes().Get("/other", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(program, "application/octet-stream");
  });
  road.server().start();
  FoundUpdate update;
  update.current_version = *parse_semver("0.1.0");
  // A package pointing at the empty route, with a valid signature of the empty string.
  update.package = {road.server().origin() + "/empty", road.key().signature_setting("")};
  std::vector<nlohmann::json> events;
  const auto sink = [&](const nlohmann::json& e) { events.push_back(e); };
  EXPECT_EQ(
      install_update(update, road.settings(), {}, sink, road.target().string()).error().message,
      "invalid updater binary format");
  // An empty body gives only "Finished", with no "Started" and no progress events.
  EXPECT_EQ(events, (std::vector<nlohmann::json>{{{"event", "Finished"}}}));

  events.clear();
  // The second package is signed with a fresh key, so the install fails; "Finished" is still sent
  // last and the program stays unchanged.
  update.package = {road.server().origin() + "/other",
                    test::SigningKey::generate().signature_setting(program)};
  EXPECT_FALSE(install_update(update, road.settings(), {}, sink, road.target().string()));
  EXPECT_EQ(events.back(), nlohmann::json({{"event", "Finished"}}));
  EXPECT_EQ(road.target_bytes(), UpdateRoad::kOldProgram);
}

TEST(Install, AFolderThatCannotBeWrittenChangesNothing) {
  UpdateRoad road;
  const std::string program = test::fake_program("new");
  road.server().routes().Get("/pkg", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(program, "application/octet-stream");
  });
  road.server().start();
  FoundUpdate update;
  update.current_version = *parse_semver("0.1.0");
  update.package = {road.server().origin() + "/pkg", road.key().signature_setting(program)};
  // The superuser writes any folder of a disk, but no folder of /proc.
  const bool superuser = ::geteuid() == 0;
  const std::filesystem::path target =
      superuser ? std::filesystem::path("/proc/version") : road.target();
  const std::string before = test::read_file(target);
  const auto folder = target.parent_path();
  // Read and execute only, for everyone, so no new entry can be made in the folder.
  if (!superuser) std::filesystem::permissions(folder, std::filesystem::perms(0555));
  auto done = install_update(update, road.settings(), {}, nullptr, target.string());
  // Restored before the assertions run, so an early return from a failing ASSERT cannot skip it.
  if (!superuser) std::filesystem::permissions(folder, std::filesystem::perms(0755));
  ASSERT_FALSE(done);
  EXPECT_TRUE(
      done.error().message.starts_with("cannot install the update: the folder " + folder.string()))
      << done.error().message;
  EXPECT_EQ(test::read_file(target), before);
}

// --- https only -------------------------------------------------------------

// A certificate for 127.0.0.1 that is its own authority, trusted through the
// client's certificate file: TLS verification stays on.
struct LocalAuthority {
  // A 2048-bit RSA key and an X.509 v3 certificate (version value 2 is v3), valid from one minute
  // ago for an hour, whose issuer is its own subject.
  LocalAuthority() {
    key = EVP_RSA_gen(2048);
    cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 7);
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (const auto& [nid, value] :
         {std::pair{NID_basic_constraints, "critical,CA:TRUE"},
          std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
          std::pair{NID_key_usage, "critical,keyCertSign,digitalSignature,keyEncipherment"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    X509_sign(cert, key, EVP_sha256());
    // The PEM file lives in the authority's own folder, and ClientOptions::ca_file points at it
    // below.
    ca_file = (folder.path() / "ca.pem").string();
    FILE* f = std::fopen(ca_file.c_str(), "w");
    PEM_write_X509(f, cert);
    std::fclose(f);
  }
  ~LocalAuthority() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  test::TempFolder folder;
  EVP_PKEY* key;
  X509* cert;
  std::string ca_file;
};

// Three offers in turn: a plain http package address, refused by the check itself with the address
// in its message; an https address that redirects to plain http, refused during install before any
// request reaches the plain server; and an https package, which installs.
TEST(Https, AnUpdateOverHttpsInstallsAndPlainHttpIsRefusedEverywhere) {
  LocalAuthority tls;
  // The TLS server uses the self-signed certificate and key; the client trusts them only through
  // base.ca_file.
  LocalHttpServer<httplib::SSLServer> secure(tls.cert, tls.key);
  LocalHttpServer<> plain;
  UpdateRoad road;
  const std::string program = test::fake_program("over tls");
  const std::string sig = road.key().signature_setting(program);
  std::atomic<int> plain_hits{0};
  plain.routes().Get("/pkg", [&](const httplib::Request&, httplib::Response& res) {
    ++plain_hits;
    res.set_content(program, "application/octet-stream");
  });
  plain.start();
  std::string offered_url;
  secure.routes().Get("/feed/linux/0.1.0", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(manifest("0.2.0", offered_url, sig), "application/json");
  });
  secure.routes().Get("/pkg", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(program, "application/octet-stream");
  });
  secure.routes().Get("/to-plain", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(plain.origin() + "/pkg");
  });
  secure.start();

  UpdaterSettings settings = road.settings();
  // Turns off the loopback flag that road.settings() sets, so the https-only rules apply.
  settings.dangerous_insecure_transport = false;
  // The road's own server is never started; only its key, its target file and its other settings
  // are used.
  settings.endpoints = {secure.origin("https") + "/feed/{{target}}/{{current_version}}"};
  ClientOptions base;
  base.ca_file = tls.ca_file;

  offered_url = plain.origin() + "/pkg";
  auto refused = check_for_update(settings, running(), {}, base);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "the update's package address must use https: " + plain.origin() + "/pkg");

  offered_url = secure.origin("https") + "/to-plain";
  auto found = check_for_update(settings, running(), {}, base);
  ASSERT_TRUE(found && *found) << (found ? "no update" : found.error().message);
  auto redirected = install_update(**found, settings, {}, nullptr, road.target().string(), base);
  ASSERT_FALSE(redirected);
  EXPECT_NE(redirected.error().message.find("only https is allowed"), std::string::npos)
      << redirected.error().message;
  // plain_hits counts requests to the plain server over both refusals; zero means neither the
  // check nor the redirect reached it.
  EXPECT_EQ(plain_hits, 0);
  EXPECT_EQ(road.target_bytes(), UpdateRoad::kOldProgram);

  offered_url = secure.origin("https") + "/pkg";
  found = check_for_update(settings, running(), {}, base);
  ASSERT_TRUE(found && *found);
  auto done = install_update(**found, settings, {}, nullptr, road.target().string(), base);
  ASSERT_TRUE(done) << done.error().message;
  EXPECT_EQ(road.target_bytes(), program);
}

} // namespace
} // namespace quorvell

namespace quorvell {
namespace {

// A runtime without windows: work for the main thread runs at once, and
// emitted events are recorded.
class RecordingRuntime final : public Runtime {
public:
  Result<void> create_event_loop() override { return {}; }
  Result<void> create_window(Shell&, const WindowConfig&) override { return {}; }
  // These tests never enter the event loop; reaching run aborts the process.
  [[noreturn]] void run(Shell&, RunEventCallback) override { std::abort(); }
  void post_to_main(std::function<void()> task) override { task(); }
  void emit(const std::string& event, const nlohmann::json& payload) override {
    // The test reads events under the same mutex, as emits may come from threads other than the
    // test's.
    std::lock_guard lock(mutex);
    events.emplace_back(event, payload);
  }
  // Listening hands back the given handle unchanged and records nothing.
  std::uint64_t listen(const std::string&, const std::string&, std::uint64_t h) override {
    return h;
  }
  void unlisten(const std::string&, const std::string&, std::uint64_t) override {}
  // Dialogs answer at once: the file dialog with no paths chosen, the message dialog with false.
  void show_file_dialog(const std::string&, const FileDialogOptions&, PathsCallback done) override {
    done({});
  }
  void show_message_dialog(const std::string&, const MessageDialogOptions&,
                           std::function<void(bool)> done) override {
    done(false);
  }
  bool start_dragging(const std::string&) override { return false; }
  bool toggle_maximize(const std::string&) override { return false; }
  // Opening or revealing answers with an error text instead of acting.
  std::optional<std::string> launch_default_for_uri(const std::string&) override {
    return "no desktop";
  }
  std::optional<std::string> reveal_items(const std::vector<std::string>&) override {
    return "no desktop";
  }

  std::mutex mutex;
  std::vector<std::pair<std::string, nlohmann::json>> events;
};

struct Answer {
  bool ok = false;
  std::string text;
};

// Calls one command through the shell's routing and waits, bounded, for its answer.
Answer call(Shell& shell, const std::string& name, nlohmann::json args,
            const std::string& window = "main") {
  // The promise is shared, so the responder's copy keeps it alive even if the answer comes after
  // this function has returned on timeout.
  auto promise = std::make_shared<std::promise<Answer>>();
  auto future = promise->get_future();
  shell.invoke(
      CommandCall{name, std::move(args), window, Responder([promise](bool ok, std::string text) {
                    promise->set_value({ok, std::move(text)});
                  })},
      CallOrigin{window, window, true, "app://localhost/index.html"});
  // A command that never answers yields "<no answer>" after 30 seconds instead of hanging the
  // test.
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
    return {false, "<no answer>"};
  return future.get();
}

// A shell with the update service against the road's feed, whose commands
// the windows "main" and "other" may call.
Result<std::unique_ptr<Shell>> updater_shell(UpdateRoad& road, RecordingRuntime*& recorded) {
  ApplicationContext ctx;
  for (const char* key : {"plugin:updater|check", "plugin:updater|download_and_install",
                          "plugin:updater|download", "plugin:resources|close"}) {
    // Grants each of the four commands, in the local context, to the windows "main" and "other"
    // only.
    ctx.authority.resolved.grants[key].push_back(
        CommandGrant{CommandGrant::Context::Local, "", {"main", "other"}, {}, std::nullopt});
  }
  const auto settings = road.settings();
  // The updater plugin reads its settings from the config under these names; they come from the
  // road, so the shell checks the road's feed with the road's key.
  ctx.config.plugins["updater"] = {{"endpoints", settings.endpoints},
                                   {"pubkey", settings.pubkey},
                                   {"dangerousInsecureTransportProtocol", true}};
  auto runtime = std::make_unique<RecordingRuntime>();
  // recorded points into the runtime that build hands to the shell; it stays valid only while the
  // returned shell lives.
  recorded = runtime.get();
  ShellBuilder builder;
  builder.add_plugin(
      std::make_unique<UpdaterPlugin>(UpdaterEnvironment{running(), road.target().string(), {}}));
  return builder.build(std::move(ctx), std::move(runtime));
}

TEST(UpdaterCommands, CheckKeepsTheUpdateForItsWindowUntilClosedAndInstallUsesIt) {
  UpdateRoad road;
  const std::string program = test::fake_program("through the shell");
  road.server().routes().Get("/pkg", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(program, "application/octet-stream");
  });
  road.server().start();
  road.serve_manifest(
      manifest("0.2.0", road.server().origin() + "/pkg", road.key().signature_setting(program)));

  // An install that ended halfway left its file beside the program; the
  // start removes it.
  const auto leftover = road.target().parent_path() / ".quorvell-update-h4LfW4";
  // The name has the replacement form, so the sweep at shell start removes it, as the assertion
  // after build checks.
  test::write_file(leftover, "half a program");
  RecordingRuntime* recorded = nullptr;
  auto shell = updater_shell(road, recorded);
  ASSERT_TRUE(shell) << shell.error().message;
  EXPECT_FALSE(std::filesystem::exists(leftover));

  const auto checked = call(**shell, "plugin:updater|check", nlohmann::json::object());
  ASSERT_TRUE(checked.ok) << checked.text;
  const auto metadata = nlohmann::ordered_json::parse(checked.text);
  EXPECT_EQ(metadata["version"], "0.2.0");
  EXPECT_EQ(metadata["currentVersion"], "0.1.0");
  EXPECT_EQ(metadata["rawJson"]["platforms"]["linux-x86_64"]["url"],
            road.server().origin() + "/pkg");
  // rid is the resource id under which the found update is kept for the window "main".
  const auto rid = metadata["rid"].get<std::uint64_t>();

  // Another window cannot use or close this window's update.
  EXPECT_EQ(call(**shell, "plugin:updater|download_and_install", {{"rid", rid}}, "other").text,
            "resource id " + std::to_string(rid) + " is invalid");
  EXPECT_FALSE(call(**shell, "plugin:resources|close", {{"rid", rid}}, "other").ok);
  // Even from "main", "download" with only a rid fails, and so does an onEvent name containing a
  // space and "!".
  EXPECT_FALSE(call(**shell, "plugin:updater|download", {{"rid", rid}}).ok);
  EXPECT_FALSE(
      call(**shell, "plugin:updater|download_and_install", {{"rid", rid}, {"onEvent", "bad name!"}})
          .ok);

  const auto installed = call(**shell, "plugin:updater|download_and_install",
                              {{"rid", rid}, {"onEvent", "update-progress-1"}});
  ASSERT_TRUE(installed.ok) << installed.text;
  // The install answers JSON null on success, and its progress events are emitted under the
  // onEvent name.
  EXPECT_EQ(installed.text, "null");
  EXPECT_EQ(road.target_bytes(), program);
  {
    std::lock_guard lock(recorded->mutex);
    ASSERT_GE(recorded->events.size(), 3u);
    EXPECT_EQ(recorded->events.front().first, "update-progress-1");
    EXPECT_EQ(recorded->events.front().second["event"], "Started");
    EXPECT_EQ(recorded->events.back().second["event"], "Finished");
  }

  // Once "main" closes its resource, the same rid is invalid for every later call.
  EXPECT_TRUE(call(**shell, "plugin:resources|close", {{"rid", rid}}).ok);
  EXPECT_EQ(call(**shell, "plugin:updater|download_and_install", {{"rid", rid}}).text,
            "resource id " + std::to_string(rid) + " is invalid");
}

// The page checks at every start, so a feed whose manifest nests deeper than
// any stack holds must fail the check, not end the program: the kept
// manifest is copied and written out for the page. A manifest of the right
// depth is then found as ever.
TEST(UpdaterCommands, AManifestNestedTooDeepFailsTheCheckAndTheProgramRunsOn) {
  UpdateRoad road;
  std::atomic<bool> deep{true};
  road.server().routes().Get(
      "/feed/linux/0.1.0", [&](const httplib::Request&, httplib::Response& res) {
        auto body = OJson::parse(manifest("0.2.0", road.server().origin() + "/pkg", "s"));
        body["extra"] = nullptr;
        // 80,000 nested arrays for the failing round, and one level under kJsonDepthLimit for the
        // accepted one.
        const std::size_t levels = deep ? 80'000 : kJsonDepthLimit - 1;
        auto text = body.dump();
        // rfind finds the null of "extra", the last key of the ordered dump, and replaces it with
        // the nested arrays; e.g. 2 levels give "[[]]".
        text.replace(text.rfind("null"), 4, std::string(levels, '[') + std::string(levels, ']'));
        res.set_content(text, "application/json");
      });
  road.server().start();
  RecordingRuntime* recorded = nullptr;
  auto shell = updater_shell(road, recorded);
  ASSERT_TRUE(shell) << shell.error().message;

  const auto refused = call(**shell, "plugin:updater|check", nlohmann::json::object());
  EXPECT_FALSE(refused.ok);
  // The refusal names the limit itself, whatever the depth offered.
  EXPECT_EQ(refused.text, "error decoding response body: nested more than " +
                              std::to_string(kJsonDepthLimit) + " levels deep");

  deep = false;
  const auto found = call(**shell, "plugin:updater|check", nlohmann::json::object());
  ASSERT_TRUE(found.ok) << found.text;
  const auto metadata = OJson::parse(found.text);
  EXPECT_EQ(metadata["version"], "0.2.0");
  // rawJson keeps the nested value whole, as the last key of the manifest.
  EXPECT_EQ(metadata["rawJson"].back(), OJson::parse(std::string(kJsonDepthLimit - 1, '[') +
                                                     std::string(kJsonDepthLimit - 1, ']')));
}

} // namespace
} // namespace quorvell
