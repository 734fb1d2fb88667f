// The four runs behind the window's action buttons, written against RunHost so that they never
// see a widget. Each run function is the whole body of its background thread: it enters the
// busy state, catches every failure at its top (the console error first, then any other) and
// always leaves the busy state before it returns. Call them on a background thread only: they
// block on console conversations and on the host's blocking posts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "addresslist/address_record.h"
#include "runs/run_host.h"
#include "runs/working_data.h"
#include "words/fixture_type_entry.h"

namespace plexaro::runs {

// "MA2から自動検出": asks the console for its internal drive and fills the importexport field.
void auto_detect_dir_worker(RunHost& host, const FieldSnapshot& snapshot);
// "読み込み・照合": reads the workbook, reconciles the IDs, then matches the types on the console.
void load_and_match_worker(RunHost& host, const FieldSnapshot& snapshot);
// "Import実行": writes generated_patch.xml into the importexport folder, imports it and checks
// the console's patch list against it.
void import_worker(RunHost& host, const FieldSnapshot& snapshot);
// "Group自動作成": stores one console group per planned group at free numbers, each from a
// cleared selection, and checks the console's group list afterwards.
void create_groups_worker(RunHost& host, const FieldSnapshot& snapshot);

// ---- Pieces of the runs, exposed for the app and the tests ----

// The match column text for a type: "OK: No.{No} {LongName} / {Manufacturer} / {Mode} /
// {DMXFootprint}ch" where matched ("OK(記憶): ..." where a remembered choice answered the type
// question), else "スキップ(未対応)".
std::string match_text(const console::TypeMatches& matches, const std::string& type_name,
                       bool remembered = false);

// The message of the duplicate-ID warning window.
std::string id_warning_message(const addresslist::IdWarnings& warnings);

// The port as read when the fields were taken; throws std::runtime_error with a message the
// technician understands where its text is no whole number.
std::int64_t read_port(const PortField& port);

}  // namespace plexaro::runs
