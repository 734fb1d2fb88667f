#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/windows_api.h"
#include "support/sim_process.h"

namespace plexaro::test_support::detail {

namespace {

using platform::wide_from_utf8;

// One argument as the C runtime's command-line parser reads it back.
void append_quoted(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"')
      line.append(backslashes * 2 + 1, L'\\');
    else
      line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string("ConsoleSim: ") + what + ": error " +
                           std::to_string(GetLastError()));
}

}  // namespace

SimProcess start_sim_process(const std::vector<std::string>& args,
                             std::chrono::milliseconds timeout, std::string& first_output) {
  std::wstring command_line;
  for (const auto& a : args) append_quoted(command_line, wide_from_utf8(a));

  HANDLE in_read = nullptr, in_write = nullptr, out_read = nullptr, out_write = nullptr;
  PROCESS_INFORMATION info{};
  {
    // Inheritable pipe ends live only while this child is made, so that no simulator started
    // beside it in another thread inherits them (its standard input would then never close).
    static std::mutex creating;
    std::lock_guard<std::mutex> lock(creating);
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!CreatePipe(&in_read, &in_write, &inherit, 0)) fail("CreatePipe");
    if (!CreatePipe(&out_read, &out_write, &inherit, 0)) fail("CreatePipe");
    SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_read;
    startup.hStdOutput = out_write;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    const std::wstring application = wide_from_utf8(args.at(0));
    const BOOL made = CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr,
                                     TRUE, 0, nullptr, nullptr, &startup, &info);
    CloseHandle(in_read);
    CloseHandle(out_write);
    if (!made) {
      CloseHandle(in_write);
      CloseHandle(out_read);
      fail("CreateProcessW");
    }
  }
  CloseHandle(info.hThread);
  SimProcess process{reinterpret_cast<std::intptr_t>(info.hProcess),
                     reinterpret_cast<std::intptr_t>(in_write)};

  // Anonymous pipes cannot be waited on with a timeout; peeking is enough for one line.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (first_output.find('\n') == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    DWORD available = 0;
    if (!PeekNamedPipe(out_read, nullptr, 0, nullptr, &available, nullptr)) break;
    if (available == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    char buffer[256];
    DWORD n = 0;
    if (!ReadFile(out_read, buffer, std::min<DWORD>(available, sizeof buffer), &n, nullptr) ||
        n == 0) {
      break;
    }
    first_output.append(buffer, n);
  }
  CloseHandle(out_read);
  return process;
}

void stop_sim_process(SimProcess& process) {
  if (process.process == -1) return;
  const auto handle = reinterpret_cast<HANDLE>(process.process);
  // The simulator ends by itself when its standard input closes; there is no SIGTERM here.
  CloseHandle(reinterpret_cast<HANDLE>(process.input));
  if (WaitForSingleObject(handle, 5000) != WAIT_OBJECT_0) {
    TerminateProcess(handle, 1);
    WaitForSingleObject(handle, 5000);
  }
  CloseHandle(handle);
  process = SimProcess{};
}

}  // namespace plexaro::test_support::detail
