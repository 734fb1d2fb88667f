// Two small rigs, one per workbook layout, and what the console must hold after each has been
// imported and grouped: written out by hand from the workbooks, not computed by the code under
// test.
#pragma once

#include <string>
#include <vector>

#include "road_support.h"

namespace plexaro::app::testing {

// Universe blocks: Spot at FOH and Floor, Wash at FOH only, Par on the Floor.
inline std::vector<UniverseBlock> block_rig() {
  return {
      {1, "FOH", {{"Zeta Spot", 16, {{1, 1}, {2, 17}}}, {"Zeta Wash", 12, {{11, 33}}}}},
      {2, "Floor", {{"Zeta Spot", 16, {{3, 1}}}, {"LED Par 64", 4, {{21, 101}, {22, 105}}}}},
  };
}

inline std::vector<PatchedFixture> block_rig_patch() {
  return {
      {0, "Zeta_Spot", 0, 1, "Zeta Spot 1", 3, "3 Zeta Spot Standard", 1, 16},
      {0, "Zeta_Spot", 1, 2, "Zeta Spot 2", 3, "3 Zeta Spot Standard", 17, 16},
      {0, "Zeta_Spot", 2, 3, "Zeta Spot 3", 3, "3 Zeta Spot Standard", 513, 16},
      {1, "Zeta_Wash", 0, 11, "Zeta Wash 11", 5, "5 Zeta Wash Basic", 33, 12},
      {2, "LED_Par_64", 0, 21, "LED Par 64 21", 6, "6 LED Par 64 RGBW", 613, 4},
      {2, "LED_Par_64", 1, 22, "LED Par 64 22", 6, "6 LED Par 64 RGBW", 617, 4},
  };
}

// The plan in order, stored at the given numbers. Wash stands at FOH only: no position group.
inline std::vector<StoredGroup> block_rig_groups(const std::vector<int>& numbers) {
  return {{numbers.at(0), "Zeta Spot", {1, 2, 3}},
          {numbers.at(1), "Zeta Spot - FOH", {1, 2}},
          {numbers.at(2), "Zeta Spot - Floor", {3}},
          {numbers.at(3), "Zeta Wash", {11}},
          {numbers.at(4), "LED Par 64", {21, 22}}};
}

// Column-mapped: Hazer needs a question and is skipped; ムービング needs a question and is
// answered; Zeta Spot matches by name and channel count, Zeta Wash by its exact name.
inline std::vector<ColumnRow> column_rig_rows() {
  return {
      {"Zeta Spot (16ch) 1", 11, 1, 1, "FOH"},   {"Zeta Spot (16ch) 2", 12, 1, 17, "FOH"},
      {"Zeta Spot (16ch) 3", 13, 1, 33, "Back"}, {"Zeta Wash (12ch) 1", 21, 2, 1, ""},
      {"Zeta Wash (12ch) 2", 22, 2, 13, ""},     {"ムービング (20ch) 1", 31, 3, 1, "Back"},
      {"Hazer (2ch) 1", 41, 3, 100, ""},
  };
}

// The type questions of column_rig_rows in the order they come (code-point order of the names).
inline std::vector<Answer> column_rig_type_answers() {
  return {pick("(スキップ)"), pick("No.7 Moving Head / Acme / Standard / 20ch")};
}

inline std::vector<PatchedFixture> column_rig_patch() {
  return {
      {0, "Zeta_Spot", 0, 11, "Zeta Spot (16ch) 1", 3, "3 Zeta Spot Standard", 1, 16},
      {0, "Zeta_Spot", 1, 12, "Zeta Spot (16ch) 2", 3, "3 Zeta Spot Standard", 17, 16},
      {0, "Zeta_Spot", 2, 13, "Zeta Spot (16ch) 3", 3, "3 Zeta Spot Standard", 33, 16},
      {1, "Zeta_Wash", 0, 21, "Zeta Wash (12ch) 1", 5, "5 Zeta Wash Basic", 513, 12},
      {1, "Zeta_Wash", 1, 22, "Zeta Wash (12ch) 2", 5, "5 Zeta Wash Basic", 525, 12},
      {2, "_____", 0, 31, "ムービング (20ch) 1", 7, "7 Moving Head Standard", 1025, 20},
  };
}

// ムービング stands at Back only: no position group. Hazer was skipped: no group at all.
inline std::vector<StoredGroup> column_rig_groups(const std::vector<int>& numbers) {
  return {{numbers.at(0), "Zeta Spot", {11, 12, 13}},
          {numbers.at(1), "Zeta Spot - FOH", {11, 12}},
          {numbers.at(2), "Zeta Spot - Back", {13}},
          {numbers.at(3), "Zeta Wash", {21, 22}},
          {numbers.at(4), "ムービング", {31}}};
}

}  // namespace plexaro::app::testing
