// The suffix based unigram match tool, without any window.
//
// Each decoded word is compared with every reference word of its line that
// has the same root, by a Levenshtein distance over their suffix morphemes.
// (The comparisons are indexed: the cost follows the related pairs, and
// memory stays linear in the line.)
// The first reference word within `thresholdValue` replaces it (an exact
// suffix match, distance 0, takes first place and counts as a full match);
// otherwise the word is kept. Every decoded word adds one `statData` row and
// one count to exactly one of the four status counters.
//
// Capacities are unbounded (words per line, candidates, distinct morphemes),
// except the rule that at most 9 within-threshold candidates are ever filed:
// that rule decides which word replaces, so it is kept as behaviour.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/levenshteinDist.h"
#include "platform/NumberFormat.h"
#include "platform/Regex.h"

namespace kestar {

constexpr int kNoDistance = 9999;     // roots differ: no distance at all
constexpr int kMaxThreshold = 10;     // highest threshold the tool accepts
constexpr int kMaxWithinMatches = 9;  // within-threshold entries filed per word

struct TCandidate {
  std::string refWord;  // the reference token
  int refPosition = 0;  // its 1-based position in the reference line
  int distance = 0;     // suffix distance to the decoded word
};

// One decoded word of the sentence being processed.
struct TWord {
  std::string text;
  std::vector<TCandidate> withinMatches;  // distance <= threshold; at most 9
  std::vector<TCandidate> aboveMatches;   // distance > threshold; only the first is used

  int withinCount() const { return static_cast<int>(withinMatches.size()); }
  int aboveCount() const { return static_cast<int>(aboveMatches.size()); }

  // Files reference token r (position j, suffix distance d) by the threshold.
  void AddCandidate(std::string_view r, int j, int d, int thresholdValue);
};

// The decoded sentence being processed.
struct TSent {
  std::vector<TWord> tokens;
  int tokenCount() const { return static_cast<int>(tokens.size()); }
  TWord& AddWord(std::string_view decodedToken);
};

inline constexpr const char* kFullMatch = "Full Match";
inline constexpr const char* kReplacedMatch = "Replaced Match";
inline constexpr const char* kUnreplacedMatch = "Unreplaced Match";
inline constexpr const char* kNoRootMatch = "No Root Match";

// The status of a `statData` row; StatusText gives its text (kFullMatch, ...).
enum class StatStatus : uint8_t { FullMatch, ReplacedMatch, UnreplacedMatch, NoRootMatch };
std::string_view StatusText(StatStatus status);

// One row of `statData`: one decoded word. Texts are cut to their field widths;
// they are views into the table that gave the row, valid until it changes.
struct TStatRow {
  static constexpr size_t kDecodedWidth = 100;
  static constexpr size_t kReplacedWidth = 100;
  static constexpr size_t kStatusWidth = 30;
  static constexpr size_t kAboveWidth = 80;

  int sentenceNo = 0;
  std::string_view decodedOriginal;
  std::string_view replacedBy;   // "Replaced Match" only
  std::optional<int> distanceF;  // "Replaced Match" and "Unreplaced Match"
  std::string_view status;
  std::string_view aboveThreshold;  // "Unreplaced Match" only
};

// Distinct texts, each kept once, by id (0 is the empty text); a text is
// shorter than 16 MB (the rows keep at most 100 bytes).
class TextPool {
 public:
  TextPool();
  uint32_t Add(std::string_view text);  // the id, new or seen before
  std::string_view Text(uint32_t id) const {
    const uint64_t at = spans_[id];
    return std::string_view(chars_).substr(static_cast<size_t>(at >> 24), static_cast<size_t>(at & 0xFFFFFF));
  }
  uint32_t size() const { return static_cast<uint32_t>(spans_.size()); }
  void Release();  // back to the empty text only, memory freed

 private:
  void Grow();
  std::string chars_;
  std::vector<uint64_t> spans_;   // start (high 40 bits) and length (low 24 bits)
  std::vector<uint32_t> hashes_;  // by id
  std::vector<uint32_t> slots_;   // open addressing: id + 1, 0 free
};

// The rows of the statistics, compactly: 20 bytes a row, each distinct
// decoded and reference text kept once (a million rows repeat a few hundred
// thousand words).
class TStatData {
 public:
  size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  TStatRow operator[](size_t row) const;

  int SentenceNo(size_t row) const { return rows_[row].sentenceNo; }
  StatStatus Status(size_t row) const { return rows_[row].status; }
  std::optional<int> Distance(size_t row) const {
    return rows_[row].hasDistance ? std::optional<int>(rows_[row].distance) : std::nullopt;
  }
  std::string_view Decoded(size_t row) const { return decoded_.Text(rows_[row].decodedId); }
  std::string_view ReplacedBy(size_t row) const { return reference_.Text(ReplacedById(row)); }
  std::string_view Above(size_t row) const { return reference_.Text(AboveId(row)); }

  // Ids of distinct texts: equal texts have equal ids; 0 is the empty text.
  uint32_t DecodedId(size_t row) const { return rows_[row].decodedId; }
  uint32_t ReplacedById(size_t row) const {
    return rows_[row].status == StatStatus::ReplacedMatch ? rows_[row].referenceId : 0;
  }
  uint32_t AboveId(size_t row) const {
    return rows_[row].status == StatStatus::UnreplacedMatch ? rows_[row].referenceId : 0;
  }
  const TextPool& decodedTexts() const { return decoded_; }
  const TextPool& referenceTexts() const { return reference_; }

  void reserve(size_t rows) { rows_.reserve(rows); }
  // `reference` is the replacing word of a replaced match, the word above the
  // threshold of an unreplaced one, else empty.
  void Add(int sentenceNo, StatStatus status, std::string_view decoded, std::string_view reference,
           std::optional<int> distance);
  void clear();  // frees the rows and texts

 private:
  struct Row {
    int sentenceNo;
    int distance;
    uint32_t decodedId;
    uint32_t referenceId;
    StatStatus status;
    bool hasDistance;
  };
  std::vector<Row> rows_;
  TextPool decoded_;
  TextPool reference_;
};

// Column captions of `statData`, in the order the grid and the text export show them.
const std::vector<std::string>& StatDataCaptions();

// What one run over two files ended with, when no file failed.
enum class ProcessOutcome { Written, SizeMismatch };

class TUniMatch {
 public:
  TUniMatch();

  // Counters and table of the last run.
  int currentSentenceNo = 1;
  int fullMatchCount = 0;
  int replacedCount = 0;
  int unreplacedCount = 0;
  int noRootMatchCount = 0;
  std::array<int, kMaxThreshold + 1> histogram{};  // [0]: sum of replaced distances; [d]: words at d
  TStatData statData;

  int thresholdValue = 1;
  EditDistance toolDistance;  // substitutionCost 2 (doubled) unless the owner sets 1

  // Called by ResetStatistics before `statData` is emptied, so that views of
  // it stop reading rows until they are resumed.
  std::function<void()> onSuspendViews;

  static bool SameRoot(std::string_view a, std::string_view b);
  // 9999 when the roots differ; else the distance between the morpheme codes.
  int SuffixDistance(std::string_view a, std::string_view b) const;
  // The output line; appends one row and one count per decoded word.
  std::string ProcessSentence(const std::string& decodedLine, const std::string& referenceLine);

  void ResetStatistics();
  void AddFullMatch(std::string_view decoded);
  void AddReplacedMatch(std::string_view decoded, std::string_view reference, int d);
  void AddUnreplacedMatch(std::string_view decoded, std::string_view reference, int d);
  void AddNoRootMatch(std::string_view decoded);

  // A whole run: reads both files (FileError before anything changes), resets
  // the statistics, refuses files of different line counts, processes every
  // line pair and writes the output lines, each ending in CR LF, atomically.
  // A failed write throws FileError with the statistics filled.
  ProcessOutcome Process(const std::string& decodedFile, const std::string& referenceFile,
                         const std::string& outputFile);
  // The same on lines in memory; fills `output` unless the counts differ.
  ProcessOutcome ProcessLines(const std::vector<std::string>& decoded, const std::vector<std::string>& reference,
                              std::vector<std::string>& output);

  int TotalWords() const { return fullMatchCount + replacedCount + unreplacedCount + noRootMatchCount; }

 private:
  void AddRow(std::string_view decoded, StatStatus status, std::string_view reference, std::optional<int> distance);

  Regex morphemePattern_;
  // Scratch of SuffixDistance, kept between calls to spare allocations.
  mutable std::unordered_map<std::string_view, int> morphemeTable_;
  mutable std::vector<int> codeA_;
  mutable std::vector<int> codeB_;
};

// The figures of the statistics window, as texts.
struct TStatTexts {
  std::string totalWords;
  std::string fullMatch, fullMatchPercent;
  std::string replaced, replacedPercent;
  std::string avgDist;
  std::string unreplaced, unreplacedPercent;
  std::string noRootMatch, noRootMatchPercent;
  std::array<std::string, kMaxThreshold + 1> histo;  // [1..10]; [0] unused
};

// Percentages are "%" and the share of all decoded words with "0.0"; with no
// words at all they show "%0.0" rather than dividing by zero.
TStatTexts FormatStatistics(const TUniMatch& tool, const NumberSeparators& separators);

// The rows as the text export writes them: captions joined by tabs, an empty
// line, one line per row; every line ends with CR LF.
std::string StatDataText(const TStatData& rows);

}  // namespace kestar
