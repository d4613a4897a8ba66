#include "shell/plugins/updater/package.hpp"

#include <zip.h>

#include <memory>

namespace quorvell {
namespace {

struct ZipDeleter {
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
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

// The Unix file type of an entry made on a Unix system, or regular when the
// archive does not say.
bool is_regular_entry(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  if (system != ZIP_OPSYS_UNIX) return true;
  const zip_uint32_t type = (attributes >> 16) & 0170000;
  return type == 0 || type == 0100000;
}

std::string_view extension_of(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

} // namespace

PackageFormat detect_package_format(std::string_view b) {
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

Result<std::vector<ArchiveFile>> read_flat_zip(std::string_view bytes, std::uint64_t max_bytes) {
  zip_error_t error;
  zip_error_init(&error);
  ZipSource source(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
  if (!source) return fail("the update archive cannot be read: " + zip_message(&error));
  ZipArchive archive(zip_open_from_source(source.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive) return fail("the update archive cannot be read: " + zip_message(&error));
  (void)source.release(); // the archive owns its source from here on
  zip_error_fini(&error);

  std::vector<ArchiveFile> files;
  std::uint64_t total = 0;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive.get(), index, ZIP_FL_ENC_GUESS, &st) != 0 ||
        !(st.valid & ZIP_STAT_NAME)) {
      return fail("the update archive cannot be read: " + std::string(zip_strerror(archive.get())));
    }
    const std::string name = st.name;
    const bool unsafe_name = name.empty() || name == "." || name == ".." ||
                             name.find_first_of("/\\") != std::string::npos ||
                             name.find(':') != std::string::npos;
    if (unsafe_name) {
      return fail("the update archive holds an entry that is not a file in its top folder: `" +
                  name + "`");
    }
    if (!is_regular_entry(archive.get(), index)) {
      return fail("the update archive holds an entry that is not a plain file: `" + name + "`");
    }
    if (!(st.valid & ZIP_STAT_SIZE) || st.size > max_bytes - total) {
      return fail("the update archive unpacks to more than the allowed size");
    }
    total += st.size;
    ZipFile file(zip_fopen_index(archive.get(), index, 0));
    if (!file)
      return fail("the update archive cannot be read: " + std::string(zip_strerror(archive.get())));
    std::string data(static_cast<std::size_t>(st.size), '\0');
    const zip_int64_t read = zip_fread(file.get(), data.data(), data.size());
    if (read < 0 || static_cast<zip_uint64_t>(read) != st.size) {
      return fail("the update archive cannot be read: `" + name + "` is damaged");
    }
    files.push_back({name, std::move(data)});
  }
  return files;
}

Result<std::string> program_from_package(std::string_view bytes, const std::string& program_name,
                                         std::uint64_t max_bytes) {
  const char* windows = "this update is a Windows installer, which cannot be installed on Linux";
  switch (detect_package_format(bytes)) {
  case PackageFormat::Elf: return std::string(bytes);
  case PackageFormat::WindowsExe:
  case PackageFormat::WindowsMsi: return fail(windows);
  case PackageFormat::Unknown: return fail("invalid updater binary format");
  case PackageFormat::Zip: break;
  }
  auto files = read_flat_zip(bytes, max_bytes);
  if (!files) return Unexpected<Error>{files.error()};
  for (auto& f : *files) {
    if (f.name != program_name) continue;
    if (detect_package_format(f.data) != PackageFormat::Elf) {
      return fail("`" + program_name + "` in the update archive is not a Linux program");
    }
    return std::move(f.data);
  }
  for (const auto& f : *files) {
    const auto ext = extension_of(f.name);
    if (ext == "exe" || ext == "msi") return fail(windows);
  }
  return fail("binary for the current target not found in the archive");
}

std::string installer_folder_prefix(std::string_view product, std::string_view version) {
  return std::string(product) + "-" + std::string(version) + "-updater-";
}

std::string installer_file_name(std::string_view product, std::string_view version,
                                PackageFormat format) {
  return std::string(product) + "-" + std::string(version) + "-installer" +
         (format == PackageFormat::WindowsMsi ? ".msi" : ".exe");
}

} // namespace quorvell
