// Helpers for the workbook-reader tests: a temporary folder, hand-made zip packages (for what
// no writer library produces on request), and a minimal workbook around a given sheet part.
#pragma once

#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace plexaro::addresslist::xlsx::testing {

using ScratchDir = test_support::TempDir;

// Builds xlsx packages in memory and moves them to and from disk. workbook_parts assembles a map
// from part name to content, using the XML helpers' output for sheets, strings and styles; a test
// may replace entries in the map before write_zip turns it into a package. write_bytes and
// read_bytes then allow damage to the finished file. The XML helpers paste their arguments in
// unescaped, which lets callers place broken markup on purpose but leaves escaping to them.
inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(std::filesystem::path(std::u8string(path.begin(), path.end())),
                    std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

inline std::string read_bytes(const std::string& path) {
  // The path is taken as UTF-8 on every platform, and binary mode keeps line ends as they are. A
  // file that cannot be opened gives an empty string, not an exception.
  std::ifstream in(std::filesystem::path(std::u8string(path.begin(), path.end())),
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parts by name, written as a deflated zip package.
using Parts = std::map<std::string, std::string>;

// `store` keeps the parts uncompressed.
inline void write_zip(const std::string& path, const Parts& parts, bool store = false) {
  int error = 0;
  // ZIP_TRUNCATE drops the contents of an existing file, so a test can reuse one path without
  // parts left over from before.
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("zip_open failed for " + path);
  for (const auto& [name, content] : parts) {
    // The last argument, 0, leaves the buffer with the caller. libzip reads it only in zip_close,
    // so parts must stay unchanged until then.
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    const zip_int64_t index =
        source == nullptr ? -1 : zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    // Stored parts appear byte for byte in the package, which lets a test find and change their
    // text in the finished file.
    if (index >= 0 && store) {
      zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    if (index < 0) {
      // zip_file_add takes over the source only when it succeeds; after a failure it still has to
      // be freed here. zip_discard then releases the archive without writing it.
      zip_source_free(source);
      zip_discard(archive);
      throw std::runtime_error("zip_file_add failed for " + name);
    }
  }
  // The parts are compressed and written here, so disk errors show up at this point. A failed
  // close leaves the archive open, hence the discard.
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    throw std::runtime_error("zip_close failed for " + path);
  }
}

inline const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline const char* kPkgRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";

inline std::string sheet_xml(const std::string& sheet_data, const std::string& before = "") {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"") +
         kMainNs + "\" xmlns:r=\"" + kRelNs + "\">" + before + "<sheetData>" + sheet_data +
         "</sheetData></worksheet>";
}

inline std::string shared_strings_xml(const std::string& items) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst xmlns=\"") + kMainNs +
         "\">" + items + "</sst>";
}

// cellXfs with one xf per numFmtId given, plus custom formats (id, code).
inline std::string styles_xml(const std::vector<int>& xf_formats,
                              const std::vector<std::pair<int, std::string>>& custom = {}) {
  // A cell's s attribute is a position in cellXfs, counted from zero: with {0, 14}, s="1" selects
  // the date format 14.
  std::string out =
      std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<styleSheet xmlns=\"") + kMainNs +
      "\">";
  if (!custom.empty()) {
    out += "<numFmts count=\"" + std::to_string(custom.size()) + "\">";
    for (const auto& [id, code] : custom) {
      out += "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"" + code + "\"/>";
    }
    out += "</numFmts>";
  }
  // A dxf numFmt and cellStyleXfs must not be taken for cell formats.
  out += "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs>";
  for (int id : xf_formats)
    out += "<xf numFmtId=\"" + std::to_string(id) + "\" applyNumberFormat=\"1\"/>";
  out +=
      "</cellXfs><dxfs><dxf><numFmt numFmtId=\"200\" "
      "formatCode=\"yyyy\"/></dxf></dxfs></styleSheet>";
  return out;
}

// An empty target selects the default place. A name or target with a quote or an ampersand would
// break the XML it is pasted into.
struct SheetSpec {
  SheetSpec(std::string n, std::string x, std::string t = "")
      : name(std::move(n)), xml(std::move(x)), target(std::move(t)) {}
  std::string name;
  std::string xml;
  std::string target;  // relationship target; default "worksheets/sheetN.xml"
};

// A minimal workbook package around the given sheets (and optional shared strings and styles).
inline Parts workbook_parts(const std::vector<SheetSpec>& sheets, const std::string& shared = "",
                            const std::string& styles = "", const std::string& workbook_pr = "") {
  Parts parts;
  parts["[Content_Types].xml"] =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
  // This relationship leads to xl/workbook.xml, so the workbook part has to be stored under
  // exactly that name below.
  parts["_rels/.rels"] =
      std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"") + kPkgRelNs +
      "\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
      "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
      "</Relationships>";
  std::string book = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"") +
                     kMainNs + "\" xmlns:r=\"" + kRelNs + "\">" + workbook_pr + "<sheets>";
  std::string rels =
      std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"") + kPkgRelNs +
      "\">";
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    // Sheets start at rId10, which keeps them clear of rId1 and rId2, used below for the strings
    // and the styles.
    const std::string id = "rId" + std::to_string(i + 10);
    const std::string file = "worksheets/sheet" + std::to_string(i + 1) + ".xml";
    const std::string target = sheets[i].target.empty() ? file : sheets[i].target;
    book += "<sheet name=\"" + sheets[i].name + "\" sheetId=\"" + std::to_string(i + 1) +
            "\" r:id=\"" + id + "\"/>";
    rels +=
        "<Relationship Id=\"" + id +
        "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"" +
        target + "\"/>";
    // Turns the target into a zip entry name, relative to xl/: "/xl/a.xml" becomes "xl/a.xml",
    // "../b.xml" becomes "b.xml" and "c.xml" becomes "xl/c.xml". front() is valid since an empty
    // target was replaced above.
    const std::string stored = target.front() == '/'       ? target.substr(1)
                               : target.starts_with("../") ? target.substr(3)
                                                           : "xl/" + target;
    parts[stored] = sheets[i].xml;
  }
  // Without strings both the part and its relationship are left out, so the package does not refer
  // to something it lacks. Styles are treated the same way.
  if (!shared.empty()) {
    rels +=
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    parts["xl/sharedStrings.xml"] = shared;
  }
  if (!styles.empty()) {
    rels +=
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/styles\" Target=\"styles.xml\"/>";
    parts["xl/styles.xml"] = styles;
  }
  parts["xl/workbook.xml"] = book + "</sheets></workbook>";
  parts["xl/_rels/workbook.xml.rels"] = rels + "</Relationships>";
  return parts;
}

}  // namespace plexaro::addresslist::xlsx::testing
