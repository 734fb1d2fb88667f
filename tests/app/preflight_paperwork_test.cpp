// The check window's paperwork: "パッチ表を保存" and "PDFで保存" with their default names, the
// files they write, what a failure says, and the PDF's pages as poppler reads them (skipped
// where poppler-utils is not installed).
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "addresslist/xlsx/workbook.h"
#include "app/patch_pdf.h"
#include "app/preflight_window.h"
#include "app_fixture.h"
#include "support/temp_dir.h"

namespace plexaro::app::testing {
namespace {

namespace fs = std::filesystem;
using addresslist::AddressRecord;

AddressRecord fixture(const std::string& type, std::int64_t id, std::int64_t universe,
                      std::int64_t address, std::int64_t channels, const std::string& position) {
  AddressRecord r;
  r.type_name = type;
  r.fixture_name_raw = type + " (" + std::to_string(channels) + "ch) " + std::to_string(id);
  r.channel_count = channels;
  r.fixture_id = id;
  r.universe = universe;
  r.address = address;
  r.position = position;
  return r;
}

// Universe 1: twelve spots, two of them clashing; universe 2: 130 dimmers, more than one page
// holds; universe 3: a hazer whose type has no match.
struct Rig {
  std::vector<AddressRecord> records;
  console::TypeMatches matches;
  Rig() {
    for (int i = 0; i < 12; ++i) {
      records.push_back(fixture("Zeta Spot", 101 + i, 1, 1 + 16 * i, 16, "上手タワー"));
    }
    records[11].address = 170;
    for (int i = 0; i < 130; ++i) {
      records.push_back(fixture("調光ユニット", 701 + i, 2, 1 + i, 1, "サイドブーム"));
    }
    records.push_back(fixture("ヘイザー", 801, 3, 1, 2, ""));
    console::FixtureTypeEntry spot;
    spot.No = 3;
    spot.LongName = "Zeta Spot";
    spot.Mode = "Standard";
    spot.DMXFootprint = "16";
    matches["Zeta Spot"] = spot;
    console::FixtureTypeEntry dimmer;
    dimmer.No = 2;
    dimmer.LongName = "Dimmer";
    dimmer.DMXFootprint = "1";
    matches["調光ユニット"] = dimmer;
  }
};

std::unique_ptr<PreflightWindow> checked_window(const Rig& rig, const QString& workbook) {
  auto window = std::make_unique<PreflightWindow>();
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  window->set_workbook_path(workbook);
  window->resize(1280, 780);
  window->show();
  window->start_check(rig.records, rig.matches, {});
  process_until([&] { return window->has_report(); });
  return window;
}

QPushButton* button(const PreflightWindow& window, const char* name) {
  return window.findChild<QPushButton*>(QString::fromLatin1(name));
}

TEST(PreflightPaperwork, TheButtonsOfferTheWorkbooksNameBesideItAndShowTheirWholeTexts) {
  const Rig rig;
  plexaro::test_support::TempDir dir;
  const QString workbook = QString::fromStdString(dir.file("ツアー 2026.xlsx"));
  auto window = checked_window(rig, workbook);
  ASSERT_TRUE(window->has_report());
  for (const char* name : {"preflight_save_png", "preflight_save_csv", "preflight_save_xlsx",
                           "preflight_save_pdf", "preflight_console_check"}) {
    const QPushButton* b = button(*window, name);
    ASSERT_NE(b, nullptr) << name;
    EXPECT_GE(b->width(), b->sizeHint().width()) << name;  // the whole label shows
  }
  EXPECT_EQ(button(*window, "preflight_save_xlsx")->text(), QStringLiteral("パッチ表を保存"));
  EXPECT_EQ(button(*window, "preflight_save_pdf")->text(), QStringLiteral("PDFで保存"));
  EXPECT_TRUE(button(*window, "preflight_save_xlsx")->isEnabled());
  EXPECT_TRUE(button(*window, "preflight_save_pdf")->isEnabled());
  const QString folder = QString::fromStdString(dir.file(""));
  EXPECT_EQ(QDir::cleanPath(window->default_save_path(QStringLiteral(".xlsx"))),
            QDir::cleanPath(folder + QStringLiteral("/ツアー 2026_パッチ表.xlsx")));
  EXPECT_EQ(QDir::cleanPath(window->default_save_path(QStringLiteral(".pdf"))),
            QDir::cleanPath(folder + QStringLiteral("/ツアー 2026_パッチ表.pdf")));
}

TEST(PreflightPaperwork, SavesTheWorkbookAndThePdfAndSaysWhyWhereItCannot) {
  const Rig rig;
  plexaro::test_support::TempDir dir;
  auto window = checked_window(rig, QString::fromStdString(dir.file("rig.xlsx")));
  ASSERT_TRUE(window->has_report());

  // As the buttons save: a run each, the buttons back once the file is there.
  const auto saved_by_run = [&](const std::string& path, bool pdf) {
    if (!window->start_paperwork_save(QString::fromStdString(path), pdf)) return false;
    EXPECT_FALSE(button(*window, "preflight_save_xlsx")->isEnabled());
    EXPECT_FALSE(button(*window, "preflight_save_pdf")->isEnabled());
    const bool said = process_until([&] {
      return window->findChild<QLabel*>("preflight_detail")->text() ==
             QStringLiteral("保存しました: %1")
                 .arg(QDir::toNativeSeparators(QString::fromStdString(path)));
    });
    EXPECT_TRUE(button(*window, "preflight_save_xlsx")->isEnabled());
    EXPECT_TRUE(button(*window, "preflight_save_pdf")->isEnabled());
    return said;
  };
  const std::string xlsx = dir.file("rig_パッチ表.xlsx");
  ASSERT_TRUE(saved_by_run(xlsx, false));
  const auto book = addresslist::xlsx::Workbook::open(xlsx);
  EXPECT_EQ(book.sheet("パッチ").row_count(), rig.records.size() + 1);
  EXPECT_EQ(book.sheet("ユニバース").row_count(), 3u + 1);

  const std::string pdf = dir.file("rig_パッチ表.pdf");
  ASSERT_TRUE(saved_by_run(pdf, true));
  EXPECT_EQ(read_file(fs::path(std::u8string(pdf.begin(), pdf.end()))).rfind("%PDF-", 0), 0u);

  QString error;
  const QString missing = QString::fromStdString(dir.file("no/such/folder/x"));
  EXPECT_FALSE(window->save_xlsx(missing + ".xlsx", &error));
  EXPECT_TRUE(error.startsWith(
      QStringLiteral("パッチ表を保存できませんでした。\nファイルを作成できません: ")))
      << error.toStdString();
  EXPECT_FALSE(window->save_pdf(missing + ".pdf", &error));
  EXPECT_TRUE(
      error.startsWith(QStringLiteral("PDFを保存できませんでした。\nファイルを作成できません: ")))
      << error.toStdString();
}

// The text of each page as pdftotext lays it out, or nothing where poppler-utils is missing.
std::optional<std::vector<QString>> page_texts(const QString& pdf) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  if (tool.isEmpty()) return std::nullopt;
  QProcess process;
  process.start(tool, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                       pdf, QStringLiteral("-")});
  process.waitForFinished(60000);
  std::vector<QString> pages;
  for (const QString& page : QString::fromUtf8(process.readAllStandardOutput()).split('\f')) {
    pages.push_back(page);
  }
  if (!pages.empty() && pages.back().trimmed().isEmpty()) pages.pop_back();
  return pages;
}

TEST(PatchPdf, AFirstPageOfFindingsThenEveryUniverseWithItsTableRunningOn) {
  const Rig rig;
  const auto report = patch::check_patch(rig.records, rig.matches, {});
  PatchPdfInput input;
  input.workbook_name = QStringLiteral("ツアー.xlsx");
  input.date = QDate(2026, 12, 31);
  input.report = &report;
  input.records = &rig.records;
  input.type_matches = &rig.matches;
  int pages = 0;
  const QByteArray bytes = patch_pdf(input, &pages);
  // Findings; universe 1; universe 2 over two pages; universe 3.
  EXPECT_EQ(pages, 5);
  EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r"), pages);
  // Japanese text needs its font inside the file: a printer has none of ours.
  EXPECT_TRUE(bytes.contains("/FontFile")) << "no embedded font";

  plexaro::test_support::TempDir dir;
  const QString path = QString::fromStdString(dir.file("rig.pdf"));
  QString error;
  // Told to stop halfway (the program closing): no PDF, not even a part of one.
  int asked = 0;
  input.stopped = [&] { return ++asked > 4; };
  EXPECT_FALSE(save_patch_pdf(path, input, &error));
  EXPECT_EQ(error, QStringLiteral("PDFの作成を中止しました"));
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_EQ(QDir(QString::fromStdString(dir.file(""))).entryList(QDir::Files), QStringList{});
  input.stopped = nullptr;
  ASSERT_TRUE(save_patch_pdf(path, input, &error)) << error.toStdString();
  const auto texts = page_texts(path);
  if (!texts) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  ASSERT_EQ(texts->size(), 5u);
  // Blanks aside, which poppler places as it sees fit. Kanji that share their glyph with a
  // Kangxi radical (日, 見, 手) come back as the radical, so the texts here avoid them.
  const auto has = [&](std::size_t page, const char* text) {
    const QRegularExpression blanks(QStringLiteral("\\s+"));
    return QString((*texts)[page]).remove(blanks).contains(QString::fromUtf8(text).remove(blanks));
  };
  EXPECT_TRUE(has(0, "ツアー.xlsx パッチ表"));
  EXPECT_TRUE(has(0, "作成"));
  EXPECT_TRUE(has(0, "2026-12-31"));
  EXPECT_TRUE(has(0, "チャンネル重複"));
  EXPECT_TRUE(has(0, "1 / 5"));
  EXPECT_TRUE(has(1, "ユニバース 1"));
  EXPECT_TRUE(has(1, "タワー"));
  // Printed without colour, the types still part: each fixture carries its type's key, which
  // the legend spells out.
  EXPECT_TRUE(has(1, "101A102A")) << (*texts)[1].toStdString();
  EXPECT_TRUE(has(1, "AZeta Spot"));
  EXPECT_TRUE(has(2, "701A702A"));
  EXPECT_TRUE(has(2, "ユニバース 2"));
  EXPECT_TRUE(has(3, "ユニバース 2(続き)"));
  EXPECT_TRUE(has(3, "5 / 5") == false && has(4, "5 / 5"));
  EXPECT_TRUE(has(4, "ユニバース 3"));
  EXPECT_TRUE(has(4, "未照合"));
  // Every dimmer's row is on one of universe 2's pages, the last one too.
  for (int id : {701, 760, 830}) {
    EXPECT_TRUE(has(2, std::to_string(id).c_str()) || has(3, std::to_string(id).c_str())) << id;
  }
}

}  // namespace
}  // namespace plexaro::app::testing
