/*
 * Decides what a downloaded package is from its leading bytes and hands the Linux program inside
 * it to a sink. unpack_program sends a bare ELF file as it is, refuses Windows installers and
 * unknown data, and passes a ZIP to unpack_from_zip. That path opens the archive over the
 * package's own bytes and has find_program_entry vet every entry and locate the program. It then
 * streams the program's contents in pieces no larger than kPieceBytes, checking its first bytes,
 * the size cap and the declared size as it goes. libzip handles are held in unique_ptrs with
 * matching deleters.
 */
#include "shell/plugins/updater/package.hpp"

#include <zip.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "net/http_client.hpp"

namespace quorvell {
namespace {

struct ZipDeleter {
  // zip_discard closes the archive without writing anything back.
  void operator()(zip_t* archive) const noexcept { zip_discard(archive); }
};
struct ZipFileDeleter {
  void operator()(zip_file_t* file) const noexcept { zip_fclose(file); }
};
struct ZipSourceDeleter {
  void operator()(zip_source_t* source) const noexcept { zip_source_free(source); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipDeleter>;
using ZipFile = std::unique_ptr<zip_file_t, ZipFileDeleter>;
using ZipSource = std::unique_ptr<zip_source_t, ZipSourceDeleter>;

std::string zip_message(zip_error_t* error) {
  // The text is copied before zip_error_fini releases the error it belongs to.
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

// The Unix file type of an entry made on a Unix system, or regular when the
// archive does not say.
bool is_regular_entry(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  // Attributes that cannot be read count as not plain, so the entry is refused.
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  if (system != ZIP_OPSYS_UNIX) return true;
  // The upper 16 bits hold the Unix mode; masked to its file-type field, only zero or the
  // regular-file type passes, while links, folders and devices do not.
  const zip_uint32_t type = (attributes >> 16) & 0170000;
  return type == 0 || type == 0100000;
}

std::string_view extension_of(std::string_view name) {
  const auto dot = name.rfind('.');
  // Text after the last dot: "setup.exe" gives "exe", and a name without a dot gives empty.
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

} // namespace

PackageFormat detect_package_format(std::string_view b) {
  // Each test checks the length it needs first, so short or empty input falls through every prefix
  // test to Unknown.
  if (b.size() >= 4 && b[0] == 'P' && b[1] == 'K' &&
      ((b[2] == 3 && b[3] == 4) || (b[2] == 5 && b[3] == 6) || (b[2] == 7 && b[3] == 8))) {
    return PackageFormat::Zip;
  }
  if (b.starts_with(std::string_view("PK00PK\x03\x04", 8))) return PackageFormat::Zip;
  if (b.starts_with("MZ")) return PackageFormat::WindowsExe;
  if (b.starts_with(std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))) {
    return PackageFormat::WindowsMsi;
  }
  if (b.starts_with("\x7F"
                    "ELF"))
    return PackageFormat::Elf;
  return PackageFormat::Unknown;
}

namespace {

constexpr const char* kWindowsInstaller =
    "this update is a Windows installer, which cannot be installed on Linux";

// At most this much of the program is held at a time while it is unpacked.
constexpr std::uint64_t kPieceBytes = std::uint64_t{1} << 20;

Result<ZipArchive> open_zip(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The archive reads the package where it lies; nothing is copied.
  ZipSource source(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
  if (!source) return fail("the update archive cannot be read: " + zip_message(&error));
  // ZIP_CHECKCONS has libzip check the archive's consistency when opening it, and ZIP_RDONLY keeps
  // it unwritten.
  ZipArchive archive(zip_open_from_source(source.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive) return fail("the update archive cannot be read: " + zip_message(&error));
  (void)source.release(); // the archive owns its source from here on
  zip_error_fini(&error);
  return archive;
}

// The program's entry, found among entries that are each checked.
struct ProgramEntry {
  zip_uint64_t index = 0;
  zip_uint64_t size = 0;
};

Result<ProgramEntry> find_program_entry(zip_t* archive, const std::string& program_name) {
  std::optional<ProgramEntry> program;
  bool windows_installer = false;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  // Every entry is vetted, not only the program, so one bad entry anywhere refuses the archive.
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, ZIP_FL_ENC_GUESS, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
      return fail("the update archive cannot be read: " + std::string(zip_strerror(archive)));
    }
    const std::string name = st.name;
    // A slash, backslash or colon anywhere in the name, or a name of "." or "..", refuses the
    // entry: "bin/app" is refused, "app" accepted.
    const bool unsafe_name = name.empty() || name == "." || name == ".." ||
                             name.find_first_of("/\\") != std::string::npos ||
                             name.find(':') != std::string::npos;
    if (unsafe_name) {
      return fail("the update archive holds an entry that is not a file in its top folder: `" +
                  name + "`");
    }
    if (!is_regular_entry(archive, index)) {
      return fail("the update archive holds an entry that is not a plain file: `" + name + "`");
    }
    if (!(st.valid & ZIP_STAT_SIZE)) {
      return fail("the update archive cannot be read: `" + name + "` has no size");
    }
    // The first entry with exactly the program's name wins; later ones are still checked.
    if (name == program_name && !program) program = ProgramEntry{index, st.size};
    const auto ext = extension_of(name);
    if (ext == "exe" || ext == "msi") windows_installer = true;
  }
  if (program) return *program;
  // An installer is only reported when the program itself is missing.
  if (windows_installer) return fail(kWindowsInstaller);
  return fail("binary for the current target not found in the archive");
}

Result<void> unpack_from_zip(std::string_view bytes, const std::string& program_name,
                             std::uint64_t max_program_bytes, const ProgramSink& sink) {
  auto archive = open_zip(bytes);
  if (!archive) return Unexpected<Error>{archive.error()};
  auto entry = find_program_entry(archive->get(), program_name);
  if (!entry) return Unexpected<Error>{entry.error()};
  const std::string too_large = "`" + program_name +
                                "` in the update archive unpacks to more than the allowed " +
                                describe_byte_count(max_program_bytes);
  const std::string damaged =
      "the update archive cannot be read: `" + program_name + "` is damaged";
  // The declared size is checked before any byte is unpacked.
  if (entry->size > max_program_bytes) return fail(too_large);

  ZipFile file(zip_fopen_index(archive->get(), entry->index, 0));
  if (!file)
    return fail("the update archive cannot be read: " + std::string(zip_strerror(archive->get())));
  // The first piece holds at least the program's first bytes.
  std::string piece(
      static_cast<std::size_t>(std::clamp<std::uint64_t>(entry->size, 4, kPieceBytes)), '\0');
  // The piece above is sized between 4 and kPieceBytes bytes: a 300-byte program gets 300, an
  // empty one 4 and a 10 MiB one 1 MiB.
  std::uint64_t total = 0;
  // Each pass fills the piece fully unless the entry ends; a 2.5 MiB program with 1 MiB pieces
  // reads 1, 1 and 0.5 MiB, and the short last read ends the loop.
  for (bool first = true;; first = false) {
    std::size_t filled = 0;
    while (filled < piece.size()) {
      const zip_int64_t n = zip_fread(file.get(), piece.data() + filled, piece.size() - filled);
      if (n < 0) return fail(damaged);
      // Zero bytes read means the entry ended.
      if (n == 0) break;
      filled += static_cast<std::size_t>(n);
    }
    const std::string_view got(piece.data(), filled);
    // Only the first piece is checked, and it holds at least four bytes whenever the entry does.
    if (first && detect_package_format(got) != PackageFormat::Elf) {
      return fail("`" + program_name + "` in the update archive is not a Linux program");
    }
    total += filled;
    // An archive may say less than its entry unpacks to.
    if (total > max_program_bytes) return fail(too_large);
    // Checked on every piece, so an entry that unpacks larger than declared stops early.
    if (total > entry->size) return fail(damaged);
    // A program of exactly 2 MiB ends with an empty third read, which is not passed to the sink.
    if (!got.empty()) {
      if (auto taken = sink(got); !taken) return taken;
    }
    if (filled < piece.size()) break;
  }
  // Catches an entry that unpacks to fewer bytes than declared.
  if (total != entry->size) return fail(damaged);
  return {};
}

} // namespace

Result<void> unpack_program(std::string_view package, const std::string& program_name,
                            std::uint64_t max_program_bytes, const ProgramSink& sink) {
  switch (detect_package_format(package)) {
  case PackageFormat::Elf:
    // A bare program is sent in one piece, so the cap is checked against the whole package.
    if (package.size() > max_program_bytes) {
      return fail("the update's program is " + describe_byte_count(package.size()) +
                  ", more than the allowed " + describe_byte_count(max_program_bytes));
    }
    return sink(package);
  case PackageFormat::WindowsExe:
  case PackageFormat::WindowsMsi: return fail(kWindowsInstaller);
  case PackageFormat::Unknown: return fail("invalid updater binary format");
  case PackageFormat::Zip: break;
  }
  return unpack_from_zip(package, program_name, max_program_bytes, sink);
}

std::string installer_folder_prefix(std::string_view product, std::string_view version) {
  return std::string(product) + "-" + std::string(version) + "-updater-";
}

std::string installer_file_name(std::string_view product, std::string_view version,
                                PackageFormat format) {
  // MSI gives ".msi" and every other format ".exe": App, 2.0 and WindowsMsi give
  // "App-2.0-installer.msi".
  return std::string(product) + "-" + std::string(version) + "-installer" +
         (format == PackageFormat::WindowsMsi ? ".msi" : ".exe");
}

} // namespace quorvell
