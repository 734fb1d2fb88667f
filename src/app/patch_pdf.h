// The patch as a printable PDF for the crew, made with Qt's own PDF writer: A4 landscape, a
// first page with the title (the workbook's name and the date), the check's headline and its
// findings, then a page per universe with its map and the table of its fixtures. A table that
// does not fit its page runs on to pages of its own under the same heading. Every text wraps
// within its cell rather than being cut, and the map keeps to what prints in black and white:
// each fixture outlined and labelled with its ID and its type's letter key (A, B, ... as the
// legend gives them), shared channels cross-hatched, channels outside the universe striped,
// the console's own fixtures lined.
//
// Thread rules: UI thread only (fonts and the painter).
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>
#include <vector>

#include "addresslist/address_record.h"
#include "patch/preflight.h"
#include "words/fixture_type_entry.h"

namespace plexaro::app {

struct PatchPdfInput {
  QString workbook_name;  // as the title shows it
  QDate date;
  const patch::PreflightReport* report = nullptr;
  const std::vector<addresslist::AddressRecord>* records = nullptr;
  const console::TypeMatches* type_matches = nullptr;
  // Asked before each universe is laid out and each page drawn: true gives up the PDF (the
  // program is closing), and patch_pdf throws.
  std::function<bool()> stopped;
};

// The PDF's bytes; *pages, when given, receives the number of pages. Throws
// std::runtime_error where the PDF cannot be made or input.stopped says to stop.
QByteArray patch_pdf(const PatchPdfInput& input, int* pages = nullptr);

// Writes the PDF to path in one step (through a temporary file beside it). False with the
// reason in *error on failure.
bool save_patch_pdf(const QString& path, const PatchPdfInput& input, QString* error);

}  // namespace plexaro::app
