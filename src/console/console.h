// The console link: one logged-in connection per conversation, and every conversation the
// program holds with the console: the listings, the import-folder detection, the import and
// the storing of groups. The runs pass their logging in; no other code talks to the console.
//
// Thread rules: a ConsoleConnection belongs to the one thread that opened it (a run's background
// thread) and is never shared. The parsers and the path helpers are pure and may be called from
// any thread. Every conversation below blocks its caller for its fixed pauses and waits.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "words/fixture_list_entry.h"
#include "words/fixture_type_entry.h"

namespace plexaro::console {

// The console cannot be reached, or did not give an answer that a conversation needs.
// Its message is what the runs show to the user.
class MA2ConnectionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kConnectFailedMessage =
    "MA2onPCに接続できません。以下を確認してください:\n"
    "・MA2onPCが起動しているか\n"
    "・Setup > Console > Global Settings > Telnet が 'Login Enabled' になっているか\n"
    "・IPアドレス/ポート番号が正しいか(画面上部の接続設定)";

inline constexpr const char* kNoInternalDriveMessage =
    "MA2から 'Internal' ドライブの情報を取得できませんでした。\n"
    "手動で importexport フォルダを指定してください。";

// The console answered, but not in a way a conversation can use: a reply that never ends, one
// too large to hold, or a stream closed in the middle of a listing. The connection is closed
// when this is thrown; the runs show it on their general failure path.
class ConsoleReplyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kReplyNeverEndsMessage = "コンソールの応答が終わりません";
inline constexpr const char* kReplyTooLargeMessage = "応答が大きすぎます";
inline constexpr const char* kReplyCutShortMessage = "コンソールが応答の途中で接続を切りました";
// The drive path names no folder on this PC by an absolute path: a network share, or a path
// relative to wherever the program happens to run.
inline constexpr const char* kDrivePathNotLocalMessage =
    "MA2が返したドライブのパスがこのPCのフォルダの絶対パスではありません。\n"
    "手動で importexport フォルダを指定してください。";

inline constexpr const char* kDrivePathControlMessage =
    "MA2が返したドライブのパスに制御文字が含まれています。\n"
    "手動で importexport フォルダを指定してください。";

// The most one read until quiet holds. The largest real listing is a few hundred KiB; a reply
// past this is a console gone wrong, and holding it would cost the window its memory.
inline constexpr std::size_t kMaxReplyBytes = std::size_t{16} << 20;

// Raised (as std::invalid_argument) before connecting when a credential would break the login
// line apart and smuggle further command lines onto the console.
inline constexpr const char* kCredentialLineBreakMessage =
    "ユーザー名またはパスワードに改行を含めることはできません。";
// Likewise for a double quote: the login line quotes a credential that holds a blank, and a
// quote inside would end that argument early.
inline constexpr const char* kCredentialQuoteMessage =
    "ユーザー名またはパスワードに「\"」を含めることはできません。";

// A listing that decisions rest on did not come back as a listing: neither its title line nor
// the console's "nothing found" warning, or, on a console that prompts, no prompt after it by
// the read deadline. Unreadable is not empty: what rests on the listing is not done. The
// message is for the user.
class ListingUnreadableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kListingUnreadableMessage = "コンソールの一覧を読み取れませんでした";
inline constexpr const char* kUsedGroupsUnreadableMessage =
    "使用中のGroup番号を読み取れませんでした。Groupは作成しません。";

// The pause after one command of a conversation and the quiet wait that reads its reply, in
// seconds at time scale 1.0.
struct StepPacing {
  double pause;
  double wait;

  constexpr double total() const { return pause + wait; }
};

// Every pause and quiet wait of the conversations, in seconds at time scale 1.0. The console is
// paced by time alone: no reply is parsed to decide when it is complete.
namespace pacing {
constexpr double kConnectTimeout = 5.0;
constexpr double kGreetingWait = 2.0;
constexpr StepPacing kLogin{0.5, 2.0};
constexpr StepPacing kList{1.0, 2.0};
constexpr StepPacing kDetectEditSetup{0.5, 1.5};
constexpr StepPacing kDetectSelectDrive{1.0, 2.0};
constexpr StepPacing kDetectRoot{0.5, 1.5};
constexpr StepPacing kImportStep{1.0, 2.0};
constexpr StepPacing kImportRoot{0.5, 2.0};
constexpr StepPacing kGroupSelect{0.5, 1.5};
constexpr StepPacing kGroupStore{0.5, 1.5};
constexpr double kDefaultRecvWait = 1.5;
// The read-backs: the patch listed after the import (same connection, after CD Root), the clean
// selection before each group's selection, and the groups listed after the last store.
constexpr StepPacing kImportList{1.0, 2.0};
constexpr StepPacing kGroupClear{0.5, 1.0};
constexpr StepPacing kGroupList{1.0, 2.0};
// The longest one read until quiet may take, however the console keeps sending: ten times the
// longest reply seen from a real console, and short enough that a console that dribbles bytes
// forever frees its run (and its socket) within half a minute.
constexpr double kReadDeadline = 30.0;
}  // namespace pacing

// An open TCP stream to the console's command line. Move-only; the socket is closed exactly
// once, by close() or by the destructor, whichever comes first.
class ConsoleConnection {
 public:
  struct Impl;

  explicit ConsoleConnection(std::unique_ptr<Impl> impl);
  ConsoleConnection(ConsoleConnection&&) noexcept;
  ConsoleConnection& operator=(ConsoleConnection&&) noexcept;
  ConsoleConnection(const ConsoleConnection&) = delete;
  ConsoleConnection& operator=(const ConsoleConnection&) = delete;
  ~ConsoleConnection();

  // The factor applied to every pause, wait and timeout on this connection (1.0 in the program).
  double time_scale() const;
  // The timeout of every send and receive, in seconds as given (before scaling): the connect
  // timeout right after opening, then the wait of the most recent read until quiet.
  double current_timeout() const;
  void close();
  bool is_open() const;
  // The greeting or the login reply showed a prompt: this console ends each reply with one.
  bool prints_prompt() const;

  // The socket state, for the console sources only (connection_impl.h defines it).
  Impl& impl();

 private:
  std::unique_ptr<Impl> impl_;
};

// Opens the connection (each resolved address in turn, at most kConnectTimeout each), reads
// the greeting, sends "Login {username} {password}" (each between double quotes where it holds
// a blank or a single quote), pauses and reads the reply. Whether the login was accepted is not
// examined; whether the console prompts is learned from the greeting and that reply.
// MA2ConnectionError (kConnectFailedMessage) when no address accepts; std::invalid_argument for
// a credential holding CR, LF or a double quote; other socket errors pass through as
// std::system_error.
ConsoleConnection ma2_connect_and_login(const std::string& host, std::int64_t port,
                                        const std::string& username, const std::string& password,
                                        double time_scale = 1.0);

// Sends text + CR LF as UTF-8. The whole send is bounded by the current timeout; running out
// throws std::system_error (timed_out).
void send_line(ConsoleConnection& conn, std::string_view text);

// Reads until the console has been quiet for wait_sec (scaled by conn.time_scale()) or the
// stream ends, then decodes everything once as UTF-8, U+FFFD for each invalid sequence. Telnet
// negotiation bytes are taken out as they arrive and never answered. The
// console's echo of the login line comes back with its password as "***", in whichever read
// it arrives. ConsoleReplyError, with the connection closed, when the read is still going at
// pacing::kReadDeadline (scaled) or has received more than kMaxReplyBytes.
std::string recv_all(ConsoleConnection& conn, double wait_sec = pacing::kDefaultRecvWait);
// recv_all for the conversations that need the reply whole (listings, drive detection): a
// stream that the console has ended is a ConsoleReplyError (kReplyCutShortMessage) instead of
// a shorter reply.
std::string recv_whole_reply(ConsoleConnection& conn, double wait_sec);

// A reply read until the console had finished it: whole is false where the console prompts and
// the reply did not end with its prompt (and the listing) by pacing::kReadDeadline.
struct ListingReply {
  std::string text;
  bool whole = true;
};
// Tells, from the reply so far (raw UTF-8), whether it holds what was asked for; empty: any
// reply that ends with the prompt will do.
using ReplyComplete = std::function<bool(std::string_view)>;

// recv_whole_reply for a listing that decisions rest on: after the quiet wait, a reply of a
// console that prompts is read on until it ends with the prompt and `complete` holds it, or
// the deadline passes. On a console that prints no prompt, recv_whole_reply.
ListingReply recv_listing(ConsoleConnection& conn, double wait_sec,
                          const ReplyComplete& complete = {});
// For a console that prompts: read until the reply ends with the prompt and `complete` holds
// it, with no quiet wait; wait_sec only bounds each receive. On one that prints none,
// recv_listing.
ListingReply recv_to_prompt(ConsoleConnection& conn, double wait_sec,
                            const ReplyComplete& complete = {});

// Blocks for seconds * conn.time_scale().
void pause(const ConsoleConnection& conn, double seconds);

// How a step reads its reply: as recv_all does, whole as recv_whole_reply does, or on to the
// console's prompt as recv_listing does (a reply that comes late is still this step's, and
// is not taken for the next one's).
enum class Reply { AsReceived, Whole, ToPrompt };

// One step of a conversation: sends command, pauses for pacing.pause and reads until the
// console has been quiet for pacing.wait. The reply, with the errors of send_line and of the
// chosen read.
std::string step(ConsoleConnection& conn, std::string_view command, StepPacing pacing,
                 Reply reply = Reply::AsReceived);

// What step() throws, before it sends anything, once the calling thread's run has been told to
// stop: the conversation ends there and the console stays as its last step left it.
class ConversationStopped : public std::runtime_error {
 public:
  ConversationStopped() : std::runtime_error("中断しました") {}
};

// While one lives, every step() on the thread that made it first asks `stop_requested` (from
// that thread; the function may read a flag that another thread sets) and throws
// ConversationStopped on yes. Each thread has its own; a scope within another asks only its own
// function, and the outer one holds again once it is gone.
class StopScope {
 public:
  explicit StopScope(std::function<bool()> stop_requested);
  ~StopScope();
  StopScope(const StopScope&) = delete;
  StopScope& operator=(const StopScope&) = delete;

  // Throws ConversationStopped when the innermost scope of the calling thread says stop.
  static void throw_if_stopped();

 private:
  std::function<bool()> stop_requested_;
  const StopScope* outer_;
};

// step for a listing: sends command, pauses and reads it with recv_listing.
ListingReply list_step(ConsoleConnection& conn, std::string_view command, StepPacing pacing,
                       const ReplyComplete& complete = {});
// A command of our own after the console has shown that it prompts: sent without a pause and
// read with recv_to_prompt, so it takes as long as the console does. On a console that prints
// no prompt, list_step with the full pacing. Stops as step() does.
ListingReply prompt_step(ConsoleConnection& conn, std::string_view command, StepPacing pacing,
                         const ReplyComplete& complete = {});

// Where a conversation writes its log lines: one call per message; a message that begins with
// "\n" shows after an empty line.
using LogLine = std::function<void(const std::string&)>;

// The listings below are read after the terminal's control sequences are taken out. Where a
// title line comes before the first listed object, each object line is cut at the columns of
// its titles, so a blank cell stays blank; a line that does not follow those columns, and every
// line of a listing without title line, is split at runs of two or more white-space
// characters instead.

// The reply of "List FixtureType" as entries, in listing order. Its title line holds at least
// LongName and DMXFootprint. Never fails.
std::vector<FixtureTypeEntry> parse_fixturetype_text(std::string_view reply);
// The same, nullopt when the reply is no fixture-type listing at all: no title line, no
// fixture-type line and no "nothing found" warning.
std::optional<std::vector<FixtureTypeEntry>> read_fixturetype_listing(std::string_view reply);
// The group numbers that the reply of "List Group" shows as used.
std::set<std::int64_t> parse_group_numbers(std::string_view reply);
// The groups of a "List Group" reply: group number -> name as listed (trimmed; empty for a
// group without a name; the first line of a number wins). nullopt when the reply is no group
// listing at all: no title line, no group line and no "nothing found" warning.
std::optional<std::map<std::int64_t, std::string>> parse_group_listing(std::string_view reply);

// The fixtures of a "List Fixture" reply, in listing order. A fixture line is read only under
// the table's title line (it must hold FixId, FixtureType and Patch), cut at the title columns;
// a line that does not follow those columns is left out. nullopt when the reply is no fixture
// table: neither the title line nor the console's "nothing found" warning (which gives an
// empty list). Never fails otherwise.
std::optional<std::vector<FixtureListEntry>> parse_fixture_listing(std::string_view reply);

// The two listing conversations. Besides the errors of the connection, ConsoleReplyError where
// the console ends the stream before the listing's quiet wait is over: a cut listing is no
// shorter one; ListingUnreadableError where the reply is no listing or, on a console that
// prompts, did not end with its prompt by the read deadline (kListingUnreadableMessage for the
// fixture types, kUsedGroupsUnreadableMessage for the groups).
std::vector<FixtureTypeEntry> fetch_ma_fixturetypes(const std::string& host, std::int64_t port,
                                                    const std::string& username,
                                                    const std::string& password,
                                                    double time_scale = 1.0);
std::set<std::int64_t> fetch_used_group_numbers(const std::string& host, std::int64_t port,
                                                const std::string& username,
                                                const std::string& password,
                                                double time_scale = 1.0);

// What the console already holds, for the patch check: the fixtures listed by "List Fixture"
// and the fixture types listed by "List FixtureType", asked in that order on one connection.
// Besides the errors of the connection, ConsoleReplyError where the console cuts a listing off
// (a part of the patch is no patch), ListingUnreadableError (kListingUnreadableMessage) where a
// reply is no listing or the console did not finish one with its prompt.
struct PatchListings {
  std::vector<FixtureListEntry> fixtures;
  std::vector<FixtureTypeEntry> types;
};
PatchListings fetch_patch_listings(const std::string& host, std::int64_t port,
                                   const std::string& username, const std::string& password,
                                   double time_scale = 1.0);

// Makes the console import generated_patch.xml from its importexport folder as a layer. Fixed
// text: nothing from the workbook or the settings enters a command the console runs.
inline constexpr const char* kImportCommand = "Import \"generated_patch\" At Layers";

// The import conversation, once the patch file is in the importexport folder: logs in; for
// "CD EditSetup", "SelectDrive 1" and kImportCommand logs "送信: {command}", sends it and logs
// its reply; goes back with "CD Root" (reply not logged); then reads back the console's own
// patch with read_back_commands ("List Fixture 1 Thru 3 + 5", the fixtures just written, in
// pieces), and closes. The answers to the commands do not tell whether the console patched
// anything: its patch list does. The first piece is paced as a listing; on a console that
// prompts every later one ends at its prompt. The fixtures listed by all pieces, in order;
// nullopt when a piece is no fixture table or did not end with the prompt by the deadline.
// ConsoleReplyError where the console cuts a listing off.
std::optional<std::vector<FixtureListEntry>> import_patch_file(
    const std::string& host, std::int64_t port, const std::string& username,
    const std::string& password, const std::vector<std::string>& read_back_commands,
    const LogLine& log, double time_scale = 1.0);

// One group as the group conversation stores it.
struct GroupStore {
  std::int64_t number = 0;
  std::string name;  // as planned, for the log
  std::size_t fixture_count = 0;
  // Select the group's fixtures, each adding to the one before: one line unless the selection
  // is too long for one.
  std::vector<std::string> selection_commands;
  std::string store_command;  // stores them as group `number`
};

// The group conversation: logs in; for each group, in order, logs "\n-- {name} ({count}台) ->
// Group {number}", clears the selection, sends its selection lines (the first paced as the
// selection, each later one ending at the prompt on a console that prompts) and its store
// command and logs the store's reply; then reads the groups back with "List Group", and
// closes. The groups listed, as parse_group_listing reads them; nullopt when the reply is no
// group listing or, on a console that prompts, did not end with its prompt by the deadline.
// ConsoleReplyError where the console cuts that listing off.
std::optional<std::map<std::int64_t, std::string>> store_groups(
    const std::string& host, std::int64_t port, const std::string& username,
    const std::string& password, const std::vector<GroupStore>& groups, const LogLine& log,
    double time_scale = 1.0);

// The path of the first Internal drive entry (name='Internal', white space, path='...') in a
// SelectDrive reply; entries with an empty path do not count.
std::optional<std::string> find_internal_drive_path(std::string_view reply);
// True for a path that names a folder on this PC from its root: a drive letter, a colon and a
// slash or backslash (C:/ConsoleData, D:\Shows), as the console on Windows reports its drives;
// in a POSIX build also a path from the root, "/" and a name (a console simulator's drive).
// False for a network share (//host/share, \\host\share, \\?\UNC\...), a device path, a
// drive-relative path (C:shows) and a relative one (../shows).
bool is_absolute_local_path(std::string_view drive_path);
// The console's importexport folder as a Windows path, derived from its internal drive path.
std::string derive_importexport_dir(std::string_view drive_path);
// Asks the console for its internal drive and derives the importexport folder from it.
// MA2ConnectionError (kNoInternalDriveMessage) when the reply names no Internal drive,
// (kDrivePathControlMessage) when its path holds a control character, or
// (kDrivePathNotLocalMessage) when it is no absolute local path (is_absolute_local_path).
std::string fetch_importexport_dir(const std::string& host, std::int64_t port,
                                   const std::string& username, const std::string& password,
                                   double time_scale = 1.0);

}  // namespace plexaro::console
