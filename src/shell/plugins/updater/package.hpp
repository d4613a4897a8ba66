#pragma once
// What a downloaded package is, by its first bytes, and how it becomes the
// program: the ZIP reading and the names of the Windows installer's files.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace quorvell {

enum class PackageFormat { Zip, WindowsExe, WindowsMsi, Elf, Unknown };

// ZIP: "PK" with 3 4, 5 6 or 7 8, or the spanned marker 50 4B 30 30 50 4B 03 04;
// then "MZ" (a Windows program), the compound-file header (a Windows
// Installer package), and the ELF header.
PackageFormat detect_package_format(std::string_view bytes);

// Where the program taken from a package goes, piece by piece; a failure
// ends the unpacking with it.
using ProgramSink = std::function<Result<void>(std::string_view piece)>;

// Hands the program inside a package for this system to `sink`: an ELF file
// as it is, in one piece, or from a ZIP the file named `program_name`,
// unpacked a piece at a time so that only one piece is held besides the
// package. Only plain files lying directly in the archive's top folder are
// accepted: an entry with a folder part, an absolute path, "." or "..", a
// link, a device or any other special file refuses the whole archive. The
// package is checked before the first piece goes out (its kind, every entry
// of the archive, the program's first bytes); a program of more than
// `max_program_bytes` is refused at once when the archive says so, else as
// soon as unpacking passes it. A Windows installer, or an archive holding
// only such, is refused with a clear message.
Result<void> unpack_program(std::string_view package, const std::string& program_name,
                            std::uint64_t max_program_bytes, const ProgramSink& sink);

// Names on the Windows road: the temporary folder "Quorvell-1.2.0-updater-"
// plus six random characters, and the installer file in it.
std::string installer_folder_prefix(std::string_view product, std::string_view version);
std::string installer_file_name(std::string_view product, std::string_view version,
                                PackageFormat format);

} // namespace quorvell
