/*
 * Runs the import as one fixed sequence on a single login and returns the patch list asked for
 * afterwards.
 */
#include <string>

#include "console/console.h"

namespace plexaro::console {

std::string import_patch_file(const std::string& host, std::int64_t port,
                              const std::string& username, const std::string& password,
                              const LogLine& log, double time_scale) {
  // An error thrown by a later step skips the close at the end; the connection's destructor then
  // closes the socket.
  ConsoleConnection conn = ma2_connect_and_login(host, port, username, password, time_scale);
  for (const char* command : {"CD EditSetup", "SelectDrive 1", kImportCommand}) {
    log(std::string("送信: ") + command);
    log(step(conn, command, pacing::kImportStep));
  }
  step(conn, "CD Root", pacing::kImportRoot);
  std::string listing = step(conn, "List Fixture", pacing::kImportList, Reply::whole);
  conn.close();
  return listing;
}

}  // namespace plexaro::console
