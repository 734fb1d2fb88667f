// What each console conversation costs beyond its fixed pauses and waits, at full time scale,
// against a loopback console that answers at once with a large listing. The reported time of
// every benchmark is that overhead alone (manual time); it must stay under 50 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <asio.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "console/console.h"

namespace {

namespace console = plexaro::console;
namespace pacing = plexaro::console::pacing;

// Pauses that every conversation spends on greeting and login. They are taken from the pacing
// constants, so a change there moves the baseline along with the client.
constexpr double kLoginFixed = pacing::kGreetingWait + pacing::kLogin.total();
constexpr double kLimitSeconds = 0.050;

// Text longer than the width is kept whole, never cut, and would push the later columns to the
// right.
std::string padded(std::string text, std::size_t width) {
  text.resize(std::max(width, text.size()), ' ');
  return text;
}

// The comparison comes first because the subtraction is unsigned and would wrap to a huge count
// for text wider than the column.
std::string right_aligned(const std::string& text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// The console's own table: a title line, every value at its title's column, blank cells (the
// short manufacturer name of every other type), the trailing columns and the info count.
std::string fixture_listing(int count) {
  const std::size_t number = std::to_string(count).size();
  // Width of "FixtureType", a space, the widest number and a space. For 2,000 types that is 11 + 1
  // + 4 + 1 = 17, so the "No." title stands exactly above the numbers.
  const std::size_t lead = 11 + 1 + number + 1;
  std::string out = "\x1b[0mList FixtureType\r\n\x1b[32m" + std::string(lead, ' ') +
                    "No.   LongName            ShortName  Manufacturer    ShortManu  DMXFootprint  "
                    "Instances  Mode        Used  XYZ  Model        RDMFixtureType  \x1b[0m\r\n";
  for (int n = 1; n <= count; ++n) {
    const auto no = std::to_string(n);
    // The padding widths repeat the spacing of the titles above (6, 20, 11, 16 and so on), so a
    // title and its width have to change together.
    out += "FixtureType " + right_aligned(no, number) + " " + padded(no, 6) +
           padded("Moving Spot " + no, 20) + padded("MSpot", 11) + padded("Maker Lighting", 16) +
           padded(n % 2 ? "MKL" : "", 11) + padded("16", 14) + padded("1", 11) +
           padded("Mode " + no, 12) + padded("0", 6) + padded("", 5) + padded("[automatic]", 13) +
           padded("", 16) + "(7)\r\n";
  }
  return out + "\r\n\x1b[1;36m[Channel]>\x1b[K";
}

// Groups get even numbers only, 2 to 2,000 for a count of 1,000, so the numbers have gaps and
// differ from the row positions. The number column is therefore sized from count * 2.
std::string group_listing(int count) {
  const std::size_t number = std::to_string(count * 2).size();
  std::string out =
      "\x1b[32m" + std::string(5 + 1 + number + 1, ' ') + "No.   Name        Info  \x1b[0m\r\n";
  for (int n = 1; n <= count; ++n) {
    const auto no = std::to_string(n * 2);
    out += "Group " + right_aligned(no, number) + " " + padded(no, 6) + "Group " +
           std::to_string(n) + "\r\n";
  }
  return out;
}

// Keys have to equal the command line exactly, without its line ending. The table is built once,
// on the first lookup, and every server instance shares it.
const std::map<std::string, std::string>& replies() {
  static const std::map<std::string, std::string> table = {
      {"List FixtureType", fixture_listing(2000)},
      {"List Group", group_listing(1000)},
      {"CD EditSetup", "[EditSetup]>"},
      {"SelectDrive", "1  name='Internal' path='C:/ProgramData/MA Lighting/shows'\r\n"},
      {"CD Root", "[Channel]>"},
  };
  return table;
}

// Accepts one connection, greets, and answers every command line at once until the client
// closes.
class AnsweringConsole {
 public:
  // Port 0 lets the system choose a free port. The acceptor is already listening before the thread
  // starts, so a client may connect before accept is reached.
  AnsweringConsole() : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
    thread_ = std::thread([this] {
      asio::ip::tcp::socket socket(io_);
      std::error_code ec;
      acceptor_.accept(socket, ec);
      if (ec) return;
      // Without this, Nagle's algorithm could hold back small replies for tens of milliseconds, a
      // large part of the 50 ms limit.
      socket.set_option(asio::ip::tcp::no_delay(true), ec);
      asio::write(socket, asio::buffer(std::string("Welcome\r\n")), ec);
      // TCP doesn't keep line boundaries: "List Gr" may arrive first and "oup" with its line
      // ending later, so unfinished text waits here for the next read.
      std::string pending;
      std::array<char, 4096> buffer{};
      for (;;) {
        const std::size_t n = socket.read_some(asio::buffer(buffer), ec);
        if (ec) return;
        pending.append(buffer.data(), n);
        // One read may also bring several commands, which are answered in order. A line that isn't
        // in the table gets no reply.
        for (auto end = pending.find("\r\n"); end != std::string::npos;
             end = pending.find("\r\n")) {
          const auto found = replies().find(pending.substr(0, end));
          pending.erase(0, end + 2);
          if (found != replies().end()) asio::write(socket, asio::buffer(found->second), ec);
        }
      }
    });
  }
  // The thread ends once the client closes its connection. A conversation has to connect, or
  // accept would keep this join waiting.
  ~AnsweringConsole() { thread_.join(); }
  AnsweringConsole(const AnsweringConsole&) = delete;
  AnsweringConsole& operator=(const AnsweringConsole&) = delete;

  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  // Declared before the acceptor, which is built on it and has to be destroyed first.
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::thread thread_;
};

// Each iteration gets a fresh server, created before the clock starts and joined after the time is
// recorded, so neither step counts.
void run_conversation(benchmark::State& state, double fixed_seconds,
                      const std::function<std::size_t(std::uint16_t)>& conversation) {
  double worst = 0.0;
  std::size_t results = 0;
  for (auto _ : state) {
    AnsweringConsole server;
    const auto start = std::chrono::steady_clock::now();
    results = conversation(server.port());
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // If the fixed waits add up to 1.20 s and the conversation took 1.23 s, 30 ms is reported.
    const double overhead = took - fixed_seconds;
    worst = std::max(worst, overhead);
    state.SetIterationTime(overhead);
  }
  state.counters["worst_ms"] = worst * 1000.0;
  // Size of the last result, a check that the reply was really parsed: the fixture listing holds
  // 2,000 rows and the group listing 1,000.
  state.counters["results"] = static_cast<double>(results);
  // Judged on the slowest iteration, so one slow run can't hide behind a good average.
  if (worst >= kLimitSeconds) state.SkipWithError("overhead reached 50 ms");
}

void BM_FixtureTypeListing(benchmark::State& state) {
  run_conversation(state, kLoginFixed + pacing::kList.total(), [](std::uint16_t port) {
    return console::fetch_ma_fixturetypes("127.0.0.1", port, "u", "p").size();
  });
}

void BM_GroupListing(benchmark::State& state) {
  run_conversation(state, kLoginFixed + pacing::kList.total(), [](std::uint16_t port) {
    return console::fetch_used_group_numbers("127.0.0.1", port, "u", "p").size();
  });
}

void BM_ImportFolderDetection(benchmark::State& state) {
  // Detection goes through three paced steps, so all three totals belong to the fixed part.
  run_conversation(state,
                   kLoginFixed + pacing::kDetectEditSetup.total() +
                       pacing::kDetectSelectDrive.total() + pacing::kDetectRoot.total(),
                   [](std::uint16_t port) {
                     return console::fetch_importexport_dir("127.0.0.1", port, "u", "p").size();
                   });
}

// The count is fixed because the library otherwise repeats until the reported time adds up to its
// minimum. Only the small overhead is reported, so that would mean many runs through the full real
// pauses.
BENCHMARK(BM_FixtureTypeListing)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupListing)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportFolderDetection)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
