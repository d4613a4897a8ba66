// The update service's pure parts: versions, endpoint addresses, manifests,
// dates, metadata, status texts, package kinds, archives, signatures and
// the Windows command lines.
#include <gtest/gtest.h>

#include <cstdlib>

#include "shell/plugins/updater/check.hpp"
#include "shell/plugins/updater/download.hpp"
#include "shell/plugins/updater/package.hpp"
#include "shell/plugins/updater/settings.hpp"
#include "shell/plugins/updater/signature.hpp"
#include "shell/plugins/updater/version.hpp"
#include "shell/plugins/updater/windows_command.hpp"
#include "update_fixtures.hpp"

namespace quorvell {
namespace {

// Turns a case description into a GoogleTest parameter name by replacing every byte that is not a
// letter or digit with an underscore, so "not utf-8" becomes "not_utf_8". Two descriptions that
// differ only in punctuation would give the same name, and GoogleTest refuses duplicate names.
std::string case_name(std::string name) {
  for (auto& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// Throws instead of dereferencing an empty result. A table literal that fails to parse then fails
// its own test with the parser's message.
SemVer v(const char* text) {
  auto parsed = parse_offered_version(text);
  if (!parsed) throw std::runtime_error(parsed.error().message);
  return *parsed;
}

// --- Versions -----------------------------------------------------------------

struct OrderCase {
  const char* offered;
  const char* current;
  // Only the sign is kept, so the table does not depend on the magnitude that compare_versions
  // returns.
  int order; // sign of offered against current
};

class VersionOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(VersionOrder, FollowsSemanticVersioningThenBuildMetadata) {
  const auto& p = GetParam();
  // Both sides go through the parser used for offered versions, so a leading "v" is stripped on
  // either side.
  const int c = compare_versions(v(p.offered), v(p.current));
  // Reduces any comparison result to -1, 0 or 1. For example, c = 7 gives (1) - (0) = 1 and c = -3
  // gives 0 - 1 = -1.
  EXPECT_EQ((c > 0) - (c < 0), p.order) << p.offered << " vs " << p.current;
}

// Equal versions include "vv0.1.0", so more than one leading v is stripped. Build metadata ranks a
// version above the same version without it. Numeric build parts compare as numbers (2 < 10), and
// a part with more identifiers ranks higher. The 23-digit parts are wider than 64 bits and must
// still order without an error.
INSTANTIATE_TEST_SUITE_P(
    Table, VersionOrder,
    testing::Values(OrderCase{"0.1.0", "0.1.0", 0}, OrderCase{"v0.1.0", "0.1.0", 0},
                    OrderCase{"vv0.1.0", "0.1.0", 0}, OrderCase{"0.1.1", "0.1.0", 1},
                    OrderCase{"0.1.0+1", "0.1.0", 1}, OrderCase{"0.2.0-beta.1", "0.1.0", 1},
                    OrderCase{"0.1.0-rc.1", "0.1.0", -1}, OrderCase{"0.0.9", "0.1.0", -1},
                    OrderCase{"1.0.0-alpha", "1.0.0-alpha.1", -1},
                    OrderCase{"1.0.0-alpha.beta", "1.0.0-alpha.1", 1},
                    OrderCase{"1.0.0-beta.11", "1.0.0-beta.2", 1},
                    OrderCase{"1.0.0-rc.1", "1.0.0-beta.11", 1},
                    OrderCase{"1.0.0+build.2", "1.0.0+build.10", -1},
                    OrderCase{"1.0.0+build.1.x", "1.0.0+build.1", 1},
                    OrderCase{"1.0.0+99999999999999999999999", "1.0.0+99999999999999999999998", 1},
                    OrderCase{"10.0.0", "9.99.99", 1}));

// Encoding works per byte. The two UTF-8 bytes of one character become two upper-case escapes, and
// "+" is escaped so it cannot be read as a space in a query. Space and "/" pass through unchanged.
TEST(VersionText, EncodedForTheUrlByteByByte) {
  EXPECT_EQ(encode_version_for_url("0.1.0"), "0.1.0");
  EXPECT_EQ(encode_version_for_url("1.0.0+build.1"), "1.0.0%2Bbuild.1");
  EXPECT_EQ(encode_version_for_url(std::string("a\x01\x7F\xC3\xA9 /", 7)), "a%01%7F%C3%A9 /");
  // A version needs all three numeric parts, and only "v" may come before them.
  EXPECT_FALSE(parse_offered_version("1.0"));
  EXPECT_FALSE(parse_offered_version("x1.0.0"));
}

// --- Endpoint addresses -------------------------------------------------------

struct EndpointCase {
  const char* configured;
  const char* version;
  const char* asked;
};

class EndpointAddress : public testing::TestWithParam<EndpointCase> {};

// Each case builds a one-endpoint settings section and then fills it. The version goes in already
// encoded, which is why "+" shows up as %2B in the third case.
TEST_P(EndpointAddress, PlaceholdersAreFilledInBothForms) {
  const auto& p = GetParam();
  // The settings reader takes a pointer to the section, so the test builds the section here in the
  // JSON form the configuration would give.
  const nlohmann::json section = {{"endpoints", {p.configured}}};
  auto settings = read_updater_settings(&section);
  ASSERT_TRUE(settings) << settings.error().message;
  // The target and architecture are fixed at linux and x86_64. Every placeholder is replaced,
  // including a repeated one, as the last case shows.
  EXPECT_EQ(fill_endpoint(settings->endpoints.at(0), encode_version_for_url(p.version), "linux",
                          "x86_64"),
            p.asked);
}

// The "both forms" in the test name are a placeholder in the path and a placeholder in a query
// string.
INSTANTIATE_TEST_SUITE_P(
    Table, EndpointAddress,
    testing::Values(
        EndpointCase{"https://quorvell.app/api/updates/{{target}}/{{current_version}}", "0.1.0",
                     "https://quorvell.app/api/updates/linux/0.1.0"},
        EndpointCase{"https://h/u/{{target}}/{{arch}}?v={{current_version}}", "0.1.0",
                     "https://h/u/linux/x86_64?v=0.1.0"},
        EndpointCase{"https://h/{{current_version}}", "1.0.0+build.1", "https://h/1.0.0%2Bbuild.1"},
        EndpointCase{"https://h/{{target}}-{{target}}", "0.1.0", "https://h/linux-linux"}));

// --- Manifests ------------------------------------------------------------------

using OJson = nlohmann::ordered_json;

struct ManifestCase {
  const char* why;
  const char* json;
  // Set when reading the manifest must fail. The other two fields are then unused.
  std::optional<std::string> error;  // from reading the manifest
  std::optional<std::string> picked; // the package address for linux-x86_64
  std::optional<std::string> pick_error;
};

class ManifestForms : public testing::TestWithParam<ManifestCase> {};

// A manifest is read first and the package is picked second. A read error stops the case before
// picking, so reading errors and picking errors are checked in separate stages.
TEST_P(ManifestForms, ReadAndPickThePackage) {
  const auto& p = GetParam();
  // The ordered JSON type keeps the server's key order, which later becomes raw metadata.
  auto manifest = read_update_manifest(OJson::parse(p.json));
  if (p.error) {
    ASSERT_FALSE(manifest);
    EXPECT_EQ(manifest.error().message, *p.error);
    return;
  }
  ASSERT_TRUE(manifest) << manifest.error().message;
  // The key "linux-x86_64" is target and architecture joined by a hyphen, the form used for the
  // keys of "platforms".
  auto pick = pick_package(*manifest, "linux-x86_64");
  if (p.pick_error) {
    ASSERT_FALSE(pick);
    EXPECT_EQ(pick.error().message, *p.pick_error);
  } else {
    ASSERT_TRUE(pick) << pick.error().message;
    EXPECT_EQ(pick->url, *p.picked);
  }
}

// When a "platforms" object is present but lacks this key, the lookup fails with this message even
// if top-level url and signature exist.
const char* kNotFound =
    "the platform `linux-x86_64` was not found on the response `platforms` object";

// A missing url or signature is only a picking error, but a platforms entry without a signature
// already fails reading. The six-value list form takes the version from index 0 and the url and
// signature from indices 4 and 5. Type and length errors quote the offending value and name the
// expected shape.
INSTANTIATE_TEST_SUITE_P(
    Table, ManifestForms,
    testing::Values(
        ManifestCase{
            "platforms entry",
            R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://d/p","signature":"s"}}})",
            std::nullopt, "https://d/p", std::nullopt},
        ManifestCase{"top level",
                     R"({"version":"1.0.0","url":"https://d/top","signature":"s","extra":[1]})",
                     std::nullopt, "https://d/top", std::nullopt},
        ManifestCase{"name for version", R"({"name":"v1.0.0","url":"https://d/n","signature":"s"})",
                     std::nullopt, "https://d/n", std::nullopt},
        ManifestCase{"six values", R"(["1.0.0","notes",null,null,"https://d/a","s"])", std::nullopt,
                     "https://d/a", std::nullopt},
        ManifestCase{
            "other platforms only, top level ignored",
            R"({"version":"1.0.0","url":"https://d/top","signature":"s","platforms":{"windows-x86_64":{"url":"https://d/w","signature":"s"}}})",
            std::nullopt, std::nullopt, kNotFound},
        ManifestCase{"no url", R"({"version":"1.0.0","signature":"s"})", std::nullopt, std::nullopt,
                     "the `url` field was not set on the updater response"},
        ManifestCase{"no signature", R"({"version":"1.0.0","url":"https://d/x"})", std::nullopt,
                     std::nullopt, "the `signature` field was not set on the updater response"},
        ManifestCase{"no version", R"({"url":"https://d/x","signature":"s"})",
                     "missing field `version`", std::nullopt, std::nullopt},
        ManifestCase{"bad version", R"({"version":"1.0"})",
                     "invalid value for `version`: invalid version `1.0`", std::nullopt,
                     std::nullopt},
        ManifestCase{"half-valid entry",
                     R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://d/p"}}})",
                     "missing field `signature` in `platforms.linux-x86_64`", std::nullopt,
                     std::nullopt},
        ManifestCase{"bad date", R"({"version":"1.0.0","pub_date":"yesterday"})",
                     "invalid value for `pub_date`: input is not a full date (YYYY-MM-DD)",
                     std::nullopt, std::nullopt},
        ManifestCase{"notes not text", R"({"version":"1.0.0","notes":5})",
                     "invalid type for `notes`: number `5`, expected a string", std::nullopt,
                     std::nullopt},
        ManifestCase{"five values", R"(["1.0.0",null,null,null,"https://d/a"])",
                     "invalid length 5, expected a list of six values", std::nullopt, std::nullopt},
        ManifestCase{"not a manifest", R"("1.0.0")",
                     "invalid type: string \"1.0.0\", expected a map", std::nullopt, std::nullopt}),
    [](const auto& info) { return case_name(info.param.why); });

struct DateCase {
  const char* text;
  // Holds the expected text after a parse and format round trip. When it is empty, the input must
  // be refused.
  std::optional<std::string> written; // none: refused
};

class Rfc3339Dates : public testing::TestWithParam<DateCase> {};

// Reads the text and writes it again, so each case checks the parser and the normalising formatter
// together.
TEST_P(Rfc3339Dates, ReadAndWrittenAgain) {
  const auto& p = GetParam();
  auto t = parse_rfc3339(p.text);
  if (!p.written) {
    EXPECT_FALSE(t) << p.text;
    return;
  }
  ASSERT_TRUE(t) << t.error().message;
  auto written = format_rfc3339(*t);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, *p.written);
}

// Lower-case "t" and "z" are accepted and written in upper case, and "-00:00" is written as "Z".
// Fractions and non-zero offsets are kept as given. February 29 is valid only in a leap year. An
// hour of 24, a missing offset, a date alone, trailing text and month 13 are all refused.
INSTANTIATE_TEST_SUITE_P(
    Table, Rfc3339Dates,
    testing::Values(DateCase{"2024-05-01T12:30:00Z", "2024-05-01T12:30:00Z"},
                    DateCase{"2024-05-01t12:30:00z", "2024-05-01T12:30:00Z"},
                    DateCase{"2024-05-01T12:30:00.250+02:00", "2024-05-01T12:30:00.250+02:00"},
                    DateCase{"2024-05-01T12:30:00-00:00", "2024-05-01T12:30:00Z"},
                    DateCase{"2024-02-29T00:00:00+05:30", "2024-02-29T00:00:00+05:30"},
                    DateCase{"2023-02-29T00:00:00Z", std::nullopt},
                    DateCase{"2024-05-01T24:00:00Z", std::nullopt},
                    DateCase{"2024-05-01T12:30:00", std::nullopt},
                    DateCase{"2024-05-01", std::nullopt},
                    DateCase{"2024-05-01T12:30:00Z trailing", std::nullopt},
                    DateCase{"2024-13-01T12:30:00Z", std::nullopt}));

// The raw manifest keeps the server's key order even when it is nested ("zeta" before "alpha", "b"
// before "a"). The reported version drops its "v", an unset body appears as null, and the given
// rid comes first.
TEST(Metadata, MembersInOrderAndTheManifestAsTheServerWroteIt) {
  const auto raw = OJson::parse(
      R"({"zeta":1,"version":"v0.2.0","alpha":{"b":1,"a":2},"url":"https://d/x","signature":"s"})");
  // Only the fields that the metadata reads are set. Notes are left unset so "body" shows as null.
  FoundUpdate u;
  u.current_version = v("0.1.0");
  u.version = v("v0.2.0");
  u.date = "2024-05-01T12:30:00Z";
  u.raw_json = raw;
  // The whole dump is compared as text, so the member order is part of what is checked.
  EXPECT_EQ(
      update_metadata(u, 7).dump(),
      R"({"rid":7,"currentVersion":"0.1.0","version":"0.2.0","date":"2024-05-01T12:30:00Z","body":null,)"
      R"("rawJson":{"zeta":1,"version":"v0.2.0","alpha":{"b":1,"a":2},"url":"https://d/x","signature":"s"}})");
}

// Each option is type-checked on its own. Headers must be a list of pairs, the timeout a
// non-negative millisecond count, and allowDowngrades a boolean.
TEST(CheckOptionsRead, MalformedOptionsFailWithTheArgumentMessage) {
  // An empty object is valid, so every option can be omitted.
  EXPECT_TRUE(read_check_options(nlohmann::json::object(), "plugin:updater|check"));
  const auto args = nlohmann::json::parse(R"({"headers": [["X-A", "1"]], "timeout": 500})");
  auto headers = read_check_options(args, "plugin:updater|check");
  ASSERT_TRUE(headers) << headers.error().message;
  ASSERT_EQ(headers->headers.size(), 1u);
  EXPECT_EQ(headers->timeout, std::chrono::milliseconds(500));
  // A header written as one "Name: value" string is refused. Only the pair form is read.
  EXPECT_FALSE(read_check_options({{"headers", "X-A: 1"}}, "plugin:updater|check"));
  EXPECT_FALSE(read_check_options({{"timeout", -1}}, "plugin:updater|check"));
  EXPECT_FALSE(read_check_options({{"allowDowngrades", "yes"}}, "plugin:updater|check"));
  EXPECT_TRUE(read_check_options({{"allowDowngrades", true}}, "plugin:updater|check"));
}

// --- Status texts -------------------------------------------------------------

TEST(DownloadStatus, CodeAndStandardReasonPhraseInBackQuotes) {
  // The whole message sits inside back quotes, and the reason phrase follows the code after one
  // space.
  EXPECT_EQ(download_status_text(404), "`Download request failed with status: 404 Not Found`");
  EXPECT_EQ(download_status_text(500),
            "`Download request failed with status: 500 Internal Server Error`");
  EXPECT_EQ(download_status_text(304), "`Download request failed with status: 304 Not Modified`");
  // 599 has no standard reason phrase, so only the number is written.
  EXPECT_EQ(download_status_text(599), "`Download request failed with status: 599`");
}

// --- Package kinds and archives ---------------------------------------------

struct KindCase {
  const char* why;
  std::string bytes;
  PackageFormat format;
};

class PackageKinds : public testing::TestWithParam<KindCase> {};

// Only the leading bytes decide the format. A file name or extension plays no part.
TEST_P(PackageKinds, ByTheFirstBytes) {
  EXPECT_EQ(detect_package_format(GetParam().bytes), GetParam().format);
}

// "PK" alone is too short to be a ZIP marker. The spanned marker may be followed by a local
// header, and that still counts as ZIP. Empty input and HTML are Unknown rather than an error.
INSTANTIATE_TEST_SUITE_P(
    Table, PackageKinds,
    testing::Values(
        KindCase{"zip local header", std::string("PK\x03\x04rest", 8), PackageFormat::Zip},
        KindCase{"zip empty archive", std::string("PK\x05\x06", 4), PackageFormat::Zip},
        KindCase{"zip spanned", std::string("PK\x07\x08", 4), PackageFormat::Zip},
        KindCase{"zip spanned marker", std::string("PK00PK\x03\x04", 8), PackageFormat::Zip},
        KindCase{"PK alone", "PK", PackageFormat::Unknown},
        KindCase{"exe", "MZ\x90", PackageFormat::WindowsExe},
        KindCase{"msi", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8),
                 PackageFormat::WindowsMsi},
        KindCase{"elf", test::fake_program("x"), PackageFormat::Elf},
        KindCase{"empty", "", PackageFormat::Unknown},
        KindCase{"html", "<html>", PackageFormat::Unknown}),
    [](const auto& info) { return case_name(info.param.why); });

struct ArchiveCase {
  const char* why;
  std::vector<test::ZipEntry> entries;
  // Left empty when the program is expected to come out whole.
  std::optional<std::string> error; // none: the program is found
};

// What a package hands out: the program, or the failure and how many bytes
// had gone out before it.
struct Unpacked {
  // Every piece handed to the sink is appended here. After a failure, its length is the number of
  // bytes that went out before it.
  std::string program;
  std::optional<std::string> error;
};

// The default cap is 1 << 20 = 1,048,576 bytes, well above the test programs.
Unpacked unpack(std::string_view package, std::uint64_t max_program_bytes = 1 << 20) {
  Unpacked out;
  // The archive is searched for an entry named "quorvell". The sink always accepts, so any failure
  // comes from the unpacker itself.
  auto done = unpack_program(package, "quorvell", max_program_bytes,
                             [&](std::string_view piece) -> Result<void> {
                               out.program += piece;
                               return {};
                             });
  // A failure message is kept, but the bytes already written to program are not cleared, so the
  // tests can bound them.
  if (!done) out.error = done.error().message;
  return out;
}

class ArchivePrograms : public testing::TestWithParam<ArchiveCase> {};

// Archives come from the fixture builder. Each case checks the exact message and that the program
// is all or nothing.
TEST_P(ArchivePrograms, OnlyAPlainTopLevelProgramIsTaken) {
  const auto& p = GetParam();
  const auto got = unpack(test::make_zip(p.entries));
  EXPECT_EQ(got.error, p.error);
  // A refused archive hands out nothing, whatever order its entries lie in.
  EXPECT_EQ(got.program, p.error ? "" : test::fake_program("zipped"));
}

// These are the bytes the successful cases expect to come out of "quorvell".
const std::string kElf = test::fake_program("zipped");
const char* kNotInArchive = "binary for the current target not found in the archive";

// The mode 0100755 marks a regular executable file, 0120777 a symbolic link and 0020666 a
// character device. In "zip slip" the good program comes before the bad entry, yet nothing is
// handed out, so every entry is checked before output starts. Paths with "/", "..", a leading
// slash, a backslash or a trailing slash are all refused.
INSTANTIATE_TEST_SUITE_P(
    Table, ArchivePrograms,
    testing::Values(
        ArchiveCase{"program alone", {{"quorvell", kElf, std::nullopt}}, std::nullopt},
        ArchiveCase{"program beside notes",
                    {{"README", "x", std::nullopt}, {"quorvell", kElf, 0100755}},
                    std::nullopt},
        ArchiveCase{"no program", {{"README", "x", std::nullopt}}, kNotInArchive},
        ArchiveCase{"windows installer only",
                    {{"Quorvell.msi", "x", std::nullopt}},
                    "this update is a Windows installer, which cannot be installed on Linux"},
        ArchiveCase{"program not elf",
                    {{"quorvell", "#!/bin/sh\n", std::nullopt}},
                    "`quorvell` in the update archive is not a Linux program"},
        ArchiveCase{"program in a folder",
                    {{"bin/quorvell", kElf, std::nullopt}},
                    "the update archive holds an entry that is not a file in its top folder: "
                    "`bin/quorvell`"},
        ArchiveCase{
            "zip slip",
            {{"quorvell", kElf, std::nullopt}, {"../evil", "x", std::nullopt}},
            "the update archive holds an entry that is not a file in its top folder: `../evil`"},
        ArchiveCase{
            "absolute path",
            {{"/etc/evil", "x", std::nullopt}},
            "the update archive holds an entry that is not a file in its top folder: `/etc/evil`"},
        ArchiveCase{
            "backslash path",
            {{"..\\evil", "x", std::nullopt}},
            "the update archive holds an entry that is not a file in its top folder: `..\\evil`"},
        ArchiveCase{
            "folder entry",
            {{"dir/", "", std::nullopt}, {"quorvell", kElf, std::nullopt}},
            "the update archive holds an entry that is not a file in its top folder: `dir/`"},
        ArchiveCase{"link",
                    {{"quorvell", "/bin/sh", 0120777}},
                    "the update archive holds an entry that is not a plain file: `quorvell`"},
        ArchiveCase{"device",
                    {{"quorvell", "", 0020666}},
                    "the update archive holds an entry that is not a plain file: `quorvell`"}),
    [](const auto& info) { return case_name(info.param.why); });

// A ZIP archive whose entry says it unpacks to `declared` bytes, in both of
// its headers, whatever it really holds.
std::string with_declared_size(std::string zip, std::uint32_t declared) {
  // Overwrites four bytes at offset past the first match of signature, least significant byte
  // first. For declared = 100, the bytes are 0x64 0x00 0x00 0x00. A one-entry archive has one
  // local header and one central record, so the first match is the right one.
  const auto patch = [&](std::string_view signature, std::size_t offset) {
    // ASSERT_NE works here because the lambda returns void. A failure ends only this call, and
    // GoogleTest still records it.
    const auto at = zip.find(signature);
    ASSERT_NE(at, std::string::npos);
    // Each byte is the declared value shifted right by 8·i bits and truncated to char.
    for (int i = 0; i < 4; ++i) zip[at + offset + i] = static_cast<char>(declared >> (8 * i));
  };
  patch(std::string_view("PK\x03\x04", 4), 22); // the local header's uncompressed size
  patch(std::string_view("PK\x01\x02", 4), 24); // the central directory's
  return zip;
}

// The good archive and the bare program both unpack whole. After that, each damaged case must fail
// with a known message start and hand out no more than its bound.
TEST(ArchiveLimits, DamagedAndOversizedArchivesAreRefused) {
  // The expected size message below gives 4109 bytes, so kElf is 4109 - 4096 = 13 bytes.
  const auto program = kElf + std::string(4096, 'a');
  const auto zip = test::make_zip({{"quorvell", program, std::nullopt}});
  EXPECT_EQ(unpack(zip).program, program);
  // A package that is a program rather than an archive is passed through as the program itself.
  EXPECT_EQ(unpack(program).program, program);

  // The field most_handed_out bounds the sink output. It is 0 where the limit can be seen before
  // unpacking, and 100 where the understated size lets up to 100 bytes out before the mismatch
  // shows.
  struct Case {
    const char* why;
    std::string package;
    std::uint64_t max_program_bytes;
    std::string error_start;
    std::size_t most_handed_out;
  };
  // Too large a declared size fails before any output. An understated size fails once the real
  // data exceeds it. A cut archive fails as unreadable, an oversized bare program is measured
  // directly, and anything that is neither ZIP nor program is an unknown format.
  const std::vector<Case> cases{
      {"an archive that says it is larger than allowed", zip, 1024,
       "`quorvell` in the update archive unpacks to more than the allowed 1024 bytes", 0},
      {"an archive that says it is smaller than it unpacks to", with_declared_size(zip, 100), 1024,
       "the update archive cannot be read", 100},
      {"a cut archive", zip.substr(0, zip.size() / 2), 1 << 20, "the update archive cannot be read",
       0},
      {"a program larger than allowed", program, 1024,
       "the update's program is 4109 bytes, more than the allowed 1024 bytes", 0},
      {"something else", "garbage", 1 << 20, "invalid updater binary format", 0},
  };
  // Each case uses a plain loop rather than a parameter, so the why text labels each failure.
  for (const auto& c : cases) {
    const auto got = unpack(c.package, c.max_program_bytes);
    ASSERT_TRUE(got.error) << c.why;
    EXPECT_TRUE(got.error->starts_with(c.error_start)) << c.why << ": " << *got.error;
    // A bound rather than equality, because a refusal may come before or after a few pieces are
    // written.
    EXPECT_LE(got.program.size(), c.most_handed_out) << c.why;
  }
}

TEST(ArchiveLimits, AnArchiveBombIsRefusedBeforeItUnpacks) {
  // 64 MiB and one byte of program in an archive of about 64 KiB: within
  // the download cap, past the program's.
  const auto program = kElf + std::string((std::size_t{64} << 20) + 1 - kElf.size(), '\0');
  const auto zip = test::make_zip({{"quorvell", program, std::nullopt}});
  // Checks the compression really is high, so the archive stays small enough to pass the download
  // limit.
  EXPECT_LT(zip.size(), std::size_t{1} << 20);
  const UpdaterSettings defaults;
  EXPECT_LE(zip.size(), defaults.max_download_bytes);
  // With the true size, the entry is refused from its header before any output. With a forged
  // 4096, reading must stop once the real data passes 4096 bytes, so at most 4096 go out.
  for (const auto declared : {std::optional<std::uint32_t>{}, std::optional<std::uint32_t>{4096}}) {
    const auto got =
        unpack(declared ? with_declared_size(zip, *declared) : zip, defaults.max_program_bytes);
    ASSERT_TRUE(got.error);
    EXPECT_TRUE(got.error->starts_with(declared ? "the update archive cannot be read"
                                                : "`quorvell` in the update archive unpacks to "
                                                  "more than the allowed 64 MiB"))
        << *got.error;
    // value_or(0) gives 0 for the unforged run and 4096 for the forged one.
    EXPECT_LE(got.program.size(), declared.value_or(0));
  }
}

// --- Signatures -----------------------------------------------------------------

struct SignatureCase {
  // Used only to tell failing cases apart in test output.
  const char* why;
  std::function<std::string(const test::SigningKey& key, const test::SigningKey& other,
                            const std::string& data)>
      signature;
  // Only the start of the message is compared, since some messages end with parser details.
  std::optional<std::string> error_start; // none: verified
};

class Signatures : public testing::TestWithParam<SignatureCase> {};

TEST_P(Signatures, OverExactlyTheDownloadedBytes) {
  // The keys are static so they are generated once and shared by every case. Both cases and the
  // forged key can then refer to the same pair.
  static const auto key = test::SigningKey::generate();
  static const auto other = test::SigningKey::generate();
  const std::string data = test::fake_program("signed package");
  const auto sig = GetParam().signature(key, other, data);
  // Verification always uses our key's public setting, whichever key made the signature.
  auto verified = verify_package_signature(data, key.pubkey_setting(), sig);
  if (!GetParam().error_start) {
    EXPECT_TRUE(verified) << verified.error().message;
  } else {
    ASSERT_FALSE(verified);
    EXPECT_TRUE(verified.error().message.starts_with(*GetParam().error_start))
        << verified.error().message;
  }
}

// Flips the lowest bit of the last byte, so 'a' (0x61) becomes '`' (0x60). The string must not be
// empty.
std::string flip_last(std::string s) {
  s.back() = static_cast<char>(s.back() ^ 1);
  return s;
}

// Signatures made with and without prehashing both verify. A different key id is caught before the
// cryptographic check, while a matching id with the wrong key fails that check. Signing the data
// with four extra bytes shows the signature covers exactly the downloaded bytes and nothing more.
INSTANTIATE_TEST_SUITE_P(
    Table, Signatures,
    testing::Values(
        SignatureCase{"prehashed", [](auto& k, auto&, auto& d) { return k.signature_setting(d); },
                      std::nullopt},
        SignatureCase{
            "legacy",
            [](auto& k, auto&, auto& d) { return k.signature_setting(d, {.prehashed = false}); },
            std::nullopt},
        SignatureCase{"other key", [](auto&, auto& o, auto& d) { return o.signature_setting(d); },
                      "signature verification failed: the package was signed with another key"},
        SignatureCase{"other key with our id",
                      [](auto& k, auto& o, auto& d) {
                        // The copy keeps the other key's secret and only takes our id, so the id
                        // check passes and the signature itself must fail.
                        auto forged = o;
                        forged.key_id = k.key_id;
                        return forged.signature_setting(d);
                      },
                      "signature verification failed: the package does not match its signature"},
        SignatureCase{"flipped byte",
                      [](auto& k, auto&, auto& d) { return k.signature_setting(flip_last(d)); },
                      "signature verification failed: the package does not match its signature"},
        SignatureCase{"truncated package",
                      [](auto& k, auto&, auto& d) { return k.signature_setting(d + "more"); },
                      "signature verification failed: the package does not match its signature"},
        SignatureCase{"tampered trusted comment",
                      [](auto& k, auto&, auto& d) {
                        // The shown trusted comment differs from the one the signature covers, so
                        // the failure is the comment check rather than a data mismatch.
                        return k.signature_setting(d, {.shown_comment = "timestamp:1"});
                      },
                      "signature verification failed: the trusted comment was altered"},
        SignatureCase{"not base64", [](auto&, auto&, auto&) { return std::string("not*base64"); },
                      "failed to decode the signature: invalid Base64"},
        SignatureCase{"not utf-8", [](auto&, auto&, auto&) { return test::base64("\xff\xfe\xfd"); },
                      "failed to decode the signature `//79` as UTF-8 text: is it valid Base64?"},
        SignatureCase{"not a signature file",
                      [](auto&, auto&, auto&) { return test::base64("hello\n"); },
                      "invalid signature:"},
        SignatureCase{"empty", [](auto&, auto&, auto&) { return std::string(); },
                      "invalid signature:"}),
    [](const auto& info) { return case_name(info.param.why); });

// The public key setting is checked before any signature work. Text that is not a key, or not
// UTF-8 once decoded, fails with its own message.
TEST(SignatureKey, AKeyThatIsNotAMinisignKeyIsRefused) {
  const auto key = test::SigningKey::generate();
  const std::string data = "x";
  const auto sig = key.signature_setting(data);
  // An empty setting has neither a comment line nor a key line.
  EXPECT_EQ(verify_package_signature(data, "", sig).error().message,
            "invalid public key: a minisign public key has a comment line and a key line");
  // The single byte 0xC3 is an incomplete UTF-8 sequence. The message quotes the setting as given.
  EXPECT_TRUE(
      verify_package_signature(data, test::base64("\xc3"), sig)
          .error()
          .message.starts_with("failed to decode the update public key `ww==` as UTF-8 text"));
  // The shipped key decodes as a key; no secret for it exists here, so nothing verifies.
  const char* shipped =
      "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQjFFOTc1MDE1M0FGQ0QyRQpSV1F1emE5VEFYWHBz"
      "ZWtDTkk1OHFSSCs1MXMrYmYyVHM1ZDdCUFZUUnZBNkozelNMYXZQeW1hLwo=";
  // The key-mismatch message shows that the shipped setting parsed as a key. Otherwise the message
  // would be a decoding or key error.
  EXPECT_EQ(verify_package_signature(data, shipped, sig).error().message,
            "signature verification failed: the package was signed with another key");
}

// The signature files of the minisign tool itself, when it is installed.
TEST(SignatureKey, FilesMadeByTheMinisignToolVerify) {
  // The test depends on the tool being at this exact path and executable, and is skipped
  // otherwise.
  if (::access("/usr/bin/minisign", X_OK) != 0)
    GTEST_SKIP() << "the minisign tool is not installed";
  test::TempFolder dir;
  const auto d = dir.path().string();
  const std::string data = test::fake_program("signed by the tool");
  test::write_file(dir.path() / "pkg", data, 0644);
  // The directory is single-quoted, so a temporary path with spaces still works as one shell word.
  const std::string tool = "cd '" + d + "' && /usr/bin/minisign ";
  // "-W" makes a key without a password. Input comes from /dev/null so the tool cannot wait at a
  // prompt.
  ASSERT_EQ(std::system((tool + "-G -W -p pub -s sec >/dev/null 2>&1 </dev/null").c_str()), 0);
  ASSERT_EQ(
      std::system((tool + "-S -s sec -m pkg -t 'file:pkg' >/dev/null 2>&1 </dev/null").c_str()), 0);
  // The second signature uses "-l" for the legacy form and "-x" to write it to its own file. This
  // lets both signature forms be checked against one key.
  ASSERT_EQ(
      std::system((tool + "-S -l -s sec -m pkg -x pkg.legacy >/dev/null 2>&1 </dev/null").c_str()),
      0);
  // The files are base64-encoded because the settings take key and signature text in that form.
  const auto pubkey = test::base64(test::read_file(dir.path() / "pub"));
  for (const char* file : {"pkg.minisig", "pkg.legacy"}) {
    const auto sig = test::base64(test::read_file(dir.path() / file));
    EXPECT_TRUE(verify_package_signature(data, pubkey, sig)) << file;
    // One extra byte must break each signature, which proves they are not accepted regardless of
    // content.
    EXPECT_FALSE(verify_package_signature(data + "x", pubkey, sig)) << file;
  }
}

// --- Windows command lines --------------------------------------------------

struct CommandCase {
  const char* why;
  bool msi;
  InstallMode mode;
  std::vector<std::string> start_args;
  // These are passed to the installer itself. start_args are for the relaunched app.
  std::vector<std::string> installer_args;
  // Holds the Windows folder used to locate msiexec. When it is empty, the bare program name is
  // used.
  std::optional<std::string> system_root;
  std::string program;
  std::string parameters;
};

class WindowsCommands : public testing::TestWithParam<CommandCase> {};

// Compares the program and the full parameter string exactly, since both are passed to Windows as
// they stand.
TEST_P(WindowsCommands, JoinedExactly) {
  const auto& p = GetParam();
  // The MSI form takes the system folder and the EXE form does not, because the EXE is run
  // directly.
  const auto cmd =
      p.msi ? msi_package_command(
                  "C:\\Temp\\Quorvell-0.2.0-updater-ab12cd\\Quorvell-0.2.0-installer.msi", p.mode,
                  p.start_args, p.installer_args, p.system_root)
            : installer_program_command("C:\\T\\Quorvell-0.2.0-installer.exe", p.mode, p.start_args,
                                        p.installer_args);
  EXPECT_EQ(cmd.program, p.program);
  EXPECT_EQ(cmd.parameters(), p.parameters);
}

// The MSI path is always quoted, even without spaces.
const char* kMsiPath = "\"C:\\Temp\\Quorvell-0.2.0-updater-ab12cd\\Quorvell-0.2.0-installer.msi\"";

// Passive adds "/P /R", Quiet adds "/S /R" and BasicUi adds neither. Start args follow "/ARGS",
// then installer args. Arguments with spaces or quotes are quoted, inner quotes get a backslash,
// and backslashes before a quote or the closing quote are doubled. An empty argument becomes "".
// For MSI, the quoted start args go inside LAUNCHAPPARGS with each quote doubled, so "a b" becomes
// ""a b"".
INSTANTIATE_TEST_SUITE_P(
    Table, WindowsCommands,
    testing::Values(CommandCase{"exe passive",
                                false,
                                InstallMode::Passive,
                                {},
                                {},
                                std::nullopt,
                                "C:\\T\\Quorvell-0.2.0-installer.exe",
                                "/P /R /UPDATE /ARGS"},
                    CommandCase{"exe quiet",
                                false,
                                InstallMode::Quiet,
                                {"quorvell://auth?email=a"},
                                {},
                                std::nullopt,
                                "C:\\T\\Quorvell-0.2.0-installer.exe",
                                "/S /R /UPDATE /ARGS quorvell://auth?email=a"},
                    CommandCase{"exe basicUi with installer args",
                                false,
                                InstallMode::BasicUi,
                                {"a b"},
                                {"/D=C:\\Program Files\\Q"},
                                std::nullopt,
                                "C:\\T\\Quorvell-0.2.0-installer.exe",
                                "/UPDATE /ARGS \"a b\" \"/D=C:\\Program Files\\Q\""},
                    CommandCase{"exe hostile start argument",
                                false,
                                InstallMode::Passive,
                                {"x\" /S \"y", "end\\", ""},
                                {},
                                std::nullopt,
                                "C:\\T\\Quorvell-0.2.0-installer.exe",
                                "/P /R /UPDATE /ARGS \"x\\\" /S \\\"y\" end\\ \"\""},
                    CommandCase{"exe quote after backslashes",
                                false,
                                InstallMode::Passive,
                                {"a\\\"b c\\"},
                                {},
                                std::nullopt,
                                "C:\\T\\Quorvell-0.2.0-installer.exe",
                                "/P /R /UPDATE /ARGS \"a\\\\\\\"b c\\\\\""},
                    CommandCase{
                        "msi passive with SYSTEMROOT",
                        true,
                        InstallMode::Passive,
                        {},
                        {},
                        "C:\\Windows",
                        "C:\\Windows\\System32\\msiexec.exe",
                        std::string("/i ") + kMsiPath +
                            " /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\""},
                    CommandCase{"msi quiet without SYSTEMROOT",
                                true,
                                InstallMode::Quiet,
                                {"quorvell://auth"},
                                {"/norestart"},
                                std::nullopt,
                                "msiexec.exe",
                                std::string("/i ") + kMsiPath +
                                    " /quiet /promptrestart /norestart AUTOLAUNCHAPP=True "
                                    "LAUNCHAPPARGS=\"quorvell://auth\""},
                    CommandCase{"msi basicUi hostile start arguments",
                                true,
                                InstallMode::BasicUi,
                                {"a b", "q\"x"},
                                {},
                                "D:\\Win",
                                "D:\\Win\\System32\\msiexec.exe",
                                std::string("/i ") + kMsiPath +
                                    " /qb+ /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"\"a "
                                    "b\"\" \"\"q\\\"\"x\"\"\""}),
    [](const auto& info) { return case_name(info.param.why); });

// The folder prefix ends in a hyphen so a suffix can follow, as in the "-updater-ab12cd" path
// above. The file extension follows the package format.
TEST(InstallerNames, FolderAndFileByProductAndVersion) {
  EXPECT_EQ(installer_folder_prefix("Quorvell", "0.2.0"), "Quorvell-0.2.0-updater-");
  EXPECT_EQ(installer_file_name("Quorvell", "0.2.0", PackageFormat::WindowsExe),
            "Quorvell-0.2.0-installer.exe");
  EXPECT_EQ(installer_file_name("Quorvell", "0.2.0", PackageFormat::WindowsMsi),
            "Quorvell-0.2.0-installer.msi");
}

} // namespace
} // namespace quorvell
