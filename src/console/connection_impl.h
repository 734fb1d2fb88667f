// Internal: what a ConsoleConnection holds. Only the console sources include this, so that the
// face header stays free of Asio.
#pragma once

#include <asio.hpp>

#include "console/console.h"
#include "console/login_echo.h"
#include "console/reply_framing.h"

namespace plexaro::console {

struct ConsoleConnection::Impl {
  asio::io_context io;
  asio::ip::tcp::socket socket{io};
  double time_scale = 1.0;
  double timeout = pacing::kConnectTimeout;  // seconds before scaling
  bool open = false;
  // The console closed its side. Remembered because the reactor reports the end of the stream
  // once only: a second read would otherwise sit out its whole wait.
  bool ended = false;
  // Follows the stream across reads: the login echo may come late and in pieces.
  detail::LoginEchoMask echo_mask;
  // Negotiation bytes may be cut across reads too.
  detail::TelnetFilter telnet;
  // The greeting or the login reply showed a prompt: this console ends every reply with one.
  bool prints_prompt = false;
};

}  // namespace plexaro::console
