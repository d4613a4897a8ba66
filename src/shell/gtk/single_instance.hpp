#pragma once
// One running program per data folder. A start registers the program on the
// session bus under a name made from its data folder: the first start keeps
// the name and runs; a later one hands its command line to the first and
// ends, without a window. The folder's lock (platform/instance_lock.hpp)
// backs the name, so two programs never write one storage, bus or no bus.

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/instance_lock.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace quorvell {

// What a closing program answers to a command line handed to it: the later
// start then registers again, and runs by itself once the name is free.
inline constexpr int kInstanceClosingStatus = 75;

// How long a start waits for the folder's lock. A holder that gave up the
// name is ending; without a bus nothing tells a running holder from one that
// ends, so the wait is short.
inline constexpr std::chrono::milliseconds kLockWaitAfterName{10'000};
inline constexpr std::chrono::milliseconds kLockWaitWithoutBus{2'000};

namespace detail {

class SingleInstance {
public:
  // A later start's command line, its program path left out; answers the
  // exit status of that start.
  using CommandLineHandler = std::function<int(std::vector<std::string> arguments)>;

  struct Claim {
    std::string identifier;          // the program's, from the configuration
    std::string data_folder;         // where the page's storage lives
    std::vector<std::string> argv;   // this start's command line, its program path first
    CommandLineHandler command_line; // the running program's side
  };

  // Claims the data folder for this process and answers the claim it keeps.
  // When another program runs on the folder and takes the command line, this
  // process ends with that program's answer; when another holds the folder
  // but cannot be reached, or the folder cannot be locked, it writes one
  // line saying so to standard error and ends with 101. It never returns
  // without the folder's lock.
  static std::unique_ptr<SingleInstance> claim(Claim claim);

  // The program is ending: it takes no more command lines and gives up its
  // name, so that a start from now on runs by itself (once the process, and
  // the lock with it, is gone).
  void ending();

  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  ~SingleInstance();

private:
  SingleInstance() = default;
  int take_command_line(GApplicationCommandLine* command_line);

  std::string id_;
  GObjectPtr<GtkApplication> app_; // null without a session bus
  SignalConnection command_line_signal_;
  CommandLineHandler command_line_;
  InstanceLock lock_;
  bool ending_ = false;
};

} // namespace detail

} // namespace quorvell
