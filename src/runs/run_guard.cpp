#include "runs/run_guard.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "console/console.h"
#include "runs/runs.h"
#include "text/text.h"

namespace plexaro::runs {

PortField port_field(std::string text) {
  PortField port{std::move(text), std::nullopt};
  port.number = text::parse_whole_number(port.text);
  return port;
}

std::int64_t read_port(const PortField& port) {
  if (port.number) return *port.number;
  throw std::runtime_error("ポート番号が整数ではありません: " + text::quote_text(port.text));
}

namespace detail {

std::string error_line(const std::exception& e) { return std::string("エラー: ") + e.what(); }

std::optional<std::string> caught_failure(RunHost& host, const FailureStatus& status,
                                          const std::function<void()>& body) {
  try {
    body();
    return std::nullopt;
  } catch (const console::ConversationStopped&) {
    // Told to stop because the program is closing: nobody is left to read a line about it.
    return status.other;
  } catch (const console::MA2ConnectionError& e) {
    host.print(std::string("\n⚠ ") + e.what());
    return status.connection;
  } catch (const console::ListingUnreadableError& e) {
    // The console answered: no connection failure, but nothing that rests on the listing is done.
    host.print(std::string("\n⚠ ") + e.what());
    return status.other;
  } catch (const std::exception& e) {
    host.print(error_line(e));
    return status.other;
  } catch (...) {
    // Not a standard exception, so there is no description to show; the busy state must still
    // be given back, or the buttons would stay disabled for good.
    host.print("エラー: 不明なエラー");
    return status.other;
  }
}

void run_guarded(RunHost& host, const FailureStatus& status, const std::function<void()>& body) {
  // The host's stop reaches every step of the run's conversations, whoever started the run.
  const console::StopScope stop([&host] { return host.stop_requested(); });
  if (const auto failed = caught_failure(host, status, body)) host.set_busy(false, *failed);
}

}  // namespace detail
}  // namespace plexaro::runs
