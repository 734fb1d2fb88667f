// The per-cell text rules: whole-number reading and white-space tests over a workbook's worth
// of cell texts.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "text/text.h"

namespace {

const std::vector<std::string>& cells() {
  // One literal is split before "42" because a hex escape takes in every hex digit that follows
  // it; joined up, the digits would become part of the escape.
  static const std::vector<std::string> values = {
      "801",
      "  8000 ",
      "Spot",
      "1_000",
      "\xEF\xBC\x93\xEF\xBC\x90\xEF\xBC\x90",
      "12.0",
      "\xE3\x80\x80"
      "42\xE3\x80\x80",
      "",
      "LED Par 64",
      "-17",
      "#N/A",
      "0012",
  };
  return values;
}

void BM_ParseWholeNumber(benchmark::State& state) {
  const auto& values = cells();
  for (auto _ : state) {
    for (const auto& v : values) benchmark::DoNotOptimize(plexaro::text::parse_whole_number(v));
  }
  // Counts cells, not passes: the 12 texts of one iteration are 12 items, so the reported rate is
  // per cell.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_ParseWholeNumber);

void BM_ParseWholeNumberAscii(benchmark::State& state) {
  const std::string v = "  30000 ";
  for (auto _ : state) benchmark::DoNotOptimize(plexaro::text::parse_whole_number(v));
}
BENCHMARK(BM_ParseWholeNumberAscii);

void BM_IsWhiteSpace(benchmark::State& state) {
  // Held as UTF-32, so the loop hands over whole code points and no decoding is timed.
  const std::u32string sample = U"Spot 1\t\u3000\u00a0\u200bx\u30b9";
  for (auto _ : state) {
    for (char32_t c : sample) benchmark::DoNotOptimize(plexaro::text::is_white_space(c));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sample.size()));
}
BENCHMARK(BM_IsWhiteSpace);

// One iteration converts both strings, so the reported time is the sum of an ASCII and a non-ASCII
// call.
void BM_ToUpper(benchmark::State& state) {
  const std::string ascii = "Zeta Spot Standard";
  const std::string wide =
      "Stra\xC3\x9F"
      "e \xE3\x82\xB9\xE3\x83\x9D\xE3\x83\x83\xE3\x83\x88";
  for (auto _ : state) {
    benchmark::DoNotOptimize(plexaro::text::to_upper(ascii));
    benchmark::DoNotOptimize(plexaro::text::to_upper(wide));
  }
}
BENCHMARK(BM_ToUpper);

}  // namespace

// Supplies main(), which runs the benchmarks registered above and accepts the library's usual
// flags, such as --benchmark_filter.
BENCHMARK_MAIN();
