#include "unimatch/UniMatch.h"

#include <algorithm>
#include <cstdlib>
#include <queue>
#include <span>
#include <tuple>

#include "core/NLPLib.h"
#include "platform/TextFile.h"
#include "platform/TsvTable.h"

namespace kestar {

namespace {

std::string Percent(int count, int total, const NumberSeparators& separators) {
  const double share = total > 0 ? count * 100.0 / total : 0.0;
  std::string text = "%";
  text += FormatFloat("0.0", share, separators);
  return text;
}

}  // namespace

void TWord::AddCandidate(std::string_view r, int j, int d, int thresholdValue) {
  if (d <= thresholdValue) {
    if (withinCount() >= kMaxWithinMatches) return;  // dropped, an exact match included
    if (d == 0) withinMatches.clear();               // the exact match takes the first place
    withinMatches.push_back(TCandidate{std::string(r), j, d});
  } else {
    aboveMatches.push_back(TCandidate{std::string(r), j, d});
  }
}

TWord& TSent::AddWord(std::string_view decodedToken) {
  tokens.push_back(TWord{std::string(decodedToken), {}, {}});
  return tokens.back();
}

const std::vector<std::string>& StatDataCaptions() {
  static const std::vector<std::string> captions{"Sentence",           "Status",
                                                 "Decoded (Original)", "Replaced By (Reference Corresponding)",
                                                 "Distance",           "Above Threshold Match"};
  return captions;
}

TUniMatch::TUniMatch() : morphemePattern_("\\+[^\\+]+") { toolDistance.substitutionCost = 2; }

bool TUniMatch::SameRoot(std::string_view a, std::string_view b) { return RootOf(a) == RootOf(b); }

int TUniMatch::SuffixDistance(std::string_view a, std::string_view b) const {
  if (!SameRoot(a, b)) return kNoDistance;
  // Both tokens share one table, so equal morphemes get equal codes wherever they stand.
  morphemeTable_.clear();
  const auto encode = [this](std::string_view token, std::vector<int>& code) {
    code.clear();
    morphemePattern_.ForEachMatch(token, [&](std::string_view morpheme) {
      const auto [entry, added] = morphemeTable_.try_emplace(morpheme, static_cast<int>(morphemeTable_.size()) + 1);
      code.push_back(entry->second);
    });
  };
  encode(a, codeA_);
  encode(b, codeB_);
  return toolDistance.Distance(std::span<const int>(codeA_), std::span<const int>(codeB_));
}

namespace {

// What a decoded word ends with: the reference word that replaces it (the
// first within-threshold candidate as AddCandidate files them), else the
// first candidate above the threshold, else nothing.
struct Outcome {
  enum Kind { kNone, kWithin, kAbove } kind = kNone;
  std::string_view refWord;
  int distance = 0;
};

// The distinct reference texts of one line as tries of morpheme codes, one
// trie per root, so that the texts within a distance of a decoded word are
// found by one walk that shares the rows of common prefixes and leaves every
// branch whose row already exceeds the threshold.
class CodeTrie {
 public:
  int AddRoot() { return NewNode(0); }
  void Add(int root, const std::vector<int>& code, size_t textId) {
    int node = root;
    for (const int c : code) {
      const uint64_t key = (static_cast<uint64_t>(node) << 32) | static_cast<uint32_t>(c);
      const auto [entry, added] = edges_.try_emplace(key, 0);
      if (added) {
        entry->second = NewNode(c);
        nodes_[static_cast<size_t>(entry->second)].nextSibling = nodes_[static_cast<size_t>(node)].firstChild;
        nodes_[static_cast<size_t>(node)].firstChild = entry->second;
      }
      node = entry->second;
    }
    textNext_.resize(std::max(textNext_.size(), textId + 1), -1);
    textNext_[textId] = nodes_[static_cast<size_t>(node)].firstText;
    nodes_[static_cast<size_t>(node)].firstText = static_cast<int>(textId);
  }

  // Calls found(textId, d) for every text under `root` within `limit` of
  // `word`. Insertions and deletions cost 1, so only a band of 2 limit + 1
  // cells of each row can stay within it.
  template <typename Found>
  void Within(int root, std::span<const int> word, int limit, int substitutionCost, Found&& found) {
    const int over = limit + 1;
    const int width = 2 * limit + 1;
    const auto la = static_cast<int>(word.size());
    // rows_[k * width + (j - (k - limit))]: the cell (k, j) of the row at depth k.
    const auto cell = [&](int k, int j) -> int& {
      return rows_[static_cast<size_t>(k) * static_cast<size_t>(width) + static_cast<size_t>(j - k + limit)];
    };
    const auto ensureDepth = [&](int k) {
      const size_t needed = (static_cast<size_t>(k) + 1) * static_cast<size_t>(width);
      if (rows_.size() < needed) rows_.resize(needed, over);
    };
    const auto report = [&](int node, int k) {
      if (la < k - limit || la > k + limit) return;
      const int d = cell(k, la);
      if (d > limit) return;
      for (int t = nodes_[static_cast<size_t>(node)].firstText; t >= 0; t = textNext_[static_cast<size_t>(t)]) {
        found(static_cast<size_t>(t), d);
      }
    };
    ensureDepth(0);
    for (int j = 0; j <= std::min(la, limit); ++j) cell(0, j) = j;
    report(root, 0);
    stack_.clear();
    for (int child = nodes_[static_cast<size_t>(root)].firstChild; child >= 0;
         child = nodes_[static_cast<size_t>(child)].nextSibling) {
      stack_.emplace_back(child, 1);
    }
    while (!stack_.empty()) {
      const auto [node, k] = stack_.back();
      stack_.pop_back();
      ensureDepth(k);
      const int c = nodes_[static_cast<size_t>(node)].code;
      const int first = std::max(0, k - limit);
      const int last = std::min(la, k + limit);
      const int previousFirst = std::max(0, k - 1 - limit);
      const int previousLast = std::min(la, k - 1 + limit);
      int best = over;
      for (int j = first; j <= last; ++j) {
        int value = over;
        if (j == 0) {
          value = k;
        } else {
          if (j - 1 >= previousFirst && j - 1 <= previousLast) {
            value =
                std::min(value, cell(k - 1, j - 1) + (word[static_cast<size_t>(j - 1)] == c ? 0 : substitutionCost));
          }
          if (j >= previousFirst && j <= previousLast) value = std::min(value, cell(k - 1, j) + 1);
          if (j - 1 >= first) value = std::min(value, cell(k, j - 1) + 1);
        }
        value = std::min(value, over);
        cell(k, j) = value;
        best = std::min(best, value);
      }
      if (first > last || best > limit) continue;  // nothing below can come back within
      report(node, k);
      for (int child = nodes_[static_cast<size_t>(node)].firstChild; child >= 0;
           child = nodes_[static_cast<size_t>(child)].nextSibling) {
        stack_.emplace_back(child, k + 1);
      }
    }
  }

 private:
  struct Node {
    int code = 0;
    int firstChild = -1;
    int nextSibling = -1;
    int firstText = -1;
  };
  int NewNode(int code) {
    nodes_.push_back({code, -1, -1, -1});
    return static_cast<int>(nodes_.size()) - 1;
  }

  std::vector<Node> nodes_;
  std::unordered_map<uint64_t, int> edges_;
  std::vector<int> textNext_;  // texts ending at one node, linked
  std::vector<int> rows_;
  std::vector<std::pair<int, int>> stack_;  // (node, depth)
};

}  // namespace

// The result equals filing every same-root reference word, in line order,
// with TWord::AddCandidate and taking what the rules take, but the work
// follows the related pairs. Reference words are indexed by root and by
// text; the texts within the threshold of a decoded word are found by one
// walk of its root's trie (CodeTrie), and only their positions are walked,
// in order, until 9 candidates are filed and nothing can change. That walk
// passes at most 9 positions per exact match, so it stays linear in the
// line. The one distance above the threshold that is shown is computed in
// full. Equal decoded words share one outcome.
std::string TUniMatch::ProcessSentence(const std::string& decodedLine, const std::string& referenceLine) {
  const SentenceWords decoded(decodedLine);
  const SentenceWords reference(referenceLine);

  // Morpheme codes for the whole line: only equality of codes matters to the distance.
  std::unordered_map<std::string_view, int> morphemes;
  const auto encode = [&](std::string_view token, std::vector<int>& code) {
    code.clear();
    morphemePattern_.ForEachMatch(token, [&](std::string_view morpheme) {
      code.push_back(morphemes.try_emplace(morpheme, static_cast<int>(morphemes.size()) + 1).first->second);
    });
  };

  struct Text {
    std::string_view word;
    std::vector<int> code;
    std::vector<size_t> positions;  // in the reference line, ascending
  };
  std::unordered_map<std::string_view, size_t> textIdOf;
  std::vector<Text> texts;
  struct RootGroup {
    int trieRoot = 0;
    std::vector<size_t> textIds;  // by first position
  };
  std::unordered_map<std::string_view, RootGroup> byRoot;
  CodeTrie trie;
  for (size_t j = 0; j < reference.words.size(); ++j) {
    const std::string& word = reference.words[j];
    const auto [entry, added] = textIdOf.try_emplace(word, texts.size());
    if (added) {
      texts.push_back({word, {}, {}});
      encode(word, texts.back().code);
      const auto [group, newRoot] = byRoot.try_emplace(RootOf(word));
      if (newRoot) group->second.trieRoot = trie.AddRoot();
      group->second.textIds.push_back(entry->second);
      trie.Add(group->second.trieRoot, texts.back().code, entry->second);
    }
    texts[entry->second].positions.push_back(j);
  }
  std::vector<size_t> withinStamp(texts.size(), 0);
  size_t stamp = 0;

  std::vector<int> decodedCode;
  std::vector<std::pair<size_t, int>> withinTexts;  // (text id, distance)
  // (position, index into withinTexts, index into its positions), smallest position on top.
  using Cursor = std::tuple<size_t, size_t, size_t>;
  std::priority_queue<Cursor, std::vector<Cursor>, std::greater<Cursor>> walk;
  const auto decide = [&](std::string_view word) {
    Outcome outcome;
    const auto group = byRoot.find(RootOf(word));
    if (group == byRoot.end()) return outcome;
    encode(word, decodedCode);
    withinTexts.clear();
    ++stamp;
    trie.Within(group->second.trieRoot, decodedCode, thresholdValue, toolDistance.substitutionCost,
                [&](size_t id, int d) {
                  withinTexts.emplace_back(id, d);
                  withinStamp[id] = stamp;
                });
    // The first candidate above the threshold: the earliest text of the root that is not within.
    size_t firstAbove = texts.size();
    for (const size_t id : group->second.textIds) {
      if (withinStamp[id] != stamp) {
        firstAbove = id;
        break;
      }
    }
    if (withinTexts.empty()) {
      const int d =
          toolDistance.Distance(std::span<const int>(decodedCode), std::span<const int>(texts[firstAbove].code));
      return Outcome{Outcome::kAbove, texts[firstAbove].word, d};
    }
    walk = {};
    for (size_t k = 0; k < withinTexts.size(); ++k) walk.emplace(texts[withinTexts[k].first].positions[0], k, 0);
    std::array<size_t, kMaxWithinMatches> filed{};  // indexes into withinTexts
    size_t filedCount = 0;
    while (!walk.empty() && filedCount < filed.size()) {
      const auto [position, k, next] = walk.top();
      walk.pop();
      if (withinTexts[k].second == 0) filedCount = 0;  // the exact match takes the first place
      filed[filedCount++] = k;
      const std::vector<size_t>& positions = texts[withinTexts[k].first].positions;
      if (next + 1 < positions.size()) walk.emplace(positions[next + 1], k, next + 1);
    }
    const auto& [id, d] = withinTexts[filed[0]];
    return Outcome{Outcome::kWithin, texts[id].word, d};
  };

  std::unordered_map<std::string_view, Outcome> outcomes;
  std::string line;
  for (const std::string& word : decoded.words) {
    auto [entry, added] = outcomes.try_emplace(word);
    if (added) entry->second = decide(word);
    const Outcome& outcome = entry->second;
    if (!line.empty()) line += ' ';
    switch (outcome.kind) {
      case Outcome::kWithin:
        line += outcome.refWord;
        if (outcome.distance == 0) {
          AddFullMatch(word);
        } else {
          AddReplacedMatch(word, outcome.refWord, outcome.distance);
        }
        break;
      case Outcome::kAbove:
        line += word;
        AddUnreplacedMatch(word, outcome.refWord, outcome.distance);
        break;
      case Outcome::kNone:
        line += word;
        AddNoRootMatch(word);
    }
  }
  // Words carry no blanks, but SentenceWords keeps control characters at a word's
  // edges; the joined line is trimmed as a whole.
  return std::string(TrimControls(line));
}

std::string_view StatusText(StatStatus status) {
  switch (status) {
    case StatStatus::FullMatch:
      return kFullMatch;
    case StatStatus::ReplacedMatch:
      return kReplacedMatch;
    case StatStatus::UnreplacedMatch:
      return kUnreplacedMatch;
    case StatStatus::NoRootMatch:
      break;
  }
  return kNoRootMatch;
}

TextPool::TextPool() { Release(); }

void TextPool::Release() {
  std::string().swap(chars_);
  std::vector<uint64_t>().swap(spans_);
  std::vector<uint32_t>().swap(hashes_);
  std::vector<uint32_t>().swap(slots_);
  Add({});
}

namespace {
uint32_t HashOf(std::string_view text) { return static_cast<uint32_t>(std::hash<std::string_view>{}(text)); }
}  // namespace

void TextPool::Grow() {
  std::vector<uint32_t>(std::max<size_t>(64, slots_.size() * 2), 0).swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (uint32_t id = 0; id < size(); ++id) {
    size_t slot = hashes_[id] & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = id + 1;
  }
}

uint32_t TextPool::Add(std::string_view text) {
  const uint32_t hash = HashOf(text);
  if ((spans_.size() + 1) * 2 > slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  size_t slot = hash & mask;
  for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
    const uint32_t id = slots_[slot] - 1;
    if (hashes_[id] == hash && Text(id) == text) return id;
  }
  const auto id = static_cast<uint32_t>(spans_.size());
  spans_.push_back(static_cast<uint64_t>(chars_.size()) << 24 | static_cast<uint64_t>(text.size()));
  chars_.append(text);
  hashes_.push_back(hash);
  slots_[slot] = id + 1;
  return id;
}

TStatRow TStatData::operator[](size_t row) const {
  return TStatRow{SentenceNo(row), Decoded(row), ReplacedBy(row), Distance(row), StatusText(Status(row)), Above(row)};
}

void TStatData::Add(int sentenceNo, StatStatus status, std::string_view decoded, std::string_view reference,
                    std::optional<int> distance) {
  rows_.push_back(Row{sentenceNo, distance.value_or(0), decoded_.Add(decoded), reference_.Add(reference), status,
                      distance.has_value()});
}

void TStatData::clear() {
  std::vector<Row>().swap(rows_);
  decoded_.Release();
  reference_.Release();
}

void TUniMatch::ResetStatistics() {
  if (onSuspendViews) onSuspendViews();
  currentSentenceNo = 1;
  fullMatchCount = replacedCount = unreplacedCount = noRootMatchCount = 0;
  histogram.fill(0);
  statData.clear();
}

void TUniMatch::AddRow(std::string_view decoded, StatStatus status, std::string_view reference,
                       std::optional<int> distance) {
  const size_t width = status == StatStatus::UnreplacedMatch ? TStatRow::kAboveWidth : TStatRow::kReplacedWidth;
  statData.Add(currentSentenceNo, status, decoded.substr(0, TStatRow::kDecodedWidth), reference.substr(0, width),
               distance);
}

void TUniMatch::AddFullMatch(std::string_view decoded) {
  ++fullMatchCount;
  AddRow(decoded, StatStatus::FullMatch, {}, std::nullopt);
}

void TUniMatch::AddReplacedMatch(std::string_view decoded, std::string_view reference, int d) {
  ++replacedCount;
  // A replaced distance lies in 1..thresholdValue, and the threshold never exceeds 10.
  if (d >= 1 && d <= kMaxThreshold) ++histogram[static_cast<size_t>(d)];
  histogram[0] += d;
  AddRow(decoded, StatStatus::ReplacedMatch, reference, d);
}

void TUniMatch::AddUnreplacedMatch(std::string_view decoded, std::string_view reference, int d) {
  ++unreplacedCount;
  AddRow(decoded, StatStatus::UnreplacedMatch, reference, d);
}

void TUniMatch::AddNoRootMatch(std::string_view decoded) {
  ++noRootMatchCount;
  AddRow(decoded, StatStatus::NoRootMatch, {}, std::nullopt);
}

ProcessOutcome TUniMatch::ProcessLines(const std::vector<std::string>& decoded,
                                       const std::vector<std::string>& reference, std::vector<std::string>& output) {
  ResetStatistics();
  output.clear();
  if (decoded.size() != reference.size()) return ProcessOutcome::SizeMismatch;
  output.reserve(decoded.size());
  // One row per decoded word, room made at once: a growing vector would hold
  // its rows twice while it moves them.
  size_t words = 0;
  for (const std::string& line : decoded) words += static_cast<size_t>(SentenceWords(line).wordCount);
  statData.reserve(words);
  for (size_t i = 0; i < decoded.size(); ++i) {
    output.push_back(ProcessSentence(decoded[i], reference[i]));
    ++currentSentenceNo;
  }
  return ProcessOutcome::Written;
}

ProcessOutcome TUniMatch::Process(const std::string& decodedFile, const std::string& referenceFile,
                                  const std::string& outputFile) {
  const std::vector<std::string> decoded = ReadTextLines(decodedFile);
  const std::vector<std::string> reference = ReadTextLines(referenceFile);
  std::vector<std::string> output;
  if (ProcessLines(decoded, reference, output) == ProcessOutcome::SizeMismatch) {
    return ProcessOutcome::SizeMismatch;
  }
  WriteFileAtomically(outputFile, JoinLines(output, "\r\n"));
  return ProcessOutcome::Written;
}

TStatTexts FormatStatistics(const TUniMatch& tool, const NumberSeparators& separators) {
  const int total = tool.TotalWords();
  TStatTexts texts;
  texts.totalWords = std::to_string(total);
  texts.fullMatch = std::to_string(tool.fullMatchCount);
  texts.replaced = std::to_string(tool.replacedCount);
  texts.unreplaced = std::to_string(tool.unreplacedCount);
  texts.noRootMatch = std::to_string(tool.noRootMatchCount);
  texts.avgDist = tool.replacedCount > 0
                      ? FormatFloat(",0.000", static_cast<double>(tool.histogram[0]) / tool.replacedCount, separators)
                      : "0";
  texts.fullMatchPercent = Percent(tool.fullMatchCount, total, separators);
  texts.replacedPercent = Percent(tool.replacedCount, total, separators);
  texts.unreplacedPercent = Percent(tool.unreplacedCount, total, separators);
  texts.noRootMatchPercent = Percent(tool.noRootMatchCount, total, separators);
  for (size_t d = 1; d < texts.histo.size(); ++d) {
    const int count = tool.histogram[d];
    texts.histo[d] = std::to_string(count) + " (" + Percent(count, total, separators) + ")";
  }
  return texts;
}

std::string StatDataText(const TStatData& rows) {
  std::vector<TsvRow> cells;
  cells.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const TStatRow row = rows[i];
    cells.push_back({std::to_string(row.sentenceNo), std::string(row.status), std::string(row.decodedOriginal),
                     std::string(row.replacedBy), row.distanceF ? std::to_string(*row.distanceF) : std::string(),
                     std::string(row.aboveThreshold)});
  }
  return ExportRowsText(StatDataCaptions(), cells);
}

}  // namespace kestar
