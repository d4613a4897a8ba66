// The program's file replaced by an update: what an install that ends
// halfway leaves, and what the next start removes.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "platform/installer.hpp"
#include "shell/plugins/updater.hpp"
#include "update_fixtures.hpp"

namespace quorvell {
namespace {

namespace fs = std::filesystem;

// Lists the bare names in one folder, without descending and with hidden dot-names included, so a
// test can compare the folder's whole content as a set whatever the listing order.
std::set<std::string> entries_of(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// An accepted name is a dot, the program name, "-update-" and exactly six letters or digits; each
// rejected name breaks one part: no dot, five or seven characters, a dot among the six, another
// program's name, or "updates".
TEST(ReplacementNames, AreThoseOfTheProgramWithSixLettersOrDigits) {
  for (const char* name : {".quorvell-update-Ab12Cd", ".quorvell-update-000000"})
    EXPECT_TRUE(is_replacement_name(name, "quorvell")) << name;
  for (const char* name :
       {"quorvell", ".quorvell-update-Ab12C", ".quorvell-update-Ab12Cde", ".quorvell-update-Ab.2Cd",
        ".other-update-Ab12Cd", "quorvell-update-Ab12Cd", ".quorvell-updates-Ab12C"})
    EXPECT_FALSE(is_replacement_name(name, "quorvell")) << name;
}

// One neighbour of each kind the sweep can meet; by the expected set, only the two plain unheld
// files with the program's replacement names are removed, whatever their mode, while the locked
// file, the folder, the symbolic link, the other program's file and the user's file stay.
TEST(ReplacementSweep, RemovesOnlyWhatNoRunningReplacementHolds) {
  test::TempFolder folder;
  const auto program = folder.path() / "quorvell";
  test::write_file(program, test::fake_program("old"));
  test::write_file(folder.path() / ".quorvell-update-Ab12Cd", "left by a killed install", 0600);
  test::write_file(folder.path() / ".quorvell-update-Zz99Yy", "linked, not yet renamed", 0755);
  test::write_file(folder.path() / ".quorvell-update-Held01", "being written");
  test::write_file(folder.path() / ".other-update-Ab12Cd", "another program's");
  test::write_file(folder.path() / "notes.txt", "the user's");
  fs::create_directory(folder.path() / ".quorvell-update-Fold3r");
  fs::create_symlink(program, folder.path() / ".quorvell-update-L1nked");
  // Held as a replacement holds its file while it writes it.
  const int held = ::open((folder.path() / ".quorvell-update-Held01").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  // The exclusive lock is taken before the sweep and released only after it, so the sweep finds
  // the file held.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  sweep_stale_replacements(program.string());
  ::close(held);
  EXPECT_EQ(
      entries_of(folder.path()),
      (std::set<std::string>{"quorvell", ".quorvell-update-Held01", ".other-update-Ab12Cd",
                             "notes.txt", ".quorvell-update-Fold3r", ".quorvell-update-L1nked"}));
  EXPECT_EQ(test::read_file(program), test::fake_program("old"));
}

// Runs once for each way of beginning a replacement; in each run the replacement is destroyed
// without a commit at the end of the inner scope.
TEST(Replacement, ADroppedReplacementLeavesNothingAndTheProgramAsItWas) {
  for (const bool named : {false, true}) {
    test::TempFolder folder;
    const auto program = folder.path() / "quorvell";
    test::write_file(program, test::fake_program("old"));
    {
      auto replacement = begin_file_replacement(program.string(), named);
      ASSERT_TRUE(replacement) << replacement.error().message;
      EXPECT_EQ(replacement->named_from_start(), named);
      ASSERT_TRUE(replacement->write(test::fake_program("half")));
      // While it is being written, an unnamed replacement adds no entry beside the program, one
      // entry in all, and a named one adds its own file, two in all.
      EXPECT_EQ(entries_of(folder.path()).size(), named ? 2u : 1u);
    }
    EXPECT_EQ(entries_of(folder.path()), std::set<std::string>{"quorvell"}) << named;
    EXPECT_EQ(test::read_file(program), test::fake_program("old"));
  }
}

// --- Installs killed halfway --------------------------------------------------

// Signed packages of a few megabytes, so that an install takes long enough
// for kills to land in its middle: a program, and one in a ZIP archive.
struct Packages {
  test::SigningKey key = test::SigningKey::generate();
  // 6 << 20 is 6 MiB, so each program is 6 MiB plus the tag letter and the seven marker bytes.
  std::string program_a = test::fake_program("a" + std::string(6 << 20, 'a'));
  std::string program_b = test::fake_program("b" + std::string(6 << 20, 'b'));
  // The archive holds program_a with a Unix mode; signature_a covers the archive bytes and
  // signature_b the bare program, so the loop alternates an archive install with a bare-program
  // install.
  std::string zip_a = test::make_zip({{"quorvell", program_a, 0100755}});
  std::string signature_a = key.signature_setting(zip_a);
  std::string signature_b = key.signature_setting(program_b);

  UpdaterSettings settings() const {
    UpdaterSettings s;
    s.pubkey = key.pubkey_setting();
    return s;
  }
};

// Installs for ever, one package then the other, until killed.
[[noreturn]] void install_until_killed(const Packages& p, const std::string& target, bool named) {
  const auto settings = p.settings();
  for (;;) {
    bool ok = true;
    if (named) {
      // The road of a file system without unnamed files.
      for (const auto* program : {&p.program_a, &p.program_b}) {
        auto r = begin_file_replacement(target, true);
        // The && chain stops at the first failed step, and ok stays false once any program has
        // failed.
        ok = ok && r && r->write(*program) && r->commit();
      }
    } else {
      ok = install_package(p.zip_a, p.signature_a, settings, target) &&
           install_package(p.program_b, p.signature_b, settings, target);
    }
    // A failed install ends the child with code 3, which the parent's WIFSIGNALED assertion then
    // reports as an install that ended by itself.
    if (!ok) ::_exit(3);
  }
}

TEST(InterruptedInstalls, LeaveNothingBesideTheProgramAfterTheNextStart) {
  const Packages p;
  const std::string old_program = test::fake_program("old");
  for (const bool named : {false, true}) {
    test::TempFolder folder;
    const auto program = folder.path() / "quorvell";
    test::write_file(program, old_program);
    int left_before_sweep = 0;
    constexpr int kKills = 20;
    for (int i = 0; i < kKills; ++i) {
      // The child runs install_until_killed and never returns; SIGKILL ends it with no destructor
      // or cleanup run, so whatever it had half written stays on disk.
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) install_until_killed(p, program.string(), named);
      // Kills at varied moments; where each lands does not matter.
      std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * i));
      ASSERT_EQ(::kill(child, SIGKILL), 0);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status)) << "the installing process ended by itself: " << status;
      // Counts the rounds whose kill left something beside the program; the count is recorded as a
      // test property below, not asserted.
      if (entries_of(folder.path()).size() > 1) ++left_before_sweep;

      // The program is always one of the three, whole.
      const auto now = test::read_file(program);
      // At every kill the program must be one of the three whole files, never a mix of two or a
      // prefix of one.
      EXPECT_TRUE(now == old_program || now == p.program_a || now == p.program_b)
          << "a program of " << now.size() << " bytes after kill " << i;
      // What the next start does.
      sweep_stale_replacements(program.string());
      EXPECT_EQ(entries_of(folder.path()), std::set<std::string>{"quorvell"}) << "kill " << i;
    }
    RecordProperty(named ? "named_left_before_sweep" : "unnamed_left_before_sweep",
                   left_before_sweep);
  }
}

} // namespace
} // namespace quorvell
