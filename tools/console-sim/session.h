// One Telnet connection to the simulated console, served on a thread of its own with blocking
// socket calls: read a line, log it, carry it out, answer (with the faults applied), repeat
// until the client closes or a fault ends the connection.
#pragma once

#include <asio.hpp>

#include <string>

#include "sim_state.h"

namespace plexaro::console_sim {

// Blocks until the connection ends; counts it opened and closed in `state`.
void serve_connection(asio::ip::tcp::socket socket, SimState& state);

// The line as the log shows it: the password of a Login line reads ***.
std::string masked_for_log(const std::string& line);

}  // namespace plexaro::console_sim
