// Starting and stopping the simulator's process: the part of the fixture that differs between
// POSIX (fork, exec, pipes, signals) and Windows (CreateProcessW, pipes, TerminateProcess).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace plexaro::test_support::detail {

struct SimProcess {
  std::intptr_t process = -1;  // the pid on POSIX, the process handle on Windows
  std::intptr_t input = -1;    // our end of its standard input
};

// Starts args[0] with the other arguments (all UTF-8), its standard input and output on pipes,
// and reads its standard output until the first line feed or `timeout`. The simulator stops
// when its standard input closes, so it cannot outlive a test process that crashed.
SimProcess start_sim_process(const std::vector<std::string>& args,
                             std::chrono::milliseconds timeout, std::string& first_output);

// Closes its standard input, asks it to end, and forces it after 5 s. Idempotent.
void stop_sim_process(SimProcess& process);

}  // namespace plexaro::test_support::detail
