#include "unimatch/UniMatch.h"

#include "core/NLPLib.h"
#include "platform/TextFile.h"
#include "platform/TsvTable.h"

namespace kestar {

namespace {

std::string Cut(std::string_view text, size_t width) { return std::string(text.substr(0, width)); }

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
    if (d == 0) withinMatches.clear();                // the exact match takes the first place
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
  static const std::vector<std::string> captions{
      "Sentence", "Status", "Decoded (Original)", "Replaced By (Reference Corresponding)", "Distance",
      "Above Threshold Match"};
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
      const auto [entry, added] =
          morphemeTable_.try_emplace(morpheme, static_cast<int>(morphemeTable_.size()) + 1);
      code.push_back(entry->second);
    });
  };
  encode(a, codeA_);
  encode(b, codeB_);
  return toolDistance.Distance(std::span<const int>(codeA_), std::span<const int>(codeB_));
}

std::string TUniMatch::ProcessSentence(const std::string& decodedLine, const std::string& referenceLine) {
  const TCumle decoded(decodedLine);
  const TCumle reference(referenceLine);
  TSent sentence;
  for (const std::string& decodedWord : decoded.words) {
    TWord& word = sentence.AddWord(decodedWord);
    for (size_t j = 0; j < reference.words.size(); ++j) {
      const std::string& referenceWord = reference.words[j];
      if (!SameRoot(word.text, referenceWord)) continue;
      word.AddCandidate(referenceWord, static_cast<int>(j) + 1, SuffixDistance(word.text, referenceWord),
                        thresholdValue);
    }
  }
  std::string line;
  for (const TWord& word : sentence.tokens) {
    if (!line.empty()) line += ' ';
    if (word.withinCount() > 0) {
      const TCandidate& best = word.withinMatches.front();
      line += best.refWord;
      if (best.distance == 0) {
        AddFullMatch(word.text);
      } else {
        AddReplacedMatch(word.text, best.refWord, best.distance);
      }
    } else if (word.aboveCount() > 0) {
      const TCandidate& first = word.aboveMatches.front();
      line += word.text;
      AddUnreplacedMatch(word.text, first.refWord, first.distance);
    } else {
      line += word.text;
      AddNoRootMatch(word.text);
    }
  }
  // Words carry no blanks, but TCumle keeps control characters at a word's
  // edges; the joined line is trimmed as a whole.
  return std::string(TrimControls(line));
}

void TUniMatch::ResetStatistics() {
  if (onSuspendViews) onSuspendViews();
  currentSentenceNo = 1;
  fullMatchCount = replacedCount = unreplacedCount = noRootMatchCount = 0;
  histogram.fill(0);
  statData.clear();
}

void TUniMatch::AddRow(std::string_view decoded, const char* status, std::string_view replacedBy,
                       std::optional<int> distance, std::string_view above) {
  statData.push_back(TStatRow{currentSentenceNo, Cut(decoded, TStatRow::kDecodedWidth),
                              Cut(replacedBy, TStatRow::kReplacedWidth), distance,
                              Cut(status, TStatRow::kStatusWidth), Cut(above, TStatRow::kAboveWidth)});
}

void TUniMatch::AddFullMatch(std::string_view decoded) {
  ++fullMatchCount;
  AddRow(decoded, kFullMatch, {}, std::nullopt, {});
}

void TUniMatch::AddReplacedMatch(std::string_view decoded, std::string_view reference, int d) {
  ++replacedCount;
  // A replaced distance lies in 1..thresholdValue, and the threshold never exceeds 10.
  if (d >= 1 && d <= kMaxThreshold) ++histogram[static_cast<size_t>(d)];
  histogram[0] += d;
  AddRow(decoded, kReplacedMatch, reference, d, {});
}

void TUniMatch::AddUnreplacedMatch(std::string_view decoded, std::string_view reference, int d) {
  ++unreplacedCount;
  AddRow(decoded, kUnreplacedMatch, {}, d, reference);
}

void TUniMatch::AddNoRootMatch(std::string_view decoded) {
  ++noRootMatchCount;
  AddRow(decoded, kNoRootMatch, {}, std::nullopt, {});
}

ProcessOutcome TUniMatch::ProcessLines(const std::vector<std::string>& decoded,
                                       const std::vector<std::string>& reference,
                                       std::vector<std::string>& output) {
  ResetStatistics();
  output.clear();
  if (decoded.size() != reference.size()) return ProcessOutcome::SizeMismatch;
  output.reserve(decoded.size());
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
                      ? FormatFloat(",0.000", static_cast<double>(tool.histogram[0]) / tool.replacedCount,
                                    separators)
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

std::string StatDataText(const std::vector<TStatRow>& rows) {
  std::vector<TsvRow> cells;
  cells.reserve(rows.size());
  for (const TStatRow& row : rows) {
    cells.push_back({std::to_string(row.sentenceNo), row.status, row.decodedOriginal, row.replacedBy,
                     row.distanceF ? std::to_string(*row.distanceF) : std::string(), row.aboveThreshold});
  }
  return ExportRowsText(StatDataCaptions(), cells);
}

}  // namespace kestar
