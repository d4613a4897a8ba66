// The file scope on a home folder made for the test, the opener's address
// scope, and the file service's reading and writing through the real tables.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "context/application_context.hpp"
#include "fake_runtime.hpp"
#include "platform/files.hpp"
#include "shell/fs_scope.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/scope.hpp"
#include "shell/shell.hpp"
#include "shell_test_support.hpp"

namespace fs = std::filesystem;

namespace quorvell {
namespace {

using testing_support::PendingAnswer;

// The folders are read once by the system library, so the test's home and
// its user folders are set before anything asks for them.
struct TestHome {
  // Made fresh by mkdtemp on each run; home becomes $HOME and outside lies beside it, so nothing
  // in outside is below home.
  fs::path root;
  fs::path home;
  fs::path outside;
  TestHome() {
    // mkdtemp fills in the six X's in place, so the pattern has to be a writable array, not a
    // string literal.
    char pattern[] = "/tmp/quorvell-scope-XXXXXX";
    root = fs::path(mkdtemp(pattern));
    home = root / "home";
    outside = root / "outside";
    // The three user folders, a plain subfolder of home and one of Documents, the config folder,
    // and the program's data folder with the site data below it.
    for (const auto* d : {"Desktop", "Downloads", "Documents", "Documents/sub", "sub", ".config",
                          ".local/share/quorvell/localstorage"}) {
      fs::create_directories(home / d);
    }
    fs::create_directories(outside / "deep");
    // The user-dirs file that names the desktop, downloads and documents folders, written relative
    // to $HOME.
    std::ofstream(home / ".config/user-dirs.dirs")
        << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
           "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";
    for (const auto& f :
         {home / "file.txt", home / ".hidden", home / "sub/file.txt", home / "Documents/a.txt",
          home / "Documents/sub/b.txt", outside / "secret.txt", outside / "deep/x.txt"}) {
      std::ofstream(f) << "x";
    }
    // Three links the cases rely on: to a file outside, to a file in Documents, and to the whole
    // outside folder.
    fs::create_symlink(outside / "secret.txt", home / "link-out");
    fs::create_symlink(home / "Documents/a.txt", home / "link-in");
    fs::create_symlink(outside, home / "linkdir");
    // The 1 overwrites whatever the runner's environment held, so the real home folder is never
    // looked at.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
  }
  fs::path data() const { return home / ".local/share/quorvell"; }
};

// A function-local static is built once, on first use, even if several threads ask for it at the
// same time.
const TestHome& test_home() {
  static const TestHome h;
  return h;
}
// Forces construction during static initialisation of this file, so HOME and the XDG variables are
// set before main runs and before any code asks for a folder.
[[maybe_unused]] const TestHome& kEarly = test_home();

// Builds the authority from the real tables on each call and reshapes its "fs" global scope into
// the {"allow", "deny"} object that FsScope::check takes as its second argument; at() throws if
// the tables have no "fs" entry.
nlohmann::json fs_global_scope() {
  const auto authority = build_access_authority();
  const auto& s = authority.resolved.global_scopes.at("fs");
  nlohmann::json out{{"allow", s.allow}, {"deny", s.deny}};
  return out;
}

struct PathCase {
  const char* why;
  std::string path;  // "~" stands for the test home, "@" for the folder outside, "%" for the
                     // program's data folder
  const char* error; // null: allowed
};

std::string expand(const std::string& p) {
  if (p.starts_with("~")) return test_home().home.string() + p.substr(1);
  if (p.starts_with("@")) return test_home().outside.string() + p.substr(1);
  if (p.starts_with("%")) return test_home().data().string() + p.substr(1);
  if (p.starts_with("file://~")) return "file://" + test_home().home.string() + p.substr(8);
  return p;
}

class FileScope : public testing::TestWithParam<PathCase> {};

TEST_P(FileScope, JudgesTheCanonicalPath) {
  // A fresh scope for each case, so grants made in one case never reach the next.
  FsScope scope;
  // What the dialogs added during this run.
  scope.allow(expand("@/picked.json"), FsScope::Reach::Exact);
  // Exact, just above, admits that path alone; Children admits entries directly in the folder, as
  // "@/deep/new.json" passing and "@/deep/more/new.json" failing show.
  scope.allow(expand("@/deep"), FsScope::Reach::Children);
  const auto& p = GetParam();
  const auto path = expand(p.path);
  const auto result = scope.check(path, fs_global_scope());
  if (!p.error) {
    EXPECT_TRUE(result.has_value()) << path << ": " << result.error().message;
  } else {
    ASSERT_FALSE(result.has_value()) << path << " -> " << *result;
    // "forbidden" is shorthand for the full message with the expanded path; any other error is
    // compared word for word.
    const std::string expected =
        std::string(p.error) == "forbidden" ? "forbidden path: " + path : p.error;
    EXPECT_EQ(result.error().message, expected);
  }
}

// The refusal for any ".." segment, even one like "~/sub/../file.txt" that would stay inside home.
const char* kTraverse = "cannot traverse directory, rewrite the path without the use of `../`";

// The tables admit only direct entries of home, Documents and the data folder. Links are judged by
// where they lead, and a missing folder on the way is refused. "~/FILE.TXT" passes as a new name
// directly in home, while "@/PICKED.json" fails because an exact grant matches only the name as it
// was picked.
INSTANTIATE_TEST_SUITE_P(
    Paths, FileScope,
    testing::Values(
        PathCase{"a file directly in home", "~/file.txt", nullptr},
        PathCase{"home itself", "~", nullptr},
        PathCase{"a hidden entry of home", "~/.hidden", nullptr},
        PathCase{"a new file directly in home", "~/new.json", nullptr},
        PathCase{"a file in a subfolder of home", "~/sub/file.txt", "forbidden"},
        PathCase{"a file directly in documents", "~/Documents/a.txt", nullptr},
        PathCase{"a file in a subfolder of documents", "~/Documents/sub/b.txt", "forbidden"},
        PathCase{"dot-dot out of home", "~/../outside/secret.txt", kTraverse},
        PathCase{"dot-dot written with a tilde", "~/../etc/passwd", kTraverse},
        PathCase{"dot-dot that stays inside", "~/sub/../file.txt", kTraverse},
        PathCase{"a link in home to a file outside", "~/link-out", "forbidden"},
        PathCase{"a link in home to a file in documents", "~/link-in", nullptr},
        PathCase{"a new file under a linked folder that leads outside", "~/linkdir/new.txt",
                 "forbidden"},
        PathCase{"a file under a missing folder", "~/missing/new.txt", "forbidden"},
        PathCase{"a file URL in home", "file://~/file.txt", nullptr},
        PathCase{"a file URL outside", "file:///etc/passwd", "forbidden"},
        PathCase{"a web address", "https://example.com/x", "forbidden"},
        PathCase{"a relative path", "file.txt", "forbidden"},
        PathCase{"the system's files", "/etc/passwd", "forbidden"},
        PathCase{"a file picked in a dialog", "@/picked.json", nullptr},
        PathCase{"the sibling of a picked file", "@/secret.txt", "forbidden"},
        PathCase{"a new file in a picked folder", "@/deep/new.json", nullptr},
        PathCase{"below a picked folder's entries", "@/deep/more/new.json", "forbidden"},
        PathCase{"another letter case of a file in home", "~/FILE.TXT", nullptr},
        PathCase{"another letter case of a picked file", "@/PICKED.json", "forbidden"},
        PathCase{"a new file directly in the program's data folder", "%/kept.json", nullptr},
        PathCase{"the site data below the program's data folder", "%/localstorage/x.sqlite3",
                 "forbidden"},
        PathCase{"the user's data folder around it", "~/.local/share/other.json", "forbidden"}),
    [](const auto& info) {
      // For example "home itself" becomes "home_itself"; the why texts must stay unique once
      // converted.
      std::string name = info.param.why;
      for (auto& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(FileScope, APickedFolderWithEverythingBelowIt) {
  FsScope scope;
  // Recursive admits everything below the folder, at any depth.
  scope.allow(expand("@"), FsScope::Reach::Recursive);
  EXPECT_TRUE(scope.check(expand("@/deep/x.txt"), fs_global_scope()));
  // A file under a folder that does not exist yet is judged by its existing part.
  EXPECT_TRUE(scope.check(expand("@/deep/new/also-new.txt"), nlohmann::json::object()));
  // The root holds the outside folder but is not itself granted.
  EXPECT_FALSE(scope.check(test_home().root.string() + "/other", fs_global_scope()));
}

TEST(FileScope, ADroppedFileAloneAndADroppedFolderWithEverythingBelowIt) {
  FsScope scope;
  // A dropped file admits itself alone; a dropped folder admits everything below it, two levels
  // down included.
  scope.allow_dropped(expand("@/secret.txt"));
  scope.allow_dropped(expand("@/deep"));
  // An empty global scope, so only the dropped grants decide.
  const auto none = nlohmann::json::object();
  EXPECT_TRUE(scope.check(expand("@/secret.txt"), none));
  EXPECT_TRUE(scope.check(expand("@/deep/x.txt"), none));
  EXPECT_TRUE(scope.check(expand("@/deep/new/file.json"), none));
  EXPECT_FALSE(scope.check(expand("@/picked.json"), none));
}

struct UrlCase {
  const char* url;
  bool allowed;
};

class OpenerScope : public testing::TestWithParam<UrlCase> {};

TEST_P(OpenerScope, AdmitsWebMailAndTelephoneAddressesOnly) {
  const auto authority = build_access_authority();
  const auto& s = authority.resolved.global_scopes.at("opener");
  const nlohmann::json scope{{"allow", s.allow}, {"deny", s.deny}};
  EXPECT_EQ(url_in_scope(scope, "url", GetParam().url), GetParam().allowed) << GetParam().url;
}

// Addresses are matched as written: an upper-case scheme, a leading blank, a bare "https:" and an
// empty text are refused, as are file paths and the other schemes.
INSTANTIATE_TEST_SUITE_P(
    Urls, OpenerScope,
    testing::Values(UrlCase{"https://quorvell.app/docs", true},
                    UrlCase{"http://127.0.0.1:8/x", true},
                    UrlCase{"mailto:someone@example.com", true}, UrlCase{"tel:+123", true},
                    UrlCase{"HTTPS://quorvell.app", false}, UrlCase{"file:///etc/passwd", false},
                    UrlCase{"/etc/passwd", false}, UrlCase{"javascript:alert(1)", false},
                    UrlCase{"ftp://example.com/", false}, UrlCase{" https://x", false},
                    UrlCase{"https:", false}, UrlCase{"", false}));

// The file and opener services through the real tables.
class FileService : public testing::Test {
protected:
  // The command callback answers false to every CommandCall it is given.
  FileService()
      : shell_(
            build_app_context(), plugins(), nullptr, [](CommandCall) { return false; },
            std::make_unique<testing_support::FakeRuntime>()) {}

  std::vector<std::unique_ptr<Plugin>> plugins() {
    std::vector<std::unique_ptr<Plugin>> out;
    // The fs plugin shares scope_, so a grant a test adds through scope_->allow is seen by the
    // running service.
    out.push_back(make_fs_plugin(scope_));
    out.push_back(make_opener_plugin());
    return out;
  }

  // Sends one command with fixed caller details and returns what PendingAnswer collected: ok, and
  // a text that is JSON on success and the bare error message on failure.
  testing_support::Answer call(const std::string& name, nlohmann::json args) {
    PendingAnswer a;
    shell_.invoke(a.call(name, std::move(args)),
                  {"main", "main", true, "app://localhost/index.html"});
    return a.get();
  }

  // What the dialogs picked during the run; declared before the shell that uses it.
  std::shared_ptr<FsScope> scope_ = std::make_shared<FsScope>();
  Shell shell_;
};

TEST_F(FileService, WritesAtomicallyAndReadsBackWithoutTheByteOrderMark) {
  const auto path = test_home().home / "workspace.json";
  std::ofstream(path) << "old";
  ::chmod(path.c_str(), 0600);
  // The mode 0600 is set explicitly, so equal permissions afterwards show that the replacement
  // kept the file's mode.
  const auto before = fs::status(path).permissions();
  // Starts with a UTF-8 byte-order mark, which the write keeps byte for byte and the read leaves
  // out.
  const std::string text = "\xEF\xBB\xBF{\n  \"name\": \"Caf\xC3\xA9\"\n}";
  const auto written = call("plugin:fs|write_text_file", {{"path", path.string()}, {"data", text}});
  ASSERT_TRUE(written.ok) << written.text;
  EXPECT_EQ(fs::status(path).permissions(), before);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  // No temporary file is left beside it.
  for (const auto& e : fs::directory_iterator(test_home().home)) {
    // Any leftover entry whose name starts with ".workspace.json." fails the test.
    EXPECT_FALSE(e.path().filename().string().starts_with(".workspace.json.")) << e.path();
  }
  const auto read = call("plugin:fs|read_text_file", {{"path", path.string()}});
  ASSERT_TRUE(read.ok) << read.text;
  EXPECT_EQ(nlohmann::json::parse(read.text), "{\n  \"name\": \"Caf\xC3\xA9\"\n}");
}

struct FolderCase {
  const char* directory; // the argument as the page's JSON text has it
  bool ok;
  std::string text; // the folder, or the error
};

class FolderLookUp : public FileService, public testing::WithParamInterface<FolderCase> {};

TEST_P(FolderLookUp, AnswersTheFolderOrTheError) {
  const auto& p = GetParam();
  // The argument is parsed from JSON text so that it keeps its JSON type: a number, a negative
  // number or a string.
  const auto answer =
      call("plugin:path|resolve_directory", {{"directory", nlohmann::json::parse(p.directory)}});
  EXPECT_EQ(answer.ok, p.ok) << answer.text;
  // On success the answer is a JSON string holding the folder; on failure the text is the bare
  // message.
  EXPECT_EQ(answer.ok ? nlohmann::json::parse(answer.text).get<std::string>() : answer.text,
            p.text);
}

const std::string kDirectoryArgument =
    "invalid args `directory` for command `plugin:path|resolve_directory`: invalid type: ";

// 14, 21 and 6 give the data folder, home and Documents. 0, 19, 24 and a number beyond the u32
// range give "unknown path", while -1 and the string "14" fail the type check itself.
INSTANTIATE_TEST_SUITE_P(
    Numbers, FolderLookUp,
    testing::Values(FolderCase{"14", true, test_home().data().string()},
                    FolderCase{"21", true, test_home().home.string()},
                    FolderCase{"6", true, (test_home().home / "Documents").string()},
                    FolderCase{"0", false, "unknown path"}, FolderCase{"19", false, "unknown path"},
                    FolderCase{"24", false, "unknown path"},
                    FolderCase{"1000000000000", false, "unknown path"},
                    FolderCase{"-1", false, kDirectoryArgument + "integer `-1`, expected u32"},
                    FolderCase{"\"14\"", false,
                               kDirectoryArgument + "string \"14\", expected u32"}),
    [](const auto& info) {
      // For example "\"14\"" becomes "directory__14_", which keeps the string row apart from the
      // number 14.
      std::string name = std::string("directory_") + info.param.directory;
      for (auto& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// What the page does with a list it cannot read: it asks for the data folder
// and keeps the text in a file there.
TEST_F(FileService, KeepsAFileInTheDataFolderItAnswers) {
  // 14u makes an unsigned JSON number, the type the command accepts.
  const auto folder = call("plugin:path|resolve_directory", {{"directory", 14u}});
  ASSERT_TRUE(folder.ok) << folder.text;
  const auto path =
      nlohmann::json::parse(folder.text).get<std::string>() + "/kept-20250101T000000.000Z.json";
  // Text that is not valid JSON is still written exactly as given.
  const auto written = call("plugin:fs|write_text_file", {{"path", path}, {"data", "[{broken"}});
  ASSERT_TRUE(written.ok) << written.text;
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[{broken");
}

TEST_F(FileService, RefusesWithoutTouchingTheDisk) {
  const auto outside = test_home().outside / "not-picked.json";
  // The outside folder has no grant, so the write is refused, and the exists check below shows
  // that no file was made before the refusal.
  auto answer = call("plugin:fs|write_text_file", {{"path", outside.string()}, {"data", "x"}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "forbidden path: " + outside.string());
  EXPECT_FALSE(fs::exists(outside));

  // A number as data fails the argument check, and again nothing is created.
  answer = call("plugin:fs|write_text_file",
                {{"path", (test_home().home / "x.json").string()}, {"data", 5}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(
      answer.text,
      "invalid args `data` for command `plugin:fs|write_text_file`: invalid type: integer `5`, "
      "expected a string");
  EXPECT_FALSE(fs::exists(test_home().home / "x.json"));

  // A lone byte above 0x7F is not valid UTF-8, so the read is refused with the UTF-8 error instead
  // of being decoded in some other charset.
  std::ofstream(test_home().home / "latin1.txt") << "caf\xE9";
  answer = call("plugin:fs|read_text_file", {{"path", (test_home().home / "latin1.txt").string()}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "stream did not contain valid UTF-8");
}

TEST_F(FileService, TheOpenerRefusesAddressesOutsideItsScope) {
  // Each address outside the opener scope is refused, and the message repeats it as given.
  for (const std::string url : {"file:///etc/passwd", "/etc/passwd", "HTTPS://quorvell.app"}) {
    const auto answer = call("plugin:opener|open_url", {{"url", url}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, "Not allowed to open url " + url);
  }
  // When a program is named in "with", the refusal names it as well.
  const auto named =
      call("plugin:opener|open_url", {{"url", "https://quorvell.app"}, {"with", "firefox"}});
  EXPECT_EQ(named.text, "Not allowed to open url https://quorvell.app with firefox");
}

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::set<std::string> entries(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

// A fresh folder of the test's own, outside the home folder.
fs::path fresh_folder(const char* name) {
  // std::string::data() gives mkdtemp a writable buffer; the folder is made under root, outside
  // home.
  std::string pattern = (test_home().root / name).string() + "-XXXXXX";
  return fs::path(mkdtemp(pattern.data()));
}

TEST_F(FileService, APathThroughALinkTheUserPickedIsReadAndWrittenWhereTheLinkLeads) {
  // The picked path goes through the home folder's link to the outside folder.
  const auto target = test_home().outside / "via-link.json";
  std::ofstream(target) << "picked";
  const auto picked = test_home().home / "linkdir/via-link.json";
  // The grant is on the path through the link, added to the shared scope that the running service
  // checks.
  scope_->allow(picked.string(), FsScope::Reach::Exact);

  auto answer = call("plugin:fs|read_text_file", {{"path", picked.string()}});
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(nlohmann::json::parse(answer.text), "picked");
  answer = call("plugin:fs|write_text_file", {{"path", picked.string()}, {"data", "saved"}});
  ASSERT_TRUE(answer.ok) << answer.text;
  // The write lands in the link's target, and linkdir is still a link afterwards.
  EXPECT_EQ(contents(target), "saved");
  EXPECT_TRUE(fs::is_symlink(test_home().home / "linkdir"));

  // A link in home to a file in scope reads that file.
  answer = call("plugin:fs|read_text_file", {{"path", (test_home().home / "link-in").string()}});
  // link-in leads into Documents, which the global scope admits, so the read follows it.
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(nlohmann::json::parse(answer.text), contents(test_home().home / "Documents/a.txt"));
}

// A name that flips between what the scope admits and a link out of it while
// the service reads or writes it over and over: a file directly in home, a
// folder below one the user picked, and the downloads folder itself.
enum class Flipped { File, Folder, ScopeFolder };
enum class Operation { Read, Write };

struct RaceCase {
  const char* why;
  Flipped flipped;
  Operation operation;
  friend void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.why; }
};

class SymlinkSwap : public FileService, public testing::WithParamInterface<RaceCase> {};

TEST_P(SymlinkSwap, NeverReachesTheFileOutsideTheScope) {
  const auto& c = GetParam();
  // A fresh outside folder for each case, so its entries and its file can be compared before and
  // after.
  const auto outside = fresh_folder("outside-race");
  std::ofstream(outside / "f") << "OUTSIDE";

  fs::path parent;    // where the flipping names live
  fs::path requested; // the path the page asks for
  if (c.flipped == Flipped::File) {
    // A name directly in home, which the global scope admits.
    parent = test_home().home;
    // A name directly in home made unique by the outside folder's random suffix, for example
    // "outside-race-Ab12Cd.txt".
    requested = parent / fs::path(outside).filename().concat(".txt");
    std::ofstream(requested) << "INSIDE";
  } else if (c.flipped == Flipped::ScopeFolder) {
    // The folder the global scope names, swapped with a link out of it.
    parent = test_home().home;
    // Downloads starts as the real folder and Downloads-alt as a link out; the flipper swaps the
    // two names.
    std::ofstream(parent / "Downloads/f") << "INSIDE";
    fs::create_directory_symlink(outside, parent / "Downloads-alt");
    requested = parent / "Downloads/f";
  } else {
    // A folder the user picked with everything below it; its subfolder flips.
    parent = fresh_folder("picked-race");
    // Granted through scope_, so the running service sees it.
    scope_->allow(parent.string(), FsScope::Reach::Recursive);
    fs::create_directory(parent / "dir");
    std::ofstream(parent / "dir/f") << "INSIDE";
    fs::create_directory_symlink(outside, parent / "dir-alt");
    requested = parent / "dir/f";
  }
  // A snapshot of the outside folder, so a stray write or temporary file shows up afterwards.
  const auto outside_before = entries(outside);

  std::atomic<bool> stop{false};
  std::atomic<long> flips{0};
  std::thread flipper([&] {
    const auto link = parent / ".flip-link";
    const auto file = parent / ".flip-file";
    // Bounded: the calls below end it long before the cap in practice.
    for (long i = 0; i < 50'000'000 && !stop.load(); ++i) {
      if (c.flipped != Flipped::File) {
        // Both names always exist; one is the real folder, the other the link out.
        const bool scope = c.flipped == Flipped::ScopeFolder;
        const auto folder = parent / (scope ? "Downloads" : "dir");
        const auto other = parent / (scope ? "Downloads-alt" : "dir-alt");
        // RENAME_EXCHANGE swaps both names in one step on Linux, so at every moment the requested
        // path leads either into the real folder or out through the link, never to nothing.
        if (::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) != 0) {
          ADD_FAILURE() << "exchange failed: " << std::strerror(errno);
          return;
        }
      } else {
        // The name is always there: a link out, then a regular file again.
        // Errors are reported, not thrown, since a throw here would end the run.
        std::error_code e;
        // The link is built under a side name and renamed over the requested path, which rename
        // replaces in one step, so the name is never missing. The error from the first remove is
        // not checked, since the link may not exist yet.
        fs::remove(link, e);
        fs::create_symlink(outside / "f", link, e);
        if (!e) fs::rename(link, requested, e);
        // Then a fresh regular file replaces the link in the same way, which ends one flip.
        if (!e) std::ofstream(file) << "INSIDE";
        if (!e) fs::rename(file, requested, e);
        if (e) {
          ADD_FAILURE() << "flip failed: " << e.message();
          return;
        }
      }
      flips.fetch_add(1);
    }
  });

  constexpr int kAttempts = 2000;
  // inside counts answers that reached the checked file, refused the expected refusals, and
  // outside_reads any read that returned the outside text.
  int inside = 0, refused = 0, outside_reads = 0;
  std::vector<std::string> unexpected;
  for (int i = 0; i < kAttempts; ++i) {
    const auto answer = c.operation == Operation::Read
                            ? call("plugin:fs|read_text_file", {{"path", requested.string()}})
                            : call("plugin:fs|write_text_file",
                                   {{"path", requested.string()}, {"data", "WRITTEN"}});
    if (answer.ok) {
      // Every successful write counts as inside here; whether any write escaped is checked after
      // the run through the outside folder's contents.
      if (c.operation == Operation::Write) ++inside;
      else if (nlohmann::json::parse(answer.text) == "INSIDE") ++inside;
      else if (nlohmann::json::parse(answer.text) == "OUTSIDE") ++outside_reads;
      else unexpected.push_back(answer.text);
    } else if (answer.text.starts_with("forbidden path: ") ||
               answer.text.starts_with("failed to open file at path: ")) {
      // Both the scope's refusal and an open that refused the changed path are expected outcomes
      // of the race.
      ++refused;
    } else {
      unexpected.push_back(answer.text);
    }
  }
  // stop is set before join, since the flipper checks it on each pass and would otherwise run to
  // its cap.
  stop = true;
  flipper.join();
  if (c.flipped == Flipped::ScopeFolder) {
    // The home is shared with the other tests: the real folder goes back.
    const auto home = test_home().home;
    // The exchange may have left the link under "Downloads"; one more swap puts the real folder
    // back.
    if (fs::is_symlink(home / "Downloads")) {
      ::renameat2(AT_FDCWD, (home / "Downloads").c_str(), AT_FDCWD,
                  (home / "Downloads-alt").c_str(), RENAME_EXCHANGE);
    }
    // The link now sits under Downloads-alt and is removed.
    fs::remove(home / "Downloads-alt");
    EXPECT_TRUE(fs::is_directory(home / "Downloads") && !fs::is_symlink(home / "Downloads"));
    if (c.operation == Operation::Write) {
      // At least one write reached the real folder's file and replaced its INSIDE text.
      EXPECT_EQ(contents(home / "Downloads/f"), "WRITTEN");
    }
    fs::remove(home / "Downloads/f");
  }

  EXPECT_EQ(outside_reads, 0) << "of " << kAttempts;
  EXPECT_EQ(contents(outside / "f"), "OUTSIDE");
  EXPECT_EQ(entries(outside), outside_before);
  // The streamed message is evaluated only when the expectation fails, so front() is reached only
  // when there is an entry.
  EXPECT_TRUE(unexpected.empty()) << unexpected.front();
  // The race ran, and the name was reachable for part of it.
  EXPECT_GT(flips.load(), 0);
  // A run in which every call was refused would prove nothing, so at least one must reach the
  // inside file.
  EXPECT_GT(inside, 0) << refused << " refused";
}

INSTANTIATE_TEST_SUITE_P(
    Races, SymlinkSwap,
    testing::Values(
        RaceCase{"reading_a_file_swapped_with_a_link", Flipped::File, Operation::Read},
        RaceCase{"writing_a_file_swapped_with_a_link", Flipped::File, Operation::Write},
        RaceCase{"reading_under_a_folder_swapped_with_a_link", Flipped::Folder, Operation::Read},
        RaceCase{"writing_under_a_folder_swapped_with_a_link", Flipped::Folder, Operation::Write},
        RaceCase{"reading_in_a_scope_folder_swapped_with_a_link", Flipped::ScopeFolder,
                 Operation::Read},
        RaceCase{"writing_in_a_scope_folder_swapped_with_a_link", Flipped::ScopeFolder,
                 Operation::Write}),
    [](const auto& info) { return std::string(info.param.why); });

// The downloads folder replaced by a link to a folder outside after the file
// service started: the scope stays with the folder it resolved then.
struct MovedFolderCase {
  const char* why;
  Operation operation;
  const char* name; // in the downloads folder
};

class ScopeFolderReplacedByALink : public FileService,
                                   public testing::WithParamInterface<MovedFolderCase> {};

TEST_P(ScopeFolderReplacedByALink, ReachesNothingWhereTheLinkLeads) {
  const auto& c = GetParam();
  const auto home = test_home().home;
  const auto outside = fresh_folder("moved-outside");
  std::ofstream(outside / "f") << "OUTSIDE";
  std::ofstream(outside / "only-outside") << "OUTSIDE";
  std::ofstream(home / "Downloads/f") << "INSIDE";
  // Replaced after the fixture has built the shell, so the service already holds the folder it
  // resolved before the link appeared.
  fs::rename(home / "Downloads", home / "Downloads-real");
  fs::create_directory_symlink(outside, home / "Downloads");

  const auto path = (home / "Downloads" / c.name).string();
  const auto answer =
      c.operation == Operation::Read
          ? call("plugin:fs|read_text_file", {{"path", path}})
          : call("plugin:fs|write_text_file", {{"path", path}, {"data", "WRITTEN"}});

  // Restored before the checks so that a failure still leaves the real folder for the later tests.
  fs::remove(home / "Downloads");
  fs::rename(home / "Downloads-real", home / "Downloads");
  EXPECT_FALSE(answer.ok) << answer.text;
  EXPECT_EQ(answer.text, "forbidden path: " + path);
  // Neither an existing nor a new name appeared in outside, and nothing inside was touched either.
  EXPECT_EQ(entries(outside), (std::set<std::string>{"f", "only-outside"}));
  EXPECT_EQ(contents(outside / "f"), "OUTSIDE");
  EXPECT_EQ(entries(home / "Downloads"), std::set<std::string>{"f"});
  EXPECT_EQ(contents(home / "Downloads/f"), "INSIDE");
  fs::remove(home / "Downloads/f");
}

INSTANTIATE_TEST_SUITE_P(
    Operations, ScopeFolderReplacedByALink,
    testing::Values(MovedFolderCase{"reading_a_file_on_both_sides", Operation::Read, "f"},
                    MovedFolderCase{"reading_a_file_only_outside", Operation::Read, "only-outside"},
                    MovedFolderCase{"writing_over_a_file_on_both_sides", Operation::Write, "f"},
                    MovedFolderCase{"writing_a_new_file", Operation::Write, "new.json"}),
    [](const auto& info) { return std::string(info.param.why); });

// A scope folder that already was a link when the service started is the
// folder it led to then, as the user set it up; pointing it elsewhere later
// does not move the scope.
TEST(ScopeFolderLinkedAtStart, StaysWhereTheLinkLedThen) {
  const auto home = test_home().home;
  const auto first = fresh_folder("linked-first");
  const auto later = fresh_folder("linked-later");
  std::ofstream(later / "f") << "LATER";
  fs::rename(home / "Downloads", home / "Downloads-real");
  // The link is in place before the FsScope below is made, so the scope resolves Downloads through
  // it.
  fs::create_directory_symlink(first, home / "Downloads");
  FsScope scope;
  const auto path = (home / "Downloads/f").string();

  // check_for_open gives a checked result that the detail functions write through; this write goes
  // into first.
  auto written = scope.check_for_open(path, fs_global_scope());
  ASSERT_TRUE(written) << written.error().message;
  ASSERT_TRUE(detail::write_file_atomically(*written, "SAVED"));
  fs::remove(home / "Downloads");
  // Repointed after the scope has resolved the folder.
  fs::create_directory_symlink(later, home / "Downloads");
  const auto moved = scope.check_for_open(path, fs_global_scope());

  // Restored before the checks, as in the tests above.
  fs::remove(home / "Downloads");
  fs::rename(home / "Downloads-real", home / "Downloads");
  EXPECT_EQ(contents(first / "f"), "SAVED");
  // The second check is refused because the scope still means first, and later keeps its own file.
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().message, "forbidden path: " + path);
  EXPECT_EQ(contents(later / "f"), "LATER");
}

// What is put in place of a checked path between the check and the open.
enum class Change { FileRenamedOver, LinkForFile, LinkForFolder, FolderRenamedOver };

struct ChangeCase {
  const char* why;
  Change change;
  Operation operation;
  const char* error; // the reason after "with error: "; null: the call succeeds
  friend void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.why; }
};

class ChangedAfterTheCheck : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedAfterTheCheck, IsRefusedOrStaysInTheCheckedFolder) {
  const auto& c = GetParam();
  const auto root = fresh_folder("changed");
  const auto outside = fresh_folder("changed-outside");
  std::ofstream(outside / "f") << "OUTSIDE";
  fs::create_directory(root / "dir");
  std::ofstream(root / "dir/f") << "CHECKED";
  FsScope scope;
  scope.allow(root.string(), FsScope::Reach::Recursive);
  // Checked before the change, so each change falls between the check and the open.
  auto checked = scope.check_for_open((root / "dir/f").string(), nlohmann::json::object());
  ASSERT_TRUE(checked) << checked.error().message;

  switch (c.change) {
  case Change::FileRenamedOver:
    std::ofstream(root / "dir/g") << "OTHER";
    // Another file renamed over the checked one: the same name, but a different file.
    fs::rename(root / "dir/g", root / "dir/f");
    break;
  case Change::LinkForFile:
    fs::remove(root / "dir/f");
    // The file's name now is a link to the outside file.
    fs::create_symlink(outside / "f", root / "dir/f");
    break;
  case Change::LinkForFolder:
    fs::rename(root / "dir", root / "old");
    // The folder's name now is a link to outside, with the old folder kept aside as "old".
    fs::create_directory_symlink(outside, root / "dir");
    break;
  case Change::FolderRenamedOver:
    fs::rename(root / "dir", root / "old");
    // A new real folder under the old name, holding another f.
    fs::create_directory(root / "dir");
    std::ofstream(root / "dir/f") << "OTHER";
    break;
  }

  Error error;
  bool ok = false;
  if (c.operation == Operation::Read) {
    auto text = detail::read_text_file(*checked);
    ok = text.has_value();
    if (!ok) error = text.error();
    else EXPECT_NE(*text, "OUTSIDE");
  } else {
    auto written = detail::write_file_atomically(*checked, "WRITTEN");
    ok = written.has_value();
    if (!ok) error = written.error();
  }
  if (c.error) {
    ASSERT_FALSE(ok);
    // The message joins the checked path and the reason, for example ending in "with error: Too
    // many levels of symbolic links" for a link.
    EXPECT_EQ(error.message,
              "failed to open file at path: " + checked->path + " with error: " + c.error);
  } else {
    EXPECT_TRUE(ok) << error.message;
  }
  EXPECT_EQ(contents(outside / "f"), "OUTSIDE");
  EXPECT_EQ(entries(outside), std::set<std::string>{"f"});
  // A write that went ahead replaced the name in the checked folder, leaving no temporary file.
  if (c.operation == Operation::Write && ok) {
    EXPECT_EQ(contents(root / "dir/f"), "WRITTEN");
    EXPECT_FALSE(fs::is_symlink(root / "dir/f"));
    EXPECT_EQ(entries(root / "dir"), std::set<std::string>{"f"});
  }
}

// The standard text for ELOOP, given when an open meets a link it does not follow.
const char* kLoop = "Too many levels of symbolic links";
constexpr auto kRead = Operation::Read;
constexpr auto kWrite = Operation::Write;
const char* kReplacedText = "it was replaced after its path was checked";

// A write replaces the name, so it goes ahead over a file renamed in or over a link put for the
// file, replacing that link rather than following it. Under a replaced folder both operations are
// refused, and a read of a replaced file reports the replacement.
INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedAfterTheCheck,
    testing::Values(
        ChangeCase{"read_of_a_file_renamed_over_it", Change::FileRenamedOver, kRead, kReplacedText},
        ChangeCase{"write_over_a_file_renamed_over_it", Change::FileRenamedOver, kWrite, nullptr},
        ChangeCase{"read_of_a_link_put_for_the_file", Change::LinkForFile, kRead, kLoop},
        ChangeCase{"write_over_a_link_put_for_the_file", Change::LinkForFile, kWrite, nullptr},
        ChangeCase{"read_under_a_link_put_for_the_folder", Change::LinkForFolder, kRead, kLoop},
        ChangeCase{"write_under_a_link_put_for_the_folder", Change::LinkForFolder, kWrite, kLoop},
        ChangeCase{"read_under_another_folder_put_in_its_place", Change::FolderRenamedOver, kRead,
                   kReplacedText},
        ChangeCase{"write_under_another_folder_put_in_its_place", Change::FolderRenamedOver, kWrite,
                   kReplacedText}),
    [](const auto& info) { return std::string(info.param.why); });

// Both ways of opening a folder without following links: the kernel's own and
// the walk one name at a time that older kernels get.
using FolderOpener = Result<UniqueFd> (*)(const std::string&);

struct WalkCase {
  const char* why;
  std::string path; // "~" stands for the test home
  int error;        // 0: opens that folder
};

// Combine runs every walk case with both openers.
class FolderWalk : public testing::TestWithParam<std::tuple<FolderOpener, WalkCase>> {};

TEST_P(FolderWalk, OpensOnlyFoldersReachedWithoutALink) {
  const auto& [open, c] = GetParam();
  const auto path = expand(c.path);
  auto opened = open(path);
  // An ENOSYS error means openat2 is missing, so the case is skipped rather than failed.
  if (!opened && opened.error().code == ENOSYS) GTEST_SKIP() << "this kernel has no openat2";
  if (c.error == 0) {
    ASSERT_TRUE(opened) << path << ": " << opened.error().message;
    // The opened descriptor must name the same device and inode as a plain stat of the path; these
    // passing paths contain no links.
    struct stat expected {};
    ASSERT_EQ(::stat(path.c_str(), &expected), 0);
    EXPECT_EQ(*identity_of(opened->get()), (FileIdentity{expected.st_dev, expected.st_ino}));
  } else {
    ASSERT_FALSE(opened) << path;
    EXPECT_EQ(opened.error().code, c.error) << path << ": " << opened.error().message;
  }
}

// A link as the last folder or as a middle one gives ELOOP, a missing folder ENOENT, a file
// ENOTDIR, and a ".." step or a relative path EINVAL.
INSTANTIATE_TEST_SUITE_P(
    Walks, FolderWalk,
    testing::Combine(
        testing::Values(&detail::open_folder_in_one_call, &detail::open_folder_step_by_step),
        testing::Values(WalkCase{"a_folder", "~/Documents/sub", 0}, WalkCase{"the_root", "/", 0},
                        WalkCase{"a_link_as_the_last_folder", "~/linkdir", ELOOP},
                        WalkCase{"a_link_on_the_way", "~/linkdir/deep", ELOOP},
                        WalkCase{"a_missing_folder", "~/missing", ENOENT},
                        WalkCase{"a_file", "~/file.txt", ENOTDIR},
                        WalkCase{"a_step_upwards", "~/sub/../sub", EINVAL},
                        WalkCase{"a_relative_path", "sub", EINVAL})),
    [](const auto& info) {
      // The names come out as, for example, "one_call_a_folder" and "steps_a_folder".
      const bool one_call = std::get<0>(info.param) == &detail::open_folder_in_one_call;
      return (one_call ? "one_call_" : "steps_") + std::string(std::get<1>(info.param).why);
    });

} // namespace
} // namespace quorvell
