// TBLEU: the standard BLEU scorer: corpus BLEU (clipped n-gram precisions of
// orders 1..maxN, uniform weights, brevity term from the closest reference
// length), scored sentence by sentence for RunDriver.
//
// Counters indexed by n-gram order use slots 1..5; slot 0 is unused. Tables of
// distinct n-grams keep the order of first appearance and grow as needed; a
// hash index beside them makes every lookup constant time.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/NLPLib.h"
#include "core/NgramIds.h"
#include "core/RunResult.h"
#include "core/ScorerParams.h"
#include "core/Scores.h"

namespace kestar {

constexpr int kMaxReferences = 11;  // files found by a reference prefix: prefix0 .. prefix10

// Distinct n-grams in order of first appearance, with a hash index. Clearing
// keeps the storage, so a table reused sentence after sentence stops
// allocating once it has seen its largest sentence. Views of keys are valid
// until the next Add or clear.
//
// The keys lie one after another in one buffer, each as a record (its slot
// and length in a word, then its bytes), and the index points to records: a
// look-up that finds its key reads one place, and adding a key allocates
// nothing of its own.
class NgramTable {
 public:
  static uint64_t HashOf(std::string_view key) { return HashBytes(key); }

  int Find(std::string_view key) const { return FindHashed(key, HashOf(key)); }
  int FindHashed(std::string_view key, uint64_t hash) const {
    const int place = index_.Find(hash, [this, key](int at) { return KeyAt(at) == key; });
    return place == -1 ? -1 : SlotAt(place);
  }

  // Appends a key that is not in the table yet; returns its slot.
  int Add(std::string_view key) { return AddHashed(key, HashOf(key)); }

  // The slot of key, appending it when it is new.
  int FindOrAdd(std::string_view key, bool& added) { return FindOrAddHashed(key, HashOf(key), added); }
  int FindOrAddHashed(std::string_view key, uint64_t hash, bool& added) {
    const int slot = FindHashed(key, hash);
    added = slot == -1;
    return added ? AddHashed(key, hash) : slot;
  }
  // Asks for the memory a look-up of the hash reads first, ahead of it.
  void Prefetch(uint64_t hash) const { index_.Prefetch(hash); }
  // Later steps of asking ahead, once the index's memory is near: the place
  // of the record a look-up of the hash most likely finds (or -1), then the
  // record, then (once it is near) its slot.
  int Peek(uint64_t hash) const { return index_.Peek(hash); }
  void PrefetchRecord(int place) const {
    if (place >= 0) __builtin_prefetch(records_.data() + place);
  }
  int SlotAt(int place) const { return static_cast<int>(records_[static_cast<size_t>(place)] & 0xffffffffU); }

  std::string_view operator[](int slot) const { return KeyAt(places_[static_cast<size_t>(slot)]); }
  uint64_t HashAt(int slot) const { return hashes_[static_cast<size_t>(slot)]; }
  int size() const { return static_cast<int>(places_.size()); }
  void clear() {
    places_.clear();
    hashes_.clear();
    records_.clear();
    index_.Clear();
  }
  // Room for `count` keys in all, and for `bytes` more of keys.
  void Reserve(size_t count, size_t bytes = 0) {
    index_.Reserve(count);
    places_.reserve(count);
    hashes_.reserve(count);
    const size_t more = count - std::min(count, places_.size());
    records_.reserve(records_.size() + 2 * more + bytes / 8);
  }

 private:
  std::string_view KeyAt(int place) const {
    const auto at = static_cast<size_t>(place);
    return std::string_view(reinterpret_cast<const char*>(records_.data() + at + 1), records_[at] >> 32);
  }
  int AddHashed(std::string_view key, uint64_t hash) {
    const int slot = size();
    const size_t place = records_.size();
    records_.resize(place + 1 + (key.size() + 7) / 8);
    records_[place] = (static_cast<uint64_t>(key.size()) << 32) | static_cast<uint32_t>(slot);
    std::memcpy(records_.data() + place + 1, key.data(), key.size());
    places_.push_back(static_cast<int>(place));
    hashes_.push_back(hash);
    index_.Insert(hash, static_cast<int>(place), places_.size());
    return slot;
  }

  std::vector<uint64_t> records_;  // per key: slot and length, then the bytes, padded to a word
  std::vector<int> places_;        // record of each slot
  std::vector<uint64_t> hashes_;   // hash of each key
  SlotIndex index_;                // hashes to records
};

// One step of building an n-gram key: appends a blank and the next token and
// trims the result, so control characters at the edges of the n-gram are not
// part of its key. The key of order n+1 is the key of order n plus one step.
void AppendToNgramKey(std::string& key, std::string_view token);

// What CollectNgrams asks for ahead beside its tables: nothing.
struct NothingAhead {
  void operator()(int /*n*/, int /*slot*/) const {}
};

// Finds or adds every n-gram of orders 1..maxN of `tokens` in tables[n],
// start position by start position (on a long line, order by order), and
// calls count(n, slot, added, start) for each; `key` is scratch space. Each
// table meets its keys in the order of their first appearance. On a long line, ahead(n, slot) is called a few
// positions before count may be called with that slot (most likely), to ask
// for what count reads.
template <typename Count, typename Ahead = NothingAhead>
void CollectNgrams(const StringList& tokens, int maxN, std::array<NgramTable, kMaxOrder + 1>& tables, std::string& key,
                   Count&& count, size_t lookAheadTokens = SIZE_MAX, Ahead&& ahead = Ahead()) {
  const int tokenCount = static_cast<int>(tokens.size());
  // A long line: room for its n-grams above unigrams at once, not grown on
  // the way (unigrams repeat too much for the count to be a fair guess).
  if (tokens.size() >= lookAheadTokens) {
    // Keys of order n have at most n tokens' bytes and n - 1 blanks each.
    size_t bytes = 0;
    for (const std::string& token : tokens) bytes += token.size() + 1;
    for (int n = 2; n <= maxN; ++n) {
      const auto count = static_cast<size_t>(std::max(0, tokenCount - n + 1));
      tables[n].Reserve(static_cast<size_t>(tables[n].size()) + count, static_cast<size_t>(n) * bytes);
    }
    // Its tables outgrow the caches: order by order, so that one table's
    // memory is in use at a time, the keys of kAhead positions ahead are made
    // and their places asked for before they are looked up.
    constexpr int kAhead = 16;
    struct Made {
      std::string key;
      uint64_t hash = 0;
    };
    std::vector<Made> ring(kAhead);
    for (int n = 1; n <= maxN; ++n) {
      NgramTable& table = tables[n];
      const int starts = tokenCount - n + 1;
      const auto make = [&](int at) {
        Made& into = ring[static_cast<size_t>(at % kAhead)];
        into.key.clear();
        for (int k = at; k < at + n; ++k) AppendToNgramKey(into.key, tokens[static_cast<size_t>(k)]);
        into.hash = NgramTable::HashOf(into.key);
        table.Prefetch(into.hash);
      };
      // Nearer, once the index's memory is near: the key most likely found,
      // then what count reads of its slot.
      const auto near = [&](int at, bool record) {
        const int place = table.Peek(ring[static_cast<size_t>(at % kAhead)].hash);
        if (place < 0) return;
        if (record) {
          table.PrefetchRecord(place);
        } else {
          ahead(n, table.SlotAt(place));
        }
      };
      for (int at = 0; at < std::min(kAhead, starts); ++at) make(at);
      for (int start = 0; start < starts; ++start) {
        if (start + kAhead / 2 < starts) near(start + kAhead / 2, true);
        if (start + kAhead / 4 < starts) near(start + kAhead / 4, false);
        const Made& current = ring[static_cast<size_t>(start % kAhead)];
        bool added = false;
        const int slot = table.FindOrAddHashed(current.key, current.hash, added);
        key.assign(current.key);  // count may read the key, as on the plain path
        count(n, slot, added, start);
        if (start + kAhead < starts) make(start + kAhead);
      }
    }
    return;
  }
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

// The reference n-gram tables of one sentence: the union over its references.
struct ReferenceTables {
  PerOrder<int> count{};                    // distinct n-grams per order
  PerOrder<NgramTable> ngrams;              // in order of first appearance, reference by reference
  PerOrder<std::vector<double>> maxCounts;  // largest count of each n-gram in any single reference
  std::vector<int> lengths;                 // token count of each reference line
  // Where each n-gram first occurs: (reference, token position).
  PerOrder<std::vector<std::pair<int, int>>> firstAt;
};

// The lines of a run, read once: a candidate and its references, with the
// names the messages use.
struct TextCorpus {
  std::string candidateName;
  std::vector<std::string> candidate;
  std::vector<std::string> referenceNames;
  std::vector<std::vector<std::string>> references;  // [reference][line]
};

// The lines of a run as views held elsewhere, [reference][line] for the
// references: several systems score against one set of reference views.
struct CorpusLines {
  std::string candidateName;
  std::vector<std::string> referenceNames;
  std::span<const std::string_view> candidate;
  std::vector<std::span<const std::string_view>> references;
};

// What one sentence adds to a run's counters beyond its SentenceStats.
struct SentenceCounters {
  PerOrder<int64_t> fullMatches{};
  PerOrder<int64_t> partialMatches{};
  PerOrder<int64_t> repairedMatches{};
  int64_t candidateWords = 0;
  int64_t candidatePunctuation = 0;
  int64_t referenceWords = 0;
  int64_t referencePunctuation = 0;
};

class RunDriver;

// Thread safety: one scorer runs one Evaluate at a time. While it runs,
// another thread may set stopRequested and read the progress counters; all
// else belongs to the running thread. Scorers built from the same parameters
// may run side by side.
//
// A run is driven by RunDriver: the scorer scores one sentence at a time
// (ScoreSentence) between the BeginRun and EndRun hooks. With jobs other
// than 1 the driver scores blocks of sentences on worker scorers (MakeWorker)
// and merges them in sentence order, so every figure is the same for every
// value of jobs.
class TBLEU {
 public:
  // What a worker of a parallel run made of a block of sentences beyond
  // their figures.
  struct BlockPayload {
    virtual ~BlockPayload() = default;
  };

  explicit TBLEU(const ScorerParams& params = ScorerParams());
  virtual ~TBLEU() = default;
  TBLEU(const TBLEU&) = delete;
  TBLEU& operator=(const TBLEU&) = delete;

  const ScorerParams& params() const { return params_; }
  // Lines of this many tokens or more (for the tokeniser: 8 bytes a token)
  // look their tokens, words and n-grams up a few ahead, as their tables
  // outgrow the caches. The figures are the same either way.
  size_t lookAheadTokens = 4096;
  // Takes effect from the next run; maxN is brought into 1..5.
  virtual void SetParams(const ScorerParams& params);
  // Uniform weights of orders 1..maxN.
  double Weight(int n) const { return n >= 1 && n <= params_.maxN ? 1.0 / params_.maxN : 0.0; }

  // Scores the candidate file against the given references. The result says
  // why a run ended without a score; it is also kept as lastResult(), all
  // but the per-sentence figures, which are handed over rather than copied.
  // The onError hook is told once when a run fails.
  RunResult Evaluate(const std::string& candidateFile, const std::vector<std::string>& referenceFiles);
  // The reference files are `referencePrefix` itself when it exists, else the
  // existing files referencePrefix0 .. referencePrefix10 in ascending order.
  RunResult Evaluate(const std::string& candidateFile, const std::string& referencePrefix);
  // Scores lines already read (and, when asked, tokenised): several systems
  // share one reading of the references.
  RunResult Evaluate(const TextCorpus& corpus);
  // Scores lines held elsewhere (views valid for the run).
  RunResult Evaluate(const CorpusLines& lines);
  static std::vector<std::string> FindReferenceFiles(const std::string& referencePrefix);
  // The last run's result without its `sentences`.
  const RunResult& lastResult() const { return result_; }

  // One sentence's reference tables of n-gram texts from its reference lines,
  // for the word-level steps and for inspection; standard BLEU works on
  // token ids instead.
  void BuildReferenceTables(std::span<const std::string_view> referenceLines);
  const ReferenceTables& referenceTables() const { return refs_; }

  static constexpr const char* kUnequalLinesMessage =
      "All reference files must have equal number of sentences with "
      "the number of sentences in the candidate translations file!";
  static constexpr const char* kNoReferencesMessage = "No reference files";

  // Seams to the user interface. The caller resets stopRequested before a
  // run; a Stop set before the run starts ends it before its first sentence.
  std::atomic<bool> stopRequested{false};  // also read by the workers of a parallel run
  // Written once per sentence: kept off the cache line of stopRequested.
  alignas(64) std::atomic<int> progressSentence{0};  // the sentence being scored, 1-based
  std::atomic<int> progressTotal{0};                 // sentences of the current run
  std::function<void()> onYield;                     // once per sentence, on the running thread
  std::function<void(const std::string&)> onError;   // once per failed run; default: standard error
  // At most once per run, on the running thread: a run that goes on
  // differently than asked (fewer threads could start). Default: standard error.
  std::function<void(const std::string&)> onNote;

  // Threads of a run: 1 scores on the calling thread, 0 as many cores as the
  // work can use (RunDriver::Plan).
  int jobs = 1;
  // Smoothing of the corpus score, where it applies (CorpusSmoothingInEffect).
  BleuSmoothing corpusSmoothing = BleuSmoothing::kNone;
  static int HardwareJobs();
  // Sentences per block of a parallel run; 0: by the work (RunDriver::Plan).
  int blockSize = 0;

 protected:
  friend class RunDriver;

  // The run's hooks, on the calling thread: before the first sentence
  // (result_ holds the sentence and reference counts), after the score, or
  // instead of EndRun when a run that began ends without a score.
  virtual void BeginRun() {}
  virtual void EndRun() {}
  virtual void AbortRun() {}
  // What scoring a byte of a sentence's lines costs under the parameters and
  // observers of the next run, against standard BLEU's 1; sizes the blocks
  // and threads of a run (RunDriver::Plan).
  virtual double CostPerByte() const { return 1.0; }
  // Scores the current sentence (candidateLine_, referenceLines_, number
  // currentSentence()) into stats_ and counters_.
  virtual void ScoreSentence();
  virtual void AfterSentence() {}
  // A run that ends without a score: what a subclass's totals hold is void.
  virtual void DiscardRunTotals() {}

  // A parallel run: a scorer for one worker thread, made on the calling
  // thread after BeginRun; on the worker, hooks before and after each block;
  // on the calling thread, in sentence order, what each block made.
  virtual std::unique_ptr<TBLEU> MakeWorker() const;
  virtual void BeginBlock() {}
  virtual std::unique_ptr<BlockPayload> EndBlock() { return nullptr; }
  virtual void MergeBlock(BlockPayload& /*payload*/) {}
  // Whether the run is parallel (set before BeginRun).
  bool parallelRun() const { return parallelRun_; }

  // The standard BLEU step of a sentence on token ids: fills stats_ from
  // candidateLine_ and referenceLines_, adds the reference word counts and
  // leaves the candidate's counts in candidatePunctuation_/candidateWords_.
  void ScoreStandard();
  // Closest reference length to c; a tie goes as params().lengthTies says.
  int ClosestReferenceLength(int64_t c) const;
  int currentSentence() const { return sentence_; }

  ScorerParams params_;
  RunResult result_;           // totals of the current run; the last result after it
  SentenceStats stats_;        // figures of the current sentence
  SentenceCounters counters_;  // what else the current sentence adds
  std::string_view candidateLine_;
  std::vector<std::string_view> referenceLines_;
  ReferenceTables refs_;
  int candidatePunctuation_ = 0;
  int candidateWords_ = 0;

  // Scratch buffers reused between sentences.
  StringList tokens_;
  std::string key_;

 private:
  // Sentence i (0-based) of the lines: ScoreSentence and AfterSentence.
  void ScoreSentenceAt(const CorpusLines& lines, int i);
  // The result of the run just ended; result_ keeps all but its sentences.
  RunResult HandOverResult();
  double ComputeScore();
  // The key of tokens[start .. start+n-1] and its hash.
  // Orders go up one by one from a key whose ids are all kNone; the result
  // is `key` or, where trimming changes the pieces, a scratch key.
  const NgramKey& MakeKey(const IdTokens& tokens, int start, int n, NgramKey& key, uint64_t& rolling, uint64_t& hash,
                          bool add);
  // add: tokens new to the vocabulary get ids (the candidate); else kAbsent.
  void TokenizeIds(std::string_view line, IdTokens& tokens, int& punctuation, int& words, bool add);
  // The clipped matches per order of the current sentence's tokenised lines.
  PerOrder<int64_t> CountCleanNgrams();
  PerOrder<int64_t> CountCleanNgramsAhead();  // CountCleanNgrams on a long line
  PerOrder<int64_t> CountNgramsByKey();

  bool parallelRun_ = false;
  int sentence_ = 0;                                // 1-based number of the current sentence
  PerOrder<std::vector<double>> currentRefCounts_;  // counts in the reference being read
  // Standard BLEU on ids.
  TokenVocabulary vocabulary_;
  std::vector<uint64_t> tokenHashes_;  // TokenizeIds on a long line
  IdTokens candidateIds_;
  std::vector<IdTokens> referenceIds_;
  NgramTrie trie_;                                // candidate n-grams when every token is clean
  std::vector<int> trieNodes_;                    // a long line's node of the n-gram at each position, order by order
  std::vector<std::vector<int>> referenceNodes_;  // likewise, per reference
  NgramIdTable candidateNgrams_;                  // candidate n-grams otherwise
  // What one candidate n-gram counts in the candidate and the references.
  struct NgramCounts {
    int candidate = 0;
    int maxReference = 0;  // the largest count in any one reference
    int reference = 0;     // the count in reference `stamp`
    int stamp = -1;
    void CountInReference(int j) {
      if (stamp != j) {
        stamp = j;
        reference = 0;
      }
      if (++reference > maxReference) maxReference = reference;
    }
    int Clipped() const { return candidate < maxReference ? candidate : maxReference; }
  };
  std::vector<NgramCounts> counts_;  // per node of trie_ or slot of candidateNgrams_
  NgramKey canonical_;
};

// The line-count error: every file with its line count.
std::string UnequalLinesMessage(const std::string& candidateFile, size_t candidateLines,
                                const std::vector<std::string>& referenceFiles,
                                const std::vector<size_t>& referenceLines);

}  // namespace kestar
