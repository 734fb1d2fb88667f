/*
 * Runs the simulator as a child process with its standard input and output on pipes. Starting
 * forks, executes the program and collects output up to the first line feed; the returned pid and
 * input descriptor are what stopping needs later. Stopping closes that input, sends SIGTERM, and
 * turns to SIGKILL if polling does not see the exit in time.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "support/sim_process.h"

namespace plexaro::test_support::detail {

namespace {

bool wait_for_exit(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    // waitpid gives 0 while the child runs and its pid once it is reaped. ECHILD means there is no
    // such child left to wait for, which also counts as ended.
    if (r == pid || (r < 0 && errno == ECHILD)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

SimProcess start_sim_process(const std::vector<std::string>& args,
                             std::chrono::milliseconds timeout, std::string& first_output) {
  // execv wants writable, null-terminated pointers, and these copies own the characters. They are
  // built before the fork because allocating memory in the child is not async-signal-safe.
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  int in_pipe[2];
  int out_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("ConsoleSim: pipe: ") + std::strerror(errno));
  }
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("ConsoleSim: fork: ") + std::strerror(errno));
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    dup2(in_pipe[0], STDIN_FILENO);
    // The descriptors made by dup2 do not carry O_CLOEXEC, so they survive execv while the
    // original pipe ends close.
    dup2(out_pipe[1], STDOUT_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in_pipe[0]);
  // If the parent kept this write end, read would never report the end of output when the child
  // dies early.
  close(out_pipe[1]);
  SimProcess process{pid, in_pipe[1]};
  const int out_fd = out_pipe[0];

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (first_output.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{out_fd, POLLIN, 0};
    // A timeout, an error or the end of output ends the loop without throwing; the caller judges
    // what first_output holds.
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[256];
    const ssize_t n = read(out_fd, buffer, sizeof buffer);
    if (n <= 0) break;
    first_output.append(buffer, static_cast<std::size_t>(n));
  }
  close(out_fd);
  return process;
}

void stop_sim_process(SimProcess& process) {
  // Makes a second call harmless, and keeps kill from getting 0 or -1, which would signal whole
  // groups of processes.
  if (process.process <= 0) return;
  const auto pid = static_cast<pid_t>(process.process);
  close(static_cast<int>(process.input));
  kill(pid, SIGTERM);
  if (!wait_for_exit(pid, std::chrono::seconds(5))) {
    kill(pid, SIGKILL);
    wait_for_exit(pid, std::chrono::seconds(5));
  }
  process = SimProcess{};
}

}  // namespace plexaro::test_support::detail
