/*
 * Reads this process's arguments and executable path from /proc, and starts a program either as a
 * new process with posix_spawn or in place of this one with execv.
 */
#include "platform/process.hpp"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

extern char** environ;

namespace quorvell {

// /proc/self/cmdline holds NUL-terminated arguments: "prog\0-v\0" splits into "prog" and "-v", and
// the first is then dropped.
std::vector<std::string> process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t end = all.find('\0', start);
    args.push_back(all.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!args.empty()) args.erase(args.begin()); // the program path
  return args;
}

std::string executable_path() {
  std::string buf(4096, '\0');
  // readlink adds no terminator, so the string is cut to the returned length; a failure gives an
  // empty path.
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0) return {};
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}

Result<void> start_program(const std::string& path, const std::vector<std::string>& argv) {
  // Copies the arguments because spawn takes non-const char* pointers, and ends the pointer list
  // with null. The child's pid is not kept or waited for.
  std::vector<std::string> args = argv;
  std::vector<char*> pointers;
  for (auto& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  pid_t pid = 0;
  if (const int rc = posix_spawn(&pid, path.c_str(), nullptr, nullptr, pointers.data(), environ);
      rc != 0) {
    return fail(std::strerror(rc), rc);
  }
  return {};
}

Result<void> check_executable(const std::string& path) {
  if (path.empty()) return fail("the program's own path is unknown");
  // access tests execute permission with the real user and group ids.
  if (::access(path.c_str(), X_OK) != 0) {
    const int code = errno;
    return fail(path + " cannot be started (" + std::strerror(code) + ")", code);
  }
  return {};
}

Result<void> replace_process(const std::string& path, const std::vector<std::string>& argv) {
  std::vector<std::string> args = argv;
  std::vector<char*> pointers;
  for (auto& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  ::execv(path.c_str(), pointers.data());
  // execv returns only when it fails, so reaching this line means failure.
  const int code = errno;
  return fail(std::strerror(code), code);
}

} // namespace quorvell
