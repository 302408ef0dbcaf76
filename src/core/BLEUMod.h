// TBLEU: corpus BLEU (clipped n-gram precisions of orders 1..maxN, uniform
// weights, brevity term from the closest reference length) and the driver of
// every evaluation run.
//
// Counters indexed by n-gram order use slots 1..5; slot 0 is unused. Tables of
// distinct n-grams keep the order of first appearance and grow as needed; a
// hash index beside them makes every lookup constant time.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/NLPLib.h"
#include "core/RunResult.h"

namespace kestar {

constexpr int kMaxReferences = 11;  // files found by a reference prefix: prefix0 .. prefix10

// Distinct n-grams in order of first appearance, with a hash index. Clearing
// keeps the storage, so a table reused sentence after sentence stops
// allocating once it has seen its largest sentence. References to keys are
// valid until the next Add or clear.
class NgramTable {
 public:
  static uint64_t HashOf(std::string_view key);

  int Find(std::string_view key) const { return FindHashed(key, HashOf(key)); }
  int FindHashed(std::string_view key, uint64_t hash) const {
    for (size_t i = hash & Mask();; i = (i + 1) & Mask()) {
      const Entry& entry = index_[i];
      if (entry.generation != generation_) return -1;
      if (entry.hash == hash && keys_[static_cast<size_t>(entry.slot)] == key) return entry.slot;
    }
  }

  // Appends a key that is not in the table yet; returns its slot.
  int Add(std::string_view key) { return AddHashed(key, HashOf(key)); }

  // The slot of key, appending it when it is new.
  int FindOrAdd(std::string_view key, bool& added) {
    const uint64_t hash = HashOf(key);
    const int slot = FindHashed(key, hash);
    added = slot == -1;
    return added ? AddHashed(key, hash) : slot;
  }

  const std::string& operator[](int slot) const { return keys_[static_cast<size_t>(slot)]; }
  uint64_t HashAt(int slot) const { return hashes_[static_cast<size_t>(slot)]; }
  int size() const { return size_; }
  void clear() {
    size_ = 0;
    if (++generation_ == 0) {  // wrapped: old marks could look current
      for (Entry& entry : index_) entry.generation = 0;
      generation_ = 1;
    }
  }

 private:
  struct Entry {
    uint64_t hash = 0;
    int slot = 0;
    uint32_t generation = 0;
  };
  size_t Mask() const { return index_.size() - 1; }

  int AddHashed(std::string_view key, uint64_t hash) {
    if (2 * static_cast<size_t>(size_ + 1) > index_.size()) Grow();
    const int slot = size_++;
    if (static_cast<size_t>(slot) < keys_.size()) {
      keys_[static_cast<size_t>(slot)].assign(key);
      hashes_[static_cast<size_t>(slot)] = hash;
    } else {
      keys_.emplace_back(key);
      hashes_.push_back(hash);
    }
    Place(slot, hash);
    return slot;
  }
  void Place(int slot, uint64_t hash) {
    size_t i = hash & Mask();
    while (index_[i].generation == generation_) i = (i + 1) & Mask();
    index_[i] = Entry{hash, slot, generation_};
  }
  void Grow() {
    std::vector<Entry> old(index_.size() * 2);
    old.swap(index_);
    for (const Entry& entry : old) {
      if (entry.generation == generation_) Place(entry.slot, entry.hash);
    }
  }

  std::vector<std::string> keys_;  // slots 0 .. size_-1 in use; the rest keep their storage
  std::vector<uint64_t> hashes_;   // hash of each key
  std::vector<Entry> index_ = std::vector<Entry>(64);
  int size_ = 0;
  uint32_t generation_ = 1;
};

// One step of building an n-gram key: appends a blank and the next token and
// trims the result, so control characters at the edges of the n-gram are not
// part of its key. The key of order n+1 is the key of order n plus one step.
void AppendToNgramKey(std::string& key, const std::string& token);
// The key of tokens[start .. start+n-1].
void BuildNgramKey(const StringList& tokens, int start, int n, std::string& key);

// Finds or adds every n-gram of orders 1..maxN of `tokens` in tables[n],
// start position by start position, and calls count(n, slot, added, start)
// for each; `key` is scratch space. Each table meets its keys in the order of
// their first appearance.
template <typename Count>
void CollectNgrams(const StringList& tokens, int maxN, std::array<NgramTable, kMaxOrder + 1>& tables,
                   std::string& key, Count&& count) {
  const int tokenCount = static_cast<int>(tokens.size());
  for (int start = 0; start < tokenCount; ++start) {
    key.clear();
    for (int n = 1; n <= maxN && start + n <= tokenCount; ++n) {
      AppendToNgramKey(key, tokens[static_cast<size_t>(start + n - 1)]);
      bool added = false;
      const int slot = tables[n].FindOrAdd(key, added);
      count(n, slot, added, start);
    }
  }
}

class TBLEU {
 public:
  TBLEU();
  virtual ~TBLEU() = default;
  TBLEU(const TBLEU&) = delete;
  TBLEU& operator=(const TBLEU&) = delete;

  // maxN := min(5, n); weights[1..maxN] := 1/maxN. Callers pass 1..5.
  void SetMaxN(int n);
  // Zeroes matches, candidateNgrams, candidateLength and referenceLength.
  void ResetCounters();
  // Reference n-gram tables of the current sentence, from referenceLines.
  void BuildReferenceTables();

  // Slot of the n-gram among the first `count` slots of `table`, or -1.
  virtual int FindNgram(std::string_view ngram, const NgramTable& table, int count) const;
  virtual void ScoreSentence();
  virtual void AfterSentence() {}
  // Scores the candidate file against the given references; NaN when the run
  // ends without a score. Unreadable files throw FileError.
  virtual double Evaluate(const std::string& candidateFile, const std::vector<std::string>& referenceFiles);
  // The reference files are `referencePrefix` itself when it exists, else the
  // existing files referencePrefix0 .. referencePrefix10 in ascending order.
  double Evaluate(const std::string& candidateFile, const std::string& referencePrefix);
  static std::vector<std::string> FindReferenceFiles(const std::string& referencePrefix);

  static constexpr const char* kUnequalLinesMessage =
      "All reference files must have equal number of sentences with \r\n"
      "the number of sentences in the candidate translations file!";
  static constexpr const char* kNoReferencesMessage = "No reference files";

  // Current step.
  StringList candidateLines;    // the candidate sentence of the current step
  StringList referenceLines;    // its line in every reference, in reference order
  std::vector<int> referenceLengths;  // token count of each reference line

  PerOrder<double> precisions{};
  PerOrder<double> weights{};
  bool usePunctuation = false;
  int maxN = 4;

  // Reference tables of the current sentence (union over its references).
  PerOrder<int> refNgramCount{};
  PerOrder<NgramTable> refNgrams;
  PerOrder<std::vector<double>> currentRefCounts;  // counts in the reference being read
  PerOrder<std::vector<double>> maxRefCounts;      // largest count in any single reference

  // Corpus counters.
  PerOrder<double> matches{};
  PerOrder<int64_t> candidateNgrams{};
  int64_t candidateLength = 0;  // c
  int64_t referenceLength = 0;  // r
  int currentSentence = 0;
  int sentenceCount = 0;
  double score = 0;
  int referenceCount = 0;
  int64_t candidateWords = 0;        // filled by TBLEUMod2
  int64_t candidatePunctuation = 0;  // filled by TBLEUMod2
  int64_t referenceWords = 0;
  int64_t referencePunctuation = 0;

  // Seams to the user interface.
  std::atomic<bool> stopRequested{false};
  std::function<void()> onYield;                          // once per sentence
  std::function<void(const std::string&)> onError;        // default: standard error
  std::string lastError;  // message of the failure that ended the last run, else empty

 protected:
  // Closest reference length to c; the earliest reference wins a tie.
  int ClosestReferenceLength(int64_t c) const;
  void ReportError(const std::string& message);
  // Ends the run without a score.
  double NoScore();

  // Scratch buffers reused between sentences.
  StringList tokens_;
  std::string key_;

 private:
  double ComputeScore();
  PerOrder<NgramTable> candidateTables_;
  PerOrder<std::vector<double>> candidateCounts_;
};

}  // namespace kestar
