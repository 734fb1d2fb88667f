/*
 * Finds the console fixture type that a workbook type name stands for, or prepares a question when
 * the names do not settle it. The matcher's constructor derives the comparison data of each
 * console entry once, and match() compares one workbook name against it. It tries equal normalized
 * names first, then the best score, then the channel count to break a tie, and ends with a
 * question listing the entries. map_answer() leads from the chosen label back to its entry,
 * relying on the order in which match() filled the question.
 */
#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "patch/patch.h"
#include "text/text.h"

namespace plexaro::patch {

namespace {

// Explicit ranges keep the result independent of the locale, and a byte of 0x80 or above fails
// them whether char is signed or not.
bool is_ascii_alnum(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
}

// Sorted and unique, so two token lists intersect with one merge pass.
std::vector<std::string> token_list(std::string_view text) {
  const std::set<std::string> tokens = tokenize(text);
  return {tokens.begin(), tokens.end()};
}

// Both lists must be sorted in the same order, as token_list delivers them; the smaller side
// advances until the tokens meet. {"MAC", "VIPER"} and {"AURA", "MAC"} share one: AURA is passed,
// MAC counts, and the second list is at its end.
std::size_t shared_count(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::size_t count = 0;
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() && j != b.end()) {
    const int order = i->compare(*j);
    if (order == 0) {
      ++count;
      ++i;
      ++j;
    } else if (order < 0) {
      ++i;
    } else {
      ++j;
    }
  }
  return count;
}

bool contains_either(std::string_view a, std::string_view b) {
  // The empty text occurs in every text, so an empty name always earns the bonus.
  return a.find(b) != std::string_view::npos || b.find(a) != std::string_view::npos;
}

std::string question_title(std::string_view excel_name, std::optional<std::int64_t> count) {
  std::string title = "Excelの「";
  title += excel_name;
  title += "」";
  if (count) {
    title += '(';
    title += std::to_string(*count);
    title += "ch)";
  }
  title += " は、MAのどのFixture Typeですか?";
  return title;
}

}  // namespace

std::string normalize(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  // Pure ASCII text, the empty text included, is filtered byte by byte and spared the round trip
  // through UTF-32.
  bool ascii = std::all_of(text.begin(), text.end(),
                           [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
  if (ascii) {
    for (char ch : text) {
      if (!text::is_white_space(static_cast<char32_t>(static_cast<unsigned char>(ch)))) {
        kept.push_back(ch);
      }
    }
  } else {
    std::u32string wide = text::to_u32(text);
    std::erase_if(wide, [](char32_t c) { return text::is_white_space(c); });
    kept = text::to_utf8(wide);
  }
  // "Mac Aura xb" becomes "MACAURAXB", so spacing and case cannot keep two names apart, while
  // punctuation still does.
  return text::to_upper(kept);
}

std::set<std::string> tokenize(std::string_view text) {
  // Upper case first: a character whose upper case is ASCII (the ligature ﬁ, the dotless ı)
  // then counts as letters. Every byte of a multi-byte UTF-8 sequence is >= 0x80, so cutting
  // the bytes at non-alphanumerics cuts the characters.
  const std::string upper = text::to_upper(text);
  // "MAC-Aura 2" gives {"2", "AURA", "MAC"}. Text without ASCII letters or digits gives an empty
  // set, and such a name can score only through containment.
  std::set<std::string> tokens;
  std::size_t start = 0;
  while (start < upper.size()) {
    while (start < upper.size() && !is_ascii_alnum(upper[start])) ++start;
    std::size_t end = start;
    while (end < upper.size() && is_ascii_alnum(upper[end])) ++end;
    if (end > start) tokens.emplace(upper, start, end - start);
    start = end;
  }
  return tokens;
}

// Must give the same result as FixtureTypeMatcher::score, which works on prepared data. "Mac Aura"
// against "MAC Aura XB" shares two tokens and is contained in it, which makes 2 + 2 = 4.
int score_candidate(std::string_view excel_name, const console::FixtureTypeEntry& ft) {
  const std::size_t shared = shared_count(token_list(excel_name), token_list(ft.LongName));
  const int bonus = contains_either(normalize(excel_name), normalize(ft.LongName)) ? 2 : 0;
  return static_cast<int>(shared) + bonus;
}

std::string entry_label(const console::FixtureTypeEntry& ft) {
  std::string label = "No." + std::to_string(ft.No);
  label += ' ';
  label += ft.LongName;
  label += " / ";
  label += ft.Manufacturer;
  label += " / ";
  label += ft.Mode;
  label += " / ";
  label += ft.DMXFootprint;
  label += "ch";
  return label;
}

std::optional<std::int64_t> type_channel_count(
    const std::vector<std::optional<std::int64_t>>& channel_counts) {
  // Among equally frequent counts, the one that reaches that frequency first in record order
  // wins: a count takes the lead only by strictly passing the leader.
  std::unordered_map<std::int64_t, std::size_t> seen;
  std::optional<std::int64_t> leader;
  std::size_t leader_frequency = 0;
  for (const auto& count : channel_counts) {
    if (!count) continue;
    // For 16, 20, 20, 16 the lead goes to 16, then to 20 at its second occurrence; the last 16
    // only draws level, so the result is 20.
    const std::size_t frequency = ++seen[*count];
    if (frequency > leader_frequency) {
      leader = *count;
      leader_frequency = frequency;
    }
  }
  return leader;
}

FixtureTypeMatcher::FixtureTypeMatcher(std::vector<console::FixtureTypeEntry> ma_fixture_types)
    : entries_(std::move(ma_fixture_types)) {
  // prepared_[i] describes entries_[i], and match() uses one index for both. The loop reads
  // entries_ because the parameter has already been moved from.
  prepared_.reserve(entries_.size());
  for (const auto& entry : entries_) {
    prepared_.push_back(Prepared{normalize(entry.LongName), token_list(entry.LongName),
                                 entry_label(entry), text::trim(entry.DMXFootprint)});
  }
}

int FixtureTypeMatcher::score(const std::string& normalized, const std::vector<std::string>& tokens,
                              const Prepared& candidate) const {
  const std::size_t shared = shared_count(tokens, candidate.tokens);
  return static_cast<int>(shared) + (contains_either(normalized, candidate.normalized) ? 2 : 0);
}

MatchOutcome FixtureTypeMatcher::match(
    std::string_view excel_name,
    const std::vector<std::optional<std::int64_t>>& channel_counts) const {
  const std::optional<std::int64_t> channel_count = type_channel_count(channel_counts);
  const std::string normalized = normalize(excel_name);
  const std::size_t size = entries_.size();

  // Several entries with the same name are no exact outcome: the later steps decide.
  std::optional<std::size_t> exact;
  std::size_t exact_count = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (prepared_[i].normalized == normalized) {
      // Keeps the first hit's index, but it is used only if the count ends at 1.
      if (exact_count++ == 0) exact = i;
    }
  }
  MatchOutcome outcome;
  if (exact_count == 1) {
    outcome.kind = MatchKind::Exact;
    outcome.entry = entries_[*exact];
    return outcome;
  }

  const std::vector<std::string> tokens = token_list(excel_name);
  std::vector<int> scores(size);
  // Stays 0 when there are no entries or none resembles the name; both cases go straight to the
  // question.
  int best_score = 0;
  for (std::size_t i = 0; i < size; ++i) {
    scores[i] = score(normalized, tokens, prepared_[i]);
    best_score = std::max(best_score, scores[i]);
  }

  if (best_score > 0) {
    std::vector<std::size_t> top;
    for (std::size_t i = 0; i < size; ++i) {
      if (scores[i] == best_score) top.push_back(i);
    }
    // The channel count only chooses among entries tied for the best score; it never lifts one
    // with a lower score.
    if (channel_count && top.size() > 1) {
      const std::string wanted = std::to_string(*channel_count);
      std::optional<std::size_t> refined;
      std::size_t refined_count = 0;
      for (std::size_t i : top) {
        // Compared as text, so a footprint of "016" does not match a count of 16. The counter
        // moves only on a footprint match, because && stops before it otherwise.
        if (prepared_[i].footprint == wanted && refined_count++ == 0) refined = i;
      }
      // Two tied entries with the same fitting footprint remain undecided and fall through to the
      // question.
      if (refined_count == 1) {
        outcome.kind = MatchKind::SimilarWithChannel;
        outcome.entry = entries_[*refined];
        outcome.best_score = best_score;
        return outcome;
      }
    }
    // A sole best entry wins even if its footprint differs from the channel count.
    if (top.size() == 1) {
      outcome.kind = MatchKind::Similar;
      outcome.entry = entries_[top.front()];
      outcome.best_score = best_score;
      return outcome;
    }
  }

  // The question lists every console entry, best first; equal scores keep console order.
  std::vector<std::size_t> order(size);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Sorts indexes rather than entries: scores 1, 3, 3 give the order 1, 2, 0.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return scores[a] > scores[b]; });
  outcome.kind = MatchKind::Question;
  outcome.best_score = best_score;
  TypeQuestion& question = outcome.question;
  question.dialog_title = question_title(excel_name, channel_count);
  question.options.reserve(size + 1);
  question.candidates.reserve(size);
  // Label and entry are pushed together so that equal positions belong together; map_answer
  // depends on it. The skip option goes last, where it shifts no position.
  for (std::size_t i : order) {
    question.options.push_back(prepared_[i].label);
    question.candidates.push_back(entries_[i]);
  }
  question.options.emplace_back(kSkipOption);
  return outcome;
}

MatchOutcome match_fixture_type(std::string_view excel_name,
                                const std::vector<std::optional<std::int64_t>>& channel_counts,
                                const std::vector<console::FixtureTypeEntry>& ma_fixture_types) {
  // Copies and prepares the whole list for a single name; for many names, build one
  // FixtureTypeMatcher and reuse it.
  return FixtureTypeMatcher(ma_fixture_types).match(excel_name, channel_counts);
}

std::optional<console::FixtureTypeEntry> map_answer(const TypeQuestion& question,
                                                    const std::optional<std::string>& answer) {
  if (!answer || *answer == kSkipOption) return std::nullopt;
  // options is one longer than candidates because of the skip option, so the shorter length keeps
  // the index valid in both.
  const std::size_t labels = std::min(question.candidates.size(), question.options.size());
  for (std::size_t i = 0; i < labels; ++i) {
    // If two entries carry the same label, the first one listed, which has the higher or equal
    // score, is returned.
    if (question.options[i] == *answer) return question.candidates[i];
  }
  // An answer that is none of the labels names no entry: it can only mean skip.
  return std::nullopt;
}

}  // namespace plexaro::patch
