// plexaro-console-sim: a stand-in for the console's Telnet command line on 127.0.0.1, for the
// tests and the demo. Prints one line "console-sim listening on 127.0.0.1:PORT" once it
// accepts connections, then serves until SIGTERM or SIGINT (or stdin closing, when asked).
#include <asio.hpp>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "library.h"
#include "options.h"
#include "platform/platform.h"
#include "session.h"
#include "sim_state.h"

namespace {

using plexaro::console_sim::SimState;

void accept_next(asio::ip::tcp::acceptor& acceptor, SimState& state) {
  acceptor.async_accept(
      [&acceptor, &state](const asio::error_code& ec, asio::ip::tcp::socket socket) {
        if (ec == asio::error::operation_aborted) return;
        if (!ec) {
          std::thread([socket = std::move(socket), &state]() mutable {
            plexaro::console_sim::serve_connection(std::move(socket), state);
          }).detach();
        }
        accept_next(acceptor, state);
      });
}

int run(const std::vector<std::string>& args) {
  plexaro::console_sim::Options options;
  try {
    options = plexaro::console_sim::parse_options(args);
  } catch (const std::exception& e) {
    std::cerr << "plexaro-console-sim: " << e.what() << '\n' << plexaro::console_sim::usage_text();
    return 2;
  }
  if (options.help) {
    std::cout << plexaro::console_sim::usage_text();
    return 0;
  }
  // Connection threads are detached and use the state until the process ends, so it is never
  // destroyed: the process leaves through _Exit below.
  auto state =
      std::make_unique<SimState>(options, plexaro::console_sim::load_library(options.library));

  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io);
  const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), options.port);
  acceptor.open(endpoint.protocol());
  acceptor.set_option(asio::socket_base::reuse_address(true));
  acceptor.bind(endpoint);
  acceptor.listen();
  accept_next(acceptor, *state);

  asio::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&io](const asio::error_code&, int) { io.stop(); });
  if (options.stop_on_stdin_eof) {
    std::thread([&io] {
      char buffer[256];
      while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
      }
      io.stop();
    }).detach();
  }

  std::cout << "console-sim listening on 127.0.0.1:" << acceptor.local_endpoint().port()
            << std::endl;
  io.run();
  std::cout.flush();
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  plexaro::platform::write_console_streams_as_unicode();
  try {
    return run(plexaro::platform::utf8_arguments(argc, argv));
  } catch (const std::exception& e) {
    std::cerr << "plexaro-console-sim: " << e.what() << '\n';
    return 1;
  }
}
