// The simulator as a test fixture; starting its process is in sim_process_*.cpp.
#include "support/console_sim.h"

#include <asio.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace plexaro::test_support {

namespace {

// Starts the simulator as a child process and reads back what it has done. The constructor turns
// the options into a command line, waits for the line that tells the port, and throws if no usable
// port comes. Received lines, connections, patched fixtures and groups are then read from files in
// the drive folder's sim-state, afresh on each call, so a result is the state at that moment. A
// missing file gives no lines, a zero or an empty list, not an error.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The simulator replaces its state files whole, so a read sees either the old or the new file.
nlohmann::json read_json(const std::filesystem::path& file) {
  // No text gives a null value and malformed text a discarded one, as exceptions are turned off.
  // Both fail the callers' is_object or is_array tests, which then return their defaults.
  const std::string text = read_file(file);
  if (text.empty()) return {};
  return nlohmann::json::parse(text, nullptr, false);
}

// The bytes are copied one by one because u8string() returns std::u8string from C++20 on, which
// does not convert to std::string.
std::string utf8(const std::filesystem::path& path) {
  const auto u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

// to_chars ignores the locale, so 0.2 becomes "0.2" even where a comma is the decimal sign.
std::string number_text(double value) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, ec == std::errc() ? end : buffer);
}

}  // namespace

std::filesystem::path console_sim_executable() { return PLEXARO_CONSOLE_SIM_PATH; }

std::filesystem::path sample_library() {
  return std::filesystem::path(PLEXARO_SOURCE_DIR) / "tools" / "console-sim" / "libraries" /
         "sample.txt";
}

ConsoleSim::ConsoleSim(Options options) : options_(std::move(options)) {
  // The drive lies in this object's own temporary folder, so simulators running side by side do
  // not share state files.
  drive_ = folder_.path() / "drive";
  std::vector<std::string> args = {
      utf8(console_sim_executable()),
      "--port",
      "0",
      "--library",
      options_.library.empty() ? utf8(sample_library()) : options_.library,
      "--drive",
      utf8(drive_),
      "--log",
      utf8(drive_ / "sim-state" / "received.log"),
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
  // Has to come before the search for "--prompt" below, so that a prompt given in extra_args is
  // found and the environment does not add a second one.
  args.insert(args.end(), options_.extra_args.begin(), options_.extra_args.end());
  // PLEXARO_SIM_PROMPT=none runs every conversation test against a console that prints no
  // prompt, unless the test chose the framing itself.
  if (const char* prompt = std::getenv("PLEXARO_SIM_PROMPT");
      prompt != nullptr && *prompt != '\0' &&
      std::find(args.begin(), args.end(), "--prompt") == args.end()) {
    args.push_back("--prompt");
    args.push_back(prompt);
  }
  std::string line;
  process_ = detail::start_sim_process(args, std::chrono::seconds(10), line);
  const std::string prefix = "console-sim listening on 127.0.0.1:";
  unsigned port = 0;
  const auto at = line.find(prefix);
  if (at != std::string::npos) {
    const char* first = line.data() + at + prefix.size();
    // Reading stops at the first character that is no digit. Without any digit port stays 0 and
    // the start counts as failed.
    std::from_chars(first, line.data() + line.size(), port);
  }
  // The upper bound matters because of the cast below: 70000 would silently become 4464.
  if (port == 0 || port > 65535) {
    // The destructor does not run when a constructor throws, so the process has to be stopped
    // here.
    stop();
    throw std::runtime_error("ConsoleSim: the simulator did not start (it printed '" + line + "')");
  }
  port_ = static_cast<std::uint16_t>(port);
}

ConsoleSim::~ConsoleSim() { stop(); }

void ConsoleSim::stop() { detail::stop_sim_process(process_); }

std::vector<std::string> ConsoleSim::received_lines() const {
  const std::string text = read_file(drive_ / "sim-state" / "received.log");
  std::vector<std::string> lines;
  std::size_t from = 0;
  // A line counts once its line end is written. "SelectDrive 1\nLi" gives one entry, and the
  // unfinished rest appears in a later call.
  for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', from)) {
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

std::optional<std::uint64_t> ConsoleSim::peak_memory_bytes() const {
#ifdef __linux__
  std::ifstream status("/proc/" + std::to_string(process_.process) + "/status");
  for (std::string line; std::getline(status, line);) {
    // stoull skips the leading blanks and stops before the unit, so "VmHWM:  5120 kB" gives 5120 *
    // 1024 = 5242880 bytes.
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;  // in kB
  }
#endif
  return std::nullopt;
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
  // The count is read before the clock, so even a zero timeout looks once. A state file that does
  // not exist yet also counts as no connections.
  while (connections_open_now() != 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::vector<PatchedFixture> ConsoleSim::patched_fixtures() const {
  const auto j = read_json(drive_ / "sim-state" / "patched.json");
  std::vector<PatchedFixture> out;
  // Looking up a missing key in a const json object with [] is undefined, so the key is checked
  // first.
  if (!j.is_object() || !j.contains("fixtures")) return out;
  // The type of each default sets the type that is read: std::int64_t{0} keeps ids and addresses
  // at 64 bits where a plain 0 would read an int.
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
  // Unlike the other state files, this one has a list at its top level.
  if (!j.is_array()) return out;
  for (const auto& g : j) {
    out.push_back(StoredGroup{g.value("number", 0), g.value("name", ""),
                              g.value("fixtures", std::vector<std::int64_t>{})});
  }
  return out;
}

std::uint16_t unused_port() {
  // Bound but never listening: connects to it are refused, and closing frees it at once.
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io);
  acceptor.open(asio::ip::tcp::v4());
  // Port 0 lets the system pick a free one. The number is read back before the acceptor closes on
  // return.
  acceptor.bind({asio::ip::address_v4::loopback(), 0});
  return acceptor.local_endpoint().port();
}

}  // namespace plexaro::test_support
