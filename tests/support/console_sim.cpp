// POSIX process handling for the simulator fixture; the tests run on Linux.
#include "support/console_sim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace plexaro::test_support {

namespace {

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The simulator replaces its state files whole, so a read sees either the old or the new file.
nlohmann::json read_json(const std::filesystem::path& file) {
  const std::string text = read_file(file);
  if (text.empty()) return {};
  return nlohmann::json::parse(text, nullptr, false);
}

std::string number_text(double value) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, ec == std::errc() ? end : buffer);
}

std::filesystem::path make_temp_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "plexaro-sim-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error(std::string("ConsoleSim: cannot make a temporary folder: ") +
                             std::strerror(errno));
  }
  return pattern;
}

bool wait_for_exit(int pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const int r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

std::filesystem::path console_sim_executable() { return PLEXARO_CONSOLE_SIM_PATH; }

std::filesystem::path sample_library() {
  return std::filesystem::path(PLEXARO_SOURCE_DIR) / "tools" / "console-sim" / "libraries" /
         "sample.txt";
}

ConsoleSim::ConsoleSim(Options options) : options_(std::move(options)) {
  drive_ = make_temp_folder() / "drive";
  std::vector<std::string> args = {
      console_sim_executable().string(),
      "--port",
      "0",
      "--library",
      options_.library.empty() ? sample_library().string() : options_.library,
      "--drive",
      drive_.string(),
      "--log",
      (drive_ / "sim-state" / "received.log").string(),
      "--time-scale",
      number_text(options_.time_scale),
      "--user",
      options_.user,
      "--password",
      options_.password,
      "--stop-on-stdin-eof"};
  for (const auto& [number, name] : options_.initial_groups) {
    args.push_back("--group");
    args.push_back(std::to_string(number) + ":" + name);
  }
  for (const auto& fault : options_.faults) {
    args.push_back("--fault");
    args.push_back(fault);
  }
  args.insert(args.end(), options_.extra_args.begin(), options_.extra_args.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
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
    dup2(out_pipe[1], STDOUT_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  pid_ = pid;
  close(in_pipe[0]);
  close(out_pipe[1]);
  // The simulator stops when this end closes, so it cannot outlive a crashed test process.
  stdin_fd_ = in_pipe[1];
  const int out_fd = out_pipe[0];

  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{out_fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[256];
    const ssize_t n = read(out_fd, buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  close(out_fd);
  const std::string prefix = "console-sim listening on 127.0.0.1:";
  unsigned port = 0;
  const auto at = line.find(prefix);
  if (at != std::string::npos) {
    const char* first = line.data() + at + prefix.size();
    std::from_chars(first, line.data() + line.size(), port);
  }
  if (port == 0 || port > 65535) {
    stop();
    std::error_code ec;
    std::filesystem::remove_all(drive_.parent_path(), ec);
    throw std::runtime_error("ConsoleSim: the simulator did not start (it printed '" + line + "')");
  }
  port_ = static_cast<std::uint16_t>(port);
}

ConsoleSim::~ConsoleSim() {
  stop();
  std::error_code ec;
  std::filesystem::remove_all(drive_.parent_path(), ec);
}

void ConsoleSim::stop() {
  if (pid_ <= 0) return;
  close(stdin_fd_);
  stdin_fd_ = -1;
  kill(pid_, SIGTERM);
  if (!wait_for_exit(pid_, std::chrono::seconds(5))) {
    kill(pid_, SIGKILL);
    wait_for_exit(pid_, std::chrono::seconds(5));
  }
  pid_ = -1;
}

std::vector<std::string> ConsoleSim::received_lines() const {
  const std::string text = read_file(drive_ / "sim-state" / "received.log");
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', from)) {
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

int ConsoleSim::connections_opened() const {
  const auto j = read_json(drive_ / "sim-state" / "connections.json");
  return j.is_object() ? j.value("opened", 0) : 0;
}

int ConsoleSim::connections_open_now() const {
  const auto j = read_json(drive_ / "sim-state" / "connections.json");
  return j.is_object() ? j.value("open_now", 0) : 0;
}

bool ConsoleSim::wait_until_no_connections(std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (connections_open_now() != 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::vector<PatchedFixture> ConsoleSim::patched_fixtures() const {
  const auto j = read_json(drive_ / "sim-state" / "patched.json");
  std::vector<PatchedFixture> out;
  if (!j.is_object() || !j.contains("fixtures")) return out;
  for (const auto& f : j["fixtures"]) {
    out.push_back(PatchedFixture{f.value("layer_index", 0), f.value("layer_name", ""),
                                 f.value("index", 0), f.value("fixture_id", std::int64_t{0}),
                                 f.value("name", ""), f.value("type_no", std::int64_t{0}),
                                 f.value("type_name", ""), f.value("address", std::int64_t{0}),
                                 f.value("channels", 0)});
  }
  return out;
}

int ConsoleSim::successful_imports() const {
  const auto j = read_json(drive_ / "sim-state" / "patched.json");
  return j.is_object() ? j.value("imports", 0) : 0;
}

std::vector<StoredGroup> ConsoleSim::groups() const {
  const auto j = read_json(drive_ / "sim-state" / "groups.json");
  std::vector<StoredGroup> out;
  if (!j.is_array()) return out;
  for (const auto& g : j) {
    out.push_back(StoredGroup{g.value("number", 0), g.value("name", ""),
                              g.value("fixtures", std::vector<std::int64_t>{})});
  }
  return out;
}

std::uint16_t unused_port() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(std::string("unused_port: socket: ") + std::strerror(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const std::string why = std::strerror(errno);
    close(fd);
    throw std::runtime_error("unused_port: " + why);
  }
  // Bound but never listening: connects to it are refused, and closing frees it at once.
  close(fd);
  return ntohs(address.sin_port);
}

}  // namespace plexaro::test_support
