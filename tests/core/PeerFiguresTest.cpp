// The figures of the shared WMT17 English-Finnish files in peer-figures:
// chrF and chrF++ (corpus and sentence) from ChrF, and BLEU of the files
// tokenised and lower-cased by Tokenizers and scored by the standard scorer.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "core/BLEUMod.h"
#include "core/ChrF.h"
#include "core/Tokenizers.h"
#include "platform/TextFile.h"
#include "platform/TsvTable.h"

namespace kestar {
namespace {

const std::string kData = std::string(KESTAR_SHARED_DATA) + "/wmt17-enfi/";
const std::string kPeer = std::string(KESTAR_SHARED_DATA) + "/peer-figures/";
const std::string kRefA = "newstest2017-enfi.ref.A.fi";
const std::string kRefB = "newstest2017-enfi.ref.B.fi";
const std::map<std::string, std::string> kSystems = {{"pbsmt", "hyp.HY-pbsmt-constrained.fi"},
                                                     {"hnmt", "hyp.hnmt-run105-106-ens.fi"}};

// Just enough JSON for corpus-scores.json: objects, arrays, strings without
// escapes beyond \" and \\, numbers, true, false, null.
struct Json {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  bool flag = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> members;

  const Json& operator[](const std::string& key) const {
    static const Json none;
    const auto found = members.find(key);
    return found == members.end() ? none : found->second;
  }
};

class JsonReader {
 public:
  explicit JsonReader(std::string text) : text_(std::move(text)) {}
  Json Read() {
    Json value = Value();
    Skip();
    if (pos_ != text_.size()) Fail();
    return value;
  }

 private:
  [[noreturn]] void Fail() const { throw std::runtime_error("bad JSON at " + std::to_string(pos_)); }
  void Skip() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  bool Take(char c) {
    Skip();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  std::string String() {
    if (!Take('"')) Fail();
    std::string out;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      if (text_[pos_] == '\\') ++pos_;
      out += text_[pos_++];
    }
    if (!Take('"')) Fail();
    return out;
  }
  Json Value() {
    Json value;
    Skip();
    if (Take('{')) {
      value.kind = Json::kObject;
      if (Take('}')) return value;
      do {
        std::string key = String();
        if (!Take(':')) Fail();
        value.members[key] = Value();
      } while (Take(','));
      if (!Take('}')) Fail();
    } else if (Take('[')) {
      value.kind = Json::kArray;
      if (Take(']')) return value;
      do value.items.push_back(Value());
      while (Take(','));
      if (!Take(']')) Fail();
    } else if (pos_ < text_.size() && text_[pos_] == '"') {
      value.kind = Json::kString;
      value.text = String();
    } else if (text_.compare(pos_, 4, "true") == 0 || text_.compare(pos_, 5, "false") == 0) {
      value.kind = Json::kBool;
      value.flag = text_[pos_] == 't';
      pos_ += value.flag ? 4 : 5;
    } else if (text_.compare(pos_, 4, "null") == 0) {
      pos_ += 4;
    } else {
      char* end = nullptr;
      value.kind = Json::kNumber;
      value.number = std::strtod(text_.c_str() + pos_, &end);
      if (end == text_.c_str() + pos_) Fail();
      pos_ = static_cast<size_t>(end - text_.c_str());
    }
    return value;
  }

  std::string text_;
  size_t pos_ = 0;
};

class PeerFigures : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::SharedDataPresent()) GTEST_SKIP() << "shared data folder absent: " << KESTAR_SHARED_DATA;
  }

  static const std::vector<std::string>& Lines(const std::string& file) {
    static std::map<std::string, std::vector<std::string>> cache;
    auto found = cache.find(file);
    if (found == cache.end()) found = cache.emplace(file, ReadTextLines(kData + file)).first;
    return found->second;
  }

  static const Json& Records() {
    static const Json records = JsonReader(test::ReadAll(kPeer + "corpus-scores.json")).Read();
    return records;
  }

  static std::vector<std::string> ReferenceNames(const Json& record) {
    std::vector<std::string> names;
    for (const Json& name : record["references"].items) names.push_back(name.text);
    return names;
  }
};

// The corpus statistics of a system against the given references.
ChrfStats CorpusChrf(const std::string& candidate, const std::vector<std::string>& referenceNames, int wordOrder,
                     const std::function<const std::vector<std::string>&(const std::string&)>& lines) {
  const std::vector<std::string>& hypotheses = lines(candidate);
  std::vector<const std::vector<std::string>*> references;
  for (const std::string& name : referenceNames) references.push_back(&lines(name));
  ChrfStats total;
  std::vector<std::string_view> sentenceReferences;
  for (size_t i = 0; i < hypotheses.size(); ++i) {
    sentenceReferences.clear();
    for (const auto* reference : references) sentenceReferences.push_back((*reference)[i]);
    total += ChrfSentenceStats(hypotheses[i], sentenceReferences, wordOrder);
  }
  return total;
}

TEST_F(PeerFigures, CorpusChrfAndChrfPlusPlus) {
  int checked = 0;
  for (const Json& record : Records().items) {
    if (record["metric"].text != "chrf") continue;
    const int wordOrder = static_cast<int>(record["word_order"].number);
    const std::vector<std::string> references = ReferenceNames(record);
    const ChrfStats stats = CorpusChrf(record["candidate"].text, references, wordOrder, Lines);
    EXPECT_NEAR(100 * ChrfScore(stats, wordOrder), record["score"].number, 1e-12)
        << record["candidate"].text << " word order " << wordOrder << ", " << references.size() << " references";
    ++checked;
  }
  EXPECT_EQ(checked, 8);
}

TEST_F(PeerFigures, SentenceChrfAndChrfPlusPlusAgainstA) {
  for (const auto& [system, file] : kSystems) {
    const std::string table = kPeer + "sentence-scores." + system + ".A.tsv";
    const std::vector<TsvRecord> rows = ReadTsvTable(table, {"line", "bleu", "chrf", "chrfpp"});
    const std::vector<std::string>& hypotheses = Lines(file);
    const std::vector<std::string>& references = Lines(kRefA);
    ASSERT_EQ(rows.size(), hypotheses.size()) << table;
    int wrong = 0;
    for (const TsvRecord& row : rows) {
      const size_t i = std::stoul(row.fields[0]) - 1;
      const std::vector<std::string_view> reference{references[i]};
      const double chrf = 100 * ChrfScore(ChrfSentenceStats(hypotheses[i], reference, 0), 0);
      const double chrfpp = 100 * ChrfScore(ChrfSentenceStats(hypotheses[i], reference, 2), 2);
      const bool same = std::abs(chrf - std::strtod(row.fields[2].c_str(), nullptr)) <= 1e-12 &&
                        std::abs(chrfpp - std::strtod(row.fields[3].c_str(), nullptr)) <= 1e-12;
      if (!same && ++wrong <= 5) {
        ADD_FAILURE() << system << " line " << i + 1 << ": chrF " << chrf << " / " << row.fields[2] << ", chrF++ "
                      << chrfpp << " / " << row.fields[3];
      }
    }
    EXPECT_EQ(wrong, 0) << system << ": sentences whose chrF or chrF++ differ";
  }
}

struct BleuFigures {
  std::array<int64_t, 4> counts{};
  std::array<int64_t, 4> totals{};
  int64_t sysLen = 0;
  int64_t refLen = 0;
  double score = 0;  // 0..100
};

// Standard BLEU (orders 1..4, punctuation tokens counted) of files on disk:
// the one place that calls the scorer.
BleuFigures StandardBleu(const std::string& candidate, const std::vector<std::string>& references) {
  ScorerParams params;
  params.usePunctuation = true;
  params.maxN = 4;
  TBLEU scorer(params);
  const RunResult result = scorer.Evaluate(candidate, references);
  EXPECT_TRUE(result.error.empty()) << result.error;
  BleuFigures figures;
  figures.score = 100 * result.score;
  for (int n = 1; n <= 4; ++n) {
    figures.counts[static_cast<size_t>(n - 1)] = static_cast<int64_t>(result.matches[n]);
    figures.totals[static_cast<size_t>(n - 1)] = result.candidateNgrams[n];
  }
  figures.sysLen = result.candidateLength;
  figures.refLen = result.referenceLength;
  return figures;
}

int TokenCount(std::string_view line) {
  StringList tokens;
  Tokenize(line, tokens, false);
  return static_cast<int>(tokens.size());
}

// Sum over sentences of the reference length closest to the candidate's,
// a tie going to the shorter reference (the peer's rule) or to the earlier.
int64_t ClosestReferenceLengths(const std::vector<std::string>& candidate,
                                const std::vector<std::vector<std::string>>& references, bool shorterWins) {
  int64_t total = 0;
  for (size_t i = 0; i < candidate.size(); ++i) {
    const int c = TokenCount(candidate[i]);
    int best = -1;
    for (const auto& reference : references) {
      const int r = TokenCount(reference[i]);
      const bool closer = best < 0 || std::abs(r - c) < std::abs(best - c);
      const bool tieShorter = best >= 0 && std::abs(r - c) == std::abs(best - c) && r < best;
      if (closer || (shorterWins && tieShorter)) best = r;
    }
    total += best;
  }
  return total;
}

// The peer splits tokens at every Unicode blank; the standard scorer only at
// space and tab. The number of tokens the peer sees in `lines` beyond ours.
int64_t TokensSplitAtOtherBlanks(const std::vector<std::string>& lines) {
  int64_t extra = 0;
  std::vector<std::string_view> words;
  for (const std::string& line : lines) {
    words.clear();
    SplitAtUnicodeBlanks(line, words);
    extra += static_cast<int64_t>(words.size()) - TokenCount(line);
  }
  return extra;
}

TEST_F(PeerFigures, BleuOfTokenisedAndLowerCasedFiles) {
  test::ScratchDir dir;
  // Lines of each input as the scorer reads them, keyed by their file name in dir.
  std::map<std::string, std::vector<std::string>> prepared;
  const auto prepare = [&](const std::string& file, InputTokenizer kind, bool lowercase, bool splitAtAllBlanks) {
    const std::string key = std::string(TokenizerName(kind)) + (lowercase ? ".lc." : ".mixed.") +
                            (splitAtAllBlanks ? "blanks." : "") + file;
    if (!prepared.count(key)) {
      LineTokenizer tokenizer(kind, lowercase);
      std::vector<std::string>& lines = prepared[key];
      std::vector<std::string_view> words;
      for (const std::string& line : Lines(file)) {
        const std::string text = tokenizer.Apply(line);
        if (!splitAtAllBlanks) {
          lines.push_back(text);
          continue;
        }
        words.clear();
        SplitAtUnicodeBlanks(text, words);
        std::string joined;
        for (const std::string_view word : words) joined.append(joined.empty() ? "" : " ").append(word);
        lines.push_back(std::move(joined));
      }
      WriteFileAtomically(dir.File(key), JoinLines(lines, "\n"));
    }
    return key;
  };

  int checked = 0;
  for (const Json& record : Records().items) {
    if (record["metric"].text != "bleu") continue;
    const std::string tokenize = record["tokenize"].text;
    const bool lowercase = record["lowercase"].flag;
    if (tokenize == "none" && !lowercase) continue;  // the standard scorer's own figures
    const std::optional<InputTokenizer> kind = ParseTokenizerName(tokenize);
    ASSERT_TRUE(kind) << tokenize;
    const std::string what = record["candidate"].text + " tokenize " + tokenize + (lowercase ? " lowercase" : "") +
                             ", " + std::to_string(record["references"].items.size()) + " references";
    SCOPED_TRACE(what);
    const auto sysLen = static_cast<int64_t>(record["sys_len"].number);
    const auto refLen = static_cast<int64_t>(record["ref_len"].number);

    // Tokenisers other than none leave no blank but the space, so both tools
    // see the same tokens. With none, a line holding another blank (hnmt line
    // 1513 has a no-break space) has more tokens for the peer: the figures
    // then differ by exactly those tokens, and agree once every blank splits.
    bool splitAtAllBlanks = false;
    if (*kind == InputTokenizer::kNone) {
      const std::string plain = prepare(record["candidate"].text, *kind, lowercase, false);
      const int64_t extra = TokensSplitAtOtherBlanks(prepared[plain]);
      if (extra > 0) {
        std::vector<std::string> references;
        for (const std::string& name : ReferenceNames(record)) {
          references.push_back(dir.File(prepare(name, *kind, lowercase, false)));
          EXPECT_EQ(TokensSplitAtOtherBlanks(prepared[references.back().substr(dir.File("").size())]), 0);
        }
        EXPECT_EQ(StandardBleu(dir.File(plain), references).sysLen + extra, sysLen);
        splitAtAllBlanks = true;
      }
    }

    const std::string candidate = prepare(record["candidate"].text, *kind, lowercase, splitAtAllBlanks);
    std::vector<std::string> referenceFiles;
    std::vector<std::vector<std::string>> referenceLines;
    for (const std::string& name : ReferenceNames(record)) {
      const std::string key = prepare(name, *kind, lowercase, splitAtAllBlanks);
      referenceFiles.push_back(dir.File(key));
      referenceLines.push_back(prepared[key]);
    }
    const BleuFigures ours = StandardBleu(dir.File(candidate), referenceFiles);

    std::array<int64_t, 4> counts{};
    std::array<int64_t, 4> totals{};
    for (size_t n = 0; n < 4; ++n) {
      counts[n] = static_cast<int64_t>(record["counts"].items[n].number);
      totals[n] = static_cast<int64_t>(record["totals"].items[n].number);
    }
    EXPECT_EQ(ours.counts, counts);
    EXPECT_EQ(ours.totals, totals);
    EXPECT_EQ(ours.sysLen, sysLen);
    // Both tie rules, counted on the same tokens: the peer's is the shorter
    // reference, the standard scorer's the earlier one.
    const std::vector<std::string>& candidateLines = prepared[candidate];
    EXPECT_EQ(ClosestReferenceLengths(candidateLines, referenceLines, true), refLen);
    EXPECT_EQ(ClosestReferenceLengths(candidateLines, referenceLines, false), ours.refLen);
    if (ours.refLen == refLen) {
      EXPECT_NEAR(ours.score, record["score"].number, 1e-12);
    } else {
      EXPECT_GT(referenceLines.size(), 1u) << "one reference has no tie to break";
    }
    ++checked;
  }
  EXPECT_EQ(checked, 28);
}

}  // namespace
}  // namespace kestar
