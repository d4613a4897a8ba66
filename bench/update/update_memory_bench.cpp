// Peak memory of one update against the size of its package: the whole road
// (download, signature check, the program written in place of the old one)
// runs in a fresh child process, from a loopback server in this process.
// Printed per package: the child's peak resident size (VmHWM) above what it
// held before the download, and its proportional size (PSS, sampled from
// here every few milliseconds) above the same point, each against N, the
// package's size. The program in a package is random bytes, so that a ZIP
// archive is as large as the program it holds. Last, what the caps refuse:
// a stream that never ends and an archive that unpacks past the cap.
//
//   update_memory_bench [package MiB ...]   (8 32 60 by default; the cap is 64)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "shell/plugins/updater.hpp"
#include "update_fixtures.hpp"

extern char** environ;

namespace {

constexpr std::size_t kMiB = 1 << 20;

// A field of /proc/PID/status or smaps_rollup, in KiB; -1 when missing.
long field_kib(const std::string& file, const char* name) {
  std::ifstream in(file);
  const std::string prefix = std::string(name) + ":";
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(prefix)) return std::stol(line.substr(prefix.size()));
  }
  return -1;
}

// Child side: one update, then "<rss before>\t<pss before>\t<peak rss>\t<outcome>".
int run_child(const std::string& url, const std::string& signature, const std::string& pubkey,
              const std::string& target) {
  quorvell::FoundUpdate update;
  update.current_version = *quorvell::parse_semver("0.1.0");
  update.package = {url, signature};
  quorvell::UpdaterSettings settings;
  settings.pubkey = pubkey;
  settings.dangerous_insecure_transport = true;
  const long rss_before = field_kib("/proc/self/status", "VmRSS");
  const long pss_before = field_kib("/proc/self/smaps_rollup", "Pss");
  // The peak so far starts again from here.
  std::ofstream("/proc/self/clear_refs") << "5";
  auto done = quorvell::install_update(update, settings, {}, nullptr, target);
  const long peak = field_kib("/proc/self/status", "VmHWM");
  std::printf("%ld\t%ld\t%ld\t%s\n", rss_before, pss_before, peak,
              done ? "installed" : ("failed: " + done.error().message).c_str());
  return 0;
}

struct ChildResult {
  long rss_before = -1;
  long pss_before = -1;
  long peak_rss = -1;
  long peak_pss = -1;
  std::string outcome;
};

ChildResult spawn_child(std::vector<std::string> args) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  args.insert(args.begin(), {"/proc/self/exe", "--child"});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  ChildResult result;
  std::atomic<bool> ended{false};
  std::thread sampler([&] {
    const std::string rollup = "/proc/" + std::to_string(pid) + "/smaps_rollup";
    while (!ended) {
      result.peak_pss = std::max(result.peak_pss, field_kib(rollup, "Pss"));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(out[0]);
  int status = 0;
  if (rc == 0) waitpid(pid, &status, 0);
  ended = true;
  sampler.join();
  if (rc != 0) return {};
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const auto tab = text.find('\t', start);
    parts.push_back(text.substr(start, tab - start));
    if (tab == std::string::npos || parts.size() == 4) break;
    start = tab + 1;
  }
  if (parts.size() < 4) {
    result.outcome = "no report (child status " + std::to_string(status) + ")";
    return result;
  }
  result.rss_before = std::stol(parts[0]);
  result.pss_before = std::stol(parts[1]);
  result.peak_rss = std::stol(parts[2]);
  result.outcome = parts[3].substr(0, parts[3].find('\n'));
  return result;
}

std::string random_program(std::size_t size, unsigned seed) {
  std::mt19937_64 engine(seed);
  std::string bytes = quorvell::test::fake_program("");
  bytes.reserve(size);
  while (bytes.size() < size) {
    const auto word = engine();
    bytes.append(reinterpret_cast<const char*>(&word), std::min(sizeof word, size - bytes.size()));
  }
  return bytes;
}

enum class Serving { announced, streamed, endless };

// Serves `body` as told, runs one update of it in a child and prints its
// row; `installed` is the program it should leave, none for a refusal.
void print_row(const char* what, const std::string& body, Serving serving,
               const quorvell::test::SigningKey& key, const std::filesystem::path& target,
               const std::optional<std::string>& installed) {
  httplib::Server server;
  server.Get("/package", [&body, serving](const httplib::Request&, httplib::Response& res) {
    // Runs after the handler returns, so it holds what it needs by value.
    const auto provide = [&body, serving](std::size_t offset, httplib::DataSink& sink) {
      if (serving == Serving::endless) {
        static const std::string piece(1 << 16, 'e');
        return sink.write(piece.data(), piece.size());
      }
      const auto piece = std::min<std::size_t>(1 << 16, body.size() - offset);
      sink.write(body.data() + offset, piece);
      if (offset + piece == body.size() && serving == Serving::streamed) sink.done();
      return true;
    };
    if (serving == Serving::announced) {
      res.set_content_provider(body.size(), "application/octet-stream",
                               [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 return provide(offset, sink);
                               });
    } else {
      res.set_chunked_content_provider("application/octet-stream", provide);
    }
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving_thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string old_program = quorvell::test::fake_program("old");
  quorvell::test::write_file(target, old_program);

  const auto result =
      spawn_child({"http://127.0.0.1:" + std::to_string(port) + "/package",
                   key.signature_setting(body), key.pubkey_setting(), target.string()});
  server.stop();
  serving_thread.join();
  const std::uint64_t cap = quorvell::UpdaterSettings{}.max_download_bytes;
  const double n = static_cast<double>(installed ? body.size() : cap) / kMiB;
  const double rss = static_cast<double>(result.peak_rss - result.rss_before) / 1024.0;
  const double pss = static_cast<double>(result.peak_pss - result.pss_before) / 1024.0;
  const auto now = quorvell::test::read_file(target);
  const bool as_wanted = now == installed.value_or(old_program);
  std::printf("  %-34s %6.1f %12.1f %6.2fx %12.1f %6.2fx  %s%s\n", what, n, rss, rss / n, pss,
              pss / n, result.outcome.c_str(),
              as_wanted ? "" : " (the program file is not what it should be)");
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "--child") == 0)
    return run_child(argv[2], argv[3], argv[4], argv[5]);
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::stoul(argv[i]));
  if (sizes.empty()) sizes = {8, 32, 60};

  const auto key = quorvell::test::SigningKey::generate();
  quorvell::test::TempFolder folder;
  const auto target = folder.path() / "quorvell";

  std::printf("one update per process: peak above what the process held before the download, "
              "against N, the package's size\n");
  std::printf("  %-34s %6s %12s %7s %12s %7s  %s\n", "package", "N MiB", "peak RSS MiB", "/ N",
              "peak PSS MiB", "/ N", "outcome");
  for (const auto mib : sizes) {
    const std::string program = random_program(mib * kMiB, static_cast<unsigned>(mib));
    // A ZIP archive of about the same size: the program it holds is a little smaller.
    const std::string smaller = program.substr(0, program.size() - 4096);
    const std::string zipped = quorvell::test::make_zip({{"quorvell", smaller, 0100755}});
    print_row("program, with Content-Length", program, Serving::announced, key, target, program);
    print_row("program, streamed without length", program, Serving::streamed, key, target, program);
    print_row("ZIP archive, with Content-Length", zipped, Serving::announced, key, target, smaller);
  }
  // What the caps refuse: a stream that never ends, and an archive that
  // unpacks to more than a program may be. Their N is the cap itself.
  const std::string bomb = quorvell::test::make_zip(
      {{"quorvell", quorvell::test::fake_program(std::string(65 << 20, '\0')), 0100755}});
  print_row("endless stream, refused at the cap", "", Serving::endless, key, target, std::nullopt);
  print_row("ZIP bomb of 65 MiB, refused", bomb, Serving::announced, key, target, std::nullopt);
  return 0;
}
