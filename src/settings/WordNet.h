// The lexical database: the wordNET table loaded from a semicolon-separated
// file, and the three lookups the scorer calls through its callbacks.
//
// File: line 1 names the columns. A name is matched without regard to case
// against the fields word, senseNo, synsetID, pos and hypernymID; columns
// with other names are ignored, columns may come in any order, a field that
// no column names stays empty, and a field named twice takes the first
// column (a warning). Only a header without "word" or "synsetID" is refused;
// without "pos" or "hypernymID" the load warns that POS constraints or
// hypernyms will find nothing. Every further line is one row with as many
// values as the header has columns (one ";" at the end adds none), its k-th
// value going to the k-th column's field; blank lines are skipped. A row
// with another number of values, or with an empty word or synsetID, is
// refused with FileError "FILE, line N: ..." and the table is left as it was,
// unless skipBadRows is set: then such rows are skipped and counted. Values
// are kept whole. No quoting, no trimming (so no value can hold ";"); CR LF,
// LF and CR end lines; a UTF-8 byte order mark at the start is not text.
//
// The rows are kept ordered by word (byte order), equal words in file order.
// Every distinct value is stored once (WordNetTexts) and a row is five
// numbers; a hash index finds a word's number, and by number its first row
// and the first row (in file order) of a synset, so no lookup scans the table.
//
// IsSynonym and HypernymLevel are symmetric and cache their answers by
// PairKey in two TSZHash caches (90000 requested unless the constructor is
// told otherwise, kind 1). The caches belong
// to the database object and are never emptied, also not by Load: an
// answer once cached for a pair stays its answer. IsSynonym does not cache
// when a root has no row. The lookups may be called from several threads at
// once (the rows are only read; each cache bucket is guarded by one of a set
// of locks, so threads rarely wait for each other); Load may not run beside
// them.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "settings/SZHash.h"

namespace kestar {

class TBLEUMod2;

// One sense of a word; every value as the file has it, of any length.
struct WordNetRow {
  std::string word;
  std::string senseNo;
  std::string synsetID;
  std::string pos;
  std::string hypernymID;  // empty: the synset has no parent
  bool operator==(const WordNetRow&) const = default;
};

// What a load has to say beside the rows.
struct WordNetLoadReport {
  // "FILE: ..." or "FILE, line N: ...": missing pos or hypernymID column, a
  // column named twice, the bad rows skipped.
  std::vector<std::string> warnings;
  size_t skippedRows = 0;  // bad rows skipped under skipBadRows
};

// The smaller text, a blank, the larger (bytes compared as unsigned).
std::string PairKey(std::string_view a, std::string_view b);

// Distinct texts, each kept once in one arena of bytes and named by a number
// (in order of first appearance; 0 is the empty text), with a hash index from
// text to number, so that a table of millions of rows holds five numbers a row
// instead of five strings.
class WordNetTexts {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  WordNetTexts();
  // The number of text, adding it when it is new.
  uint32_t Intern(std::string_view text);
  // The numbers of n texts at once, as Intern in turn would give them; the
  // memory of all n is fetched in a few rounds of prefetches, so a large
  // table's cache misses overlap instead of coming one after another.
  void InternAll(const std::string_view* texts, uint32_t* ids, size_t n);
  // The number of text, or kNone.
  uint32_t Find(std::string_view text) const;
  std::string_view Text(uint32_t id) const {
    return {bytes_.data() + starts_[id], static_cast<size_t>(starts_[id + 1] - starts_[id])};
  }
  size_t size() const { return starts_.size() - 1; }

 private:
  struct Slot {
    uint32_t id = kNone;
    uint32_t hash = 0;
  };
  static uint32_t HashOf(std::string_view text);
  uint32_t InternHashed(std::string_view text, uint32_t hash);
  // Room for n more texts without passing three quarters of the slots.
  void Reserve(size_t n);

  std::vector<char> bytes_;
  std::vector<uint64_t> starts_;  // text i is bytes_[starts_[i], starts_[i + 1])
  std::vector<Slot> slots_;       // open addressing, linear probing; a power of two
};

class WordNet {
 public:
  static constexpr uint32_t kDefaultCacheSize = 90000;
  // cacheSize: the size requested of each cache; a small one makes a
  // short-lived database cheap to build (the fuzzing harnesses).
  explicit WordNet(uint32_t cacheSize = kDefaultCacheSize);
  WordNet(const WordNet&) = delete;
  WordNet& operator=(const WordNet&) = delete;

  // Replaces the rows from a file; a file of zero lines leaves them as they
  // are, a header alone empties the table. Throws FileError.
  WordNetLoadReport Load(const std::string& path);
  // Load in two steps, so that a large file can be read on another thread
  // while the lookups go on: Read touches nothing the lookups use (it reads
  // only skipBadRows) and throws as Load does; Adopt puts the rows in place
  // as Load does, and may not run beside the lookups.
  struct PendingLoad;
  PendingLoad Read(const std::string& path) const;
  void Adopt(PendingLoad load);
  // The same from bytes already in memory; `source` names them in messages.
  WordNetLoadReport LoadFromBytes(std::string_view bytes, const std::string& source = "lexical database");

  // Load skips rows with a wrong number of values or an empty word or
  // synsetID, and counts them, instead of refusing the file.
  bool skipBadRows = false;

  // True when the word has a row.
  bool HasWord(std::string_view word) const;
  // Parts of speech of the root's rows, joined with "/"; not cached.
  std::string GetPOS(std::string_view root) const;
  bool IsSynonym(std::string_view root1, std::string_view root2);
  // 1..3: parent steps from a synset of one root to a synset of the other; -1: none.
  int HypernymLevel(std::string_view root1, std::string_view root2);

  // A copy of row i (in table order) and of every row; the table itself keeps them compactly.
  WordNetRow row(size_t i) const;
  std::vector<WordNetRow> rows() const;
  // The file the rows were last loaded from; empty when none was, or when they came from bytes.
  const std::string& file() const { return file_; }
  size_t size() const { return table_.rows.size(); }

  TSZHash synonymCache;
  TSZHash hypernymCache;

 private:
  // A row as the numbers of its texts in `texts`.
  struct Row {
    uint32_t word;
    uint32_t senseNo;
    uint32_t synsetID;
    uint32_t pos;
    uint32_t hypernymID;
  };
  struct Table {
    WordNetTexts texts;
    std::vector<Row> rows;  // ordered by word (bytes), equal words in file order
    // By text number: the first row whose word it is; kNone for none.
    std::vector<uint32_t> firstRowOfWord;
    // By text number: the row first in file order whose synsetID it is; kNone for none.
    std::vector<uint32_t> firstRowOfSynset;
  };
  // The rows of a file in file order, before they are ordered and indexed.
  struct Parsed {
    WordNetTexts texts;
    std::vector<Row> rows;
  };
  Parsed Parse(std::string_view bytes, const std::string& source, WordNetLoadReport& report) const;
  static Table Ordered(Parsed parsed);
  void Replace(Table table);

  // Rows of a word: [first, last) in table_.rows.
  std::pair<size_t, size_t> RowsOf(std::string_view word) const;

  // A root's synsets and their ancestors up to three parent steps, each
  // synset as the row that comes first for it in file order. Each level is
  // a sorted set: the answers only ask whether two levels share a synset,
  // which a merge or a binary search answers in near-linear time. A parent
  // without a row of its own is left out: it can equal no synset of a row
  // and has no parent to follow.
  struct Ancestry {
    std::array<std::vector<uint32_t>, 4> levels;  // [0]: the root's synsets
  };
  Ancestry AncestryOf(std::string_view root) const;
  // The memo of AncestryOf by root, emptied by Load.
  const Ancestry& CachedAncestry(std::string_view root);

  // The lock of the buckets of both caches whose number is s modulo
  // kLockStripes, each on its own cache line, so that readers do not share one.
  static constexpr size_t kLockStripes = 1024;
  struct alignas(64) Stripe {
    std::shared_mutex mutex;
  };
  std::shared_mutex& LockOf(uint32_t bucket) const { return stripes_[bucket % kLockStripes].mutex; }
  mutable std::vector<Stripe> stripes_ = std::vector<Stripe>(kLockStripes);

  // The memo of AncestryOf, in stripes by the root's hash.
  static constexpr size_t kAncestryStripes = 64;
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  struct alignas(64) AncestryStripe {
    std::shared_mutex mutex;
    std::unordered_map<std::string, Ancestry, TextHash, std::equal_to<>> byRoot;
  };
  std::vector<AncestryStripe> ancestries_ = std::vector<AncestryStripe>(kAncestryStripes);
  // Which rows the memo is of: a number no other database or load has had.
  // Each thread keeps its own pointers into the memo (the common roots would
  // otherwise keep one stripe's lock busy) and drops them when this changes.
  std::atomic<uint64_t> epoch_;
  Table table_;
  std::string file_;

 public:
  // A file read and ordered, not yet in use.
  struct PendingLoad {
    std::string path;
    WordNetLoadReport report;
    bool hasLines = false;  // false: a file of zero lines, which changes nothing
    Table table;
  };
};

// Sets the scorer's OnGetPOS, OnIsSynonym and OnHypernymLevel to the
// database's lookups; the database must outlive their use.
void InstallLexicalLookups(WordNet& database, TBLEUMod2& scorer);

}  // namespace kestar
