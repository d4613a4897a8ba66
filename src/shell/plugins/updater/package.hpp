#pragma once
// What a downloaded package is, by its first bytes, and how it becomes the
// program: the ZIP reading and the names of the Windows installer's files.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace quorvell {

enum class PackageFormat { Zip, WindowsExe, WindowsMsi, Elf, Unknown };

// ZIP: "PK" with 3 4, 5 6 or 7 8, or the spanned marker 50 4B 30 30 50 4B 03 04;
// then "MZ" (a Windows program), the compound-file header (a Windows
// Installer package), and the ELF header.
PackageFormat detect_package_format(std::string_view bytes);

// One file of an archive, by name and contents.
struct ArchiveFile {
  std::string name;
  std::string data;
};

// Reads a ZIP archive held in memory. Only plain files lying directly in the
// archive's top folder are accepted: an entry with a folder part, an
// absolute path, "." or "..", a link, a device or any other special file
// refuses the whole archive. Files come in the archive's own order; the
// sum of their sizes may not pass `max_bytes`.
Result<std::vector<ArchiveFile>> read_flat_zip(std::string_view bytes, std::uint64_t max_bytes);

// The program inside a package for this system: an ELF file as it is, or
// from a ZIP the file named `program_name`. A Windows installer, or an
// archive holding only such, is refused with a clear message.
Result<std::string> program_from_package(std::string_view bytes, const std::string& program_name,
                                         std::uint64_t max_bytes);

// Names on the Windows road: the temporary folder "Quorvell-1.2.0-updater-"
// plus six random characters, and the installer file in it.
std::string installer_folder_prefix(std::string_view product, std::string_view version);
std::string installer_file_name(std::string_view product, std::string_view version,
                                PackageFormat format);

} // namespace quorvell
