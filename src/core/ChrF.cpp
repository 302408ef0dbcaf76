#include "core/ChrF.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <stdexcept>
#include <thread>

#include "core/Tokenizers.h"
#include "platform/BlockPool.h"

namespace kestar {
namespace {

// A character n-gram is one view; a word bigram is two.
struct NgramKey {
  std::string_view first;
  std::string_view second;
  bool operator==(const NgramKey&) const = default;
};

uint64_t HashOf(const NgramKey& key) {
  const std::hash<std::string_view> hash;
  const uint64_t h = hash(key.first);
  return key.second.empty() ? h : h ^ (hash(key.second) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2));
}

// Counts of distinct n-grams: open addressing over a power-of-two table.
// Clearing bumps a generation instead of touching the table, so a counter
// reused line after line stops allocating once it has seen its largest line.
class NgramCounts {
 public:
  struct Entry {
    uint64_t hash = 0;
    NgramKey key;
    int32_t count = 0;
    uint32_t generation = 0;
  };

  void clear() {
    used_.clear();
    if (++generation_ == 0) {  // wrapped: old marks could look current
      for (Entry& entry : table_) entry.generation = 0;
      generation_ = 1;
    }
  }

  void Add(const NgramKey& key) {
    if (2 * (used_.size() + 1) > table_.size()) Grow();
    const uint64_t hash = HashOf(key);
    Entry& entry = table_[Probe(key, hash)];
    if (entry.generation != generation_) {
      entry = Entry{hash, key, 0, generation_};
      used_.push_back(static_cast<size_t>(&entry - table_.data()));
    }
    ++entry.count;
  }

  int32_t Count(const NgramKey& key, uint64_t hash) const {
    const Entry& entry = table_[Probe(key, hash)];
    return entry.generation == generation_ ? entry.count : 0;
  }

  // Calls visit(const Entry&) for every n-gram, in order of first appearance.
  template <typename Visit>
  void ForEach(Visit&& visit) const {
    for (const size_t slot : used_) visit(table_[slot]);
  }

 private:
  // The slot holding key, else the empty slot where it would go.
  size_t Probe(const NgramKey& key, uint64_t hash) const {
    const size_t mask = table_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Entry& entry = table_[i];
      if (entry.generation != generation_ || (entry.hash == hash && entry.key == key)) return i;
    }
  }
  void Grow() {
    std::vector<Entry> old(table_.size() * 2);
    old.swap(table_);
    std::vector<size_t> used;
    used.swap(used_);
    for (const size_t slot : used) {
      const Entry& entry = old[slot];
      const size_t i = Probe(entry.key, entry.hash);
      table_[i] = entry;
      used_.push_back(i);
    }
  }

  std::vector<Entry> table_ = std::vector<Entry>(256);
  std::vector<size_t> used_;  // slots in use, in order of first appearance
  uint32_t generation_ = 1;
};

// The n-grams of one line. Keys view `chars` and the line itself, so the
// line must outlive the counts; clearing keeps the storage for the next line.
struct LineNgrams {
  std::string chars;           // the line without blanks
  std::vector<size_t> bounds;  // start of each character in chars, then chars.size()
  std::vector<std::string_view> words;
  std::array<NgramCounts, kChrfSlots> counts;
  std::array<int64_t, kChrfSlots> totals{};

  // With `characters` false, only the word slots are filled.
  void Extract(std::string_view line, int wordOrder, bool characters = true) {
    for (NgramCounts& table : counts) table.clear();
    totals.fill(0);
    if (characters) ExtractCharacters(line);
    if (wordOrder == 0) return;
    words.clear();
    ChrfWords(line, words);
    const int wordCount = static_cast<int>(words.size());
    for (int n = 1; n <= wordOrder; ++n) {
      NgramCounts& table = counts[static_cast<size_t>(kChrfCharOrder + n - 1)];
      for (int i = 0; i + n <= wordCount; ++i) {
        const std::string_view first = words[static_cast<size_t>(i)];
        table.Add(NgramKey{first, n == 2 ? words[static_cast<size_t>(i + 1)] : std::string_view()});
      }
      totals[static_cast<size_t>(kChrfCharOrder + n - 1)] = std::max(0, wordCount - n + 1);
    }
  }

  void ExtractCharacters(std::string_view line) {
    chars.clear();
    bounds.clear();
    char32_t c = 0;
    for (size_t pos = 0; pos < line.size();) {
      const size_t length = NextCharacter(line, pos, c);
      if (!IsUnicodeBlank(c)) {
        bounds.push_back(chars.size());
        chars.append(line, pos, length);
      }
      pos += length;
    }
    bounds.push_back(chars.size());
    const std::string_view text = chars;
    const int charCount = static_cast<int>(bounds.size()) - 1;
    for (int n = 1; n <= kChrfCharOrder; ++n) {
      NgramCounts& table = counts[static_cast<size_t>(n - 1)];
      for (int i = 0; i + n <= charCount; ++i) {
        const size_t begin = bounds[static_cast<size_t>(i)];
        table.Add(NgramKey{text.substr(begin, bounds[static_cast<size_t>(i + n)] - begin), {}});
      }
      totals[static_cast<size_t>(n - 1)] = std::max(0, charCount - n + 1);
    }
  }
};

// The characters of one sentence's lines (hypothesis and references) as
// numbers of 10 bits, the first character seen 0: a character n-gram of order
// n is then n numbers in one 64-bit key, compared and hashed as an integer.
// A character is its bytes (a byte that starts no valid sequence is one of
// its own), so the numbers tell apart what the byte strings tell apart.
class CharacterNumbers {
 public:
  static constexpr int kBits = 10;
  static constexpr uint32_t kLimit = 1u << kBits;

  void clear() {
    count_ = 0;
    if (++generation_ == 0) {
      for (auto& slot : single_) slot.generation = 0;
      for (auto& slot : multi_) slot.generation = 0;
      generation_ = 1;
    }
  }

  // The non-blank characters of `line` as numbers; false once the sentence
  // holds more distinct characters than numbers of kBits bits.
  bool Number(std::string_view line, std::vector<uint16_t>& numbers) {
    numbers.clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    char32_t c = 0;
    for (size_t pos = 0; pos < line.size();) {
      const unsigned char b = bytes[pos];
      if (b < 0x80) {
        ++pos;
        if (b == 0x20 || (b >= 0x09 && b <= 0x0D) || (b >= 0x1C && b <= 0x1F)) continue;  // IsUnicodeBlank
        Slot& slot = single_[b];
        if (slot.generation != generation_ && !Assign(slot)) return false;
        numbers.push_back(slot.number);
        continue;
      }
      const size_t length = NextCharacter(line, pos, c);
      uint32_t key = 0;  // the bytes, the first lowest: nonzero above the first byte when longer than one
      for (size_t i = 0; i < length; ++i) key |= static_cast<uint32_t>(bytes[pos + i]) << (8 * i);
      pos += length;
      if (IsUnicodeBlank(c)) continue;
      Slot* slot = nullptr;
      if (length == 1) {
        slot = &single_[b];
      } else {
        for (size_t i = (key * 0x9E3779B1u) >> (32 - kMultiBits);; i = (i + 1) & (multi_.size() - 1)) {
          if (multi_[i].generation != generation_ || multi_[i].key == key) {
            slot = &multi_[i];
            break;
          }
        }
        slot->key = key;
      }
      if (slot->generation != generation_ && !Assign(*slot)) return false;
      numbers.push_back(slot->number);
    }
    return true;
  }

 private:
  static constexpr int kMultiBits = kBits + 1;  // at most half full
  struct Slot {
    uint32_t key = 0;
    uint32_t generation = 0;
    uint16_t number = 0;
  };
  bool Assign(Slot& slot) {
    if (count_ == kLimit) return false;
    slot.generation = generation_;
    slot.number = static_cast<uint16_t>(count_++);
    return true;
  }

  std::array<Slot, 256> single_{};
  std::vector<Slot> multi_ = std::vector<Slot>(size_t{1} << kMultiBits);
  uint32_t count_ = 0;
  uint32_t generation_ = 1;
};

// The hypothesis's character n-grams of every order, counted by integer key
// (order in the top bits, so orders never meet); a reference's n-grams are
// only looked up, each taking one of the hypothesis's count while some is
// left, which sums min(reference count, hypothesis count) over distinct n-grams.
class CharacterNgramTable {
 public:
  void Fill(const std::vector<uint16_t>& numbers) {
    for (const size_t slot : used_) table_[slot] = Entry{};
    used_.clear();
    const size_t most = numbers.size() * kChrfCharOrder;
    size_t bits = 8;
    while ((size_t{1} << bits) < 2 * most) ++bits;
    if (table_.size() < (size_t{1} << bits)) table_.assign(size_t{1} << bits, Entry{});
    shift_ = 64 - static_cast<int>(std::countr_zero(table_.size()));
    ForEachKey(numbers, [this](int, uint64_t key) {
      Entry& entry = table_[Find(key)];
      if (entry.key == 0) {
        entry.key = key;
        used_.push_back(static_cast<size_t>(&entry - table_.data()));
      }
      ++entry.hypothesis;
      return true;
    });
  }

  // Adds the matches of a reference's characters per order to `matches`.
  // An n-gram the hypothesis lacks ends the walk from its start: every
  // longer n-gram there holds it, so the hypothesis lacks that too.
  void Match(const std::vector<uint16_t>& numbers, std::array<int64_t, kChrfSlots>& matches) {
    ForEachKey(numbers, [&](int order, uint64_t key) {
      Entry& entry = table_[Find(key)];
      if (entry.key == 0) return false;
      const int32_t take = entry.taken < entry.hypothesis ? 1 : 0;
      entry.taken += take;
      matches[static_cast<size_t>(order) - 1] += take;
      return true;
    });
    for (const size_t slot : used_) table_[slot].taken = 0;
  }

 private:
  struct Entry {
    uint64_t key = 0;  // 0: empty (a key holds its order, at least 1, in its top bits)
    int32_t hypothesis = 0;
    int32_t taken = 0;
  };

  // Every character n-gram's key (its order in the top bits), by start,
  // shortest first; a visit that returns false ends the n-grams of its start.
  template <typename Visit>
  static void ForEachKey(const std::vector<uint16_t>& numbers, Visit&& visit) {
    const size_t count = numbers.size();
    for (size_t i = 0; i < count; ++i) {
      uint64_t key = 0;
      const size_t last = std::min(count, i + kChrfCharOrder);
      for (size_t j = i; j < last; ++j) {
        key = (key << CharacterNumbers::kBits) | numbers[j];
        const int order = static_cast<int>(j - i + 1);
        if (!visit(order, key | (static_cast<uint64_t>(order) << 60))) break;
      }
    }
  }

  size_t Find(uint64_t key) const {
    const size_t mask = table_.size() - 1;
    for (size_t i = (key * 0x9E3779B97F4A7C15ULL) >> shift_;; i = (i + 1) & mask) {
      if (table_[i].key == key || table_[i].key == 0) return i;
    }
  }

  std::vector<Entry> table_;
  std::vector<size_t> used_;
  int shift_ = 64;
};

bool IsAsciiPunctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

void CheckWordOrder(int wordOrder) {
  if (wordOrder < 0 || wordOrder > kChrfMaxWordOrder) {
    throw std::invalid_argument("chrF word order must be 0, 1 or 2, not " + std::to_string(wordOrder));
  }
}

// Per thread: what a sentence's statistics are worked out in.
struct SentenceScratch {
  CharacterNumbers numbers;
  std::vector<uint16_t> hypothesisCharacters;
  std::vector<std::vector<uint16_t>> references;
  CharacterNgramTable characterNgrams;
  LineNgrams hypothesisNgrams;
  LineNgrams referenceNgrams;
};

template <typename References>
ChrfStats SentenceStats(std::string_view hypothesis, const References& references, int wordOrder, double beta,
                        ChrfSmoothing smoothing) {
  CheckWordOrder(wordOrder);
  thread_local SentenceScratch scratch;
  // Character n-grams as integer keys, unless the sentence holds too many
  // distinct characters for them; then as strings, with the word n-grams.
  scratch.numbers.clear();
  bool numbered = scratch.numbers.Number(hypothesis, scratch.hypothesisCharacters);
  if (scratch.references.size() < references.size()) scratch.references.resize(references.size());
  for (size_t j = 0; numbered && j < references.size(); ++j) {
    numbered = scratch.numbers.Number(references[j], scratch.references[j]);
  }
  LineNgrams& hypothesisNgrams = scratch.hypothesisNgrams;
  LineNgrams& referenceNgrams = scratch.referenceNgrams;
  hypothesisNgrams.Extract(hypothesis, wordOrder, !numbered);
  if (numbered) scratch.characterNgrams.Fill(scratch.hypothesisCharacters);
  const int slots = kChrfCharOrder + wordOrder;
  const auto totalsOf = [](size_t characters, int n) {
    return std::max<int64_t>(0, static_cast<int64_t>(characters) - n + 1);
  };

  ChrfStats best;
  double bestScore = -1;
  for (size_t j = 0; j < references.size(); ++j) {
    const std::string_view reference = references[j];
    referenceNgrams.Extract(reference, wordOrder, !numbered);
    ChrfStats stats;
    if (numbered) {
      scratch.characterNgrams.Match(scratch.references[j], stats.matches);
      for (int n = 1; n <= kChrfCharOrder; ++n) {
        stats.hypothesisNgrams[static_cast<size_t>(n - 1)] = totalsOf(scratch.hypothesisCharacters.size(), n);
        stats.referenceNgrams[static_cast<size_t>(n - 1)] = totalsOf(scratch.references[j].size(), n);
      }
    }
    for (int k = numbered ? kChrfCharOrder : 0; k < slots; ++k) {
      const auto slot = static_cast<size_t>(k);
      const NgramCounts& hypothesisCounts = hypothesisNgrams.counts[slot];
      int64_t matches = 0;
      referenceNgrams.counts[slot].ForEach([&](const NgramCounts::Entry& entry) {
        matches += std::min(entry.count, hypothesisCounts.Count(entry.key, entry.hash));
      });
      stats.hypothesisNgrams[slot] = hypothesisNgrams.totals[slot];
      stats.referenceNgrams[slot] = referenceNgrams.totals[slot];
      stats.matches[slot] = matches;
    }
    const double score = ChrfScore(stats, wordOrder, beta, smoothing);
    if (score > bestScore) {
      bestScore = score;
      best = stats;
    }
  }
  return best;
}

}  // namespace

ChrfStats& ChrfStats::operator+=(const ChrfStats& other) {
  for (size_t k = 0; k < kChrfSlots; ++k) {
    hypothesisNgrams[k] += other.hypothesisNgrams[k];
    referenceNgrams[k] += other.referenceNgrams[k];
    matches[k] += other.matches[k];
  }
  return *this;
}

void ChrfWords(std::string_view line, std::vector<std::string_view>& words) {
  thread_local std::vector<std::string_view> pieces;
  pieces.clear();
  SplitAtUnicodeBlanks(line, pieces);
  for (const std::string_view piece : pieces) {
    // A piece of one multi-byte character holds no ASCII byte, so it is kept
    // whole as a one-character piece is.
    if (piece.size() > 1 && IsAsciiPunctuation(piece.back())) {
      words.push_back(piece.substr(0, piece.size() - 1));
      words.push_back(piece.substr(piece.size() - 1));
    } else if (piece.size() > 1 && IsAsciiPunctuation(piece.front())) {
      words.push_back(piece.substr(0, 1));
      words.push_back(piece.substr(1));
    } else {
      words.push_back(piece);
    }
  }
}

ChrfStats ChrfSentenceStats(std::string_view hypothesis, const std::vector<std::string>& references, int wordOrder,
                            double beta, ChrfSmoothing smoothing) {
  return SentenceStats(hypothesis, references, wordOrder, beta, smoothing);
}

ChrfStats ChrfSentenceStats(std::string_view hypothesis, const std::vector<std::string_view>& references, int wordOrder,
                            double beta, ChrfSmoothing smoothing) {
  return SentenceStats(hypothesis, references, wordOrder, beta, smoothing);
}

std::vector<ChrfStats> ChrfSentencesStats(std::span<const std::string_view> hypotheses,
                                          std::span<const std::span<const std::string_view>> references, int wordOrder,
                                          int threads) {
  CheckWordOrder(wordOrder);
  std::vector<ChrfStats> stats(hypotheses.size());
  // Blocks of lines small enough to share out evenly, large enough that a
  // block's scratch tables are warm.
  constexpr size_t kBlockLines = 512;
  const size_t blocks = (hypotheses.size() + kBlockLines - 1) / kBlockLines;
  const auto work = [&](int, int block, const std::atomic<bool>&) {
    std::vector<std::string_view> refs(references.size());
    const size_t begin = static_cast<size_t>(block) * kBlockLines;
    const size_t end = std::min(hypotheses.size(), begin + kBlockLines);
    for (size_t i = begin; i < end; ++i) {
      for (size_t j = 0; j < refs.size(); ++j) refs[j] = references[j][i];
      stats[i] = ChrfSentenceStats(hypotheses[i], refs, wordOrder);
    }
  };
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  threads = static_cast<int>(std::min(static_cast<size_t>(threads), blocks));
  if (threads <= 1) {
    const std::atomic<bool> cancelled{false};
    for (size_t block = 0; block < blocks; ++block) work(0, static_cast<int>(block), cancelled);
    return stats;
  }
  const int count = static_cast<int>(blocks);
  OrderedBlockPool::Run(threads, count, count, work, [](int) { return true; });
  return stats;
}

double ChrfScore(const ChrfStats& stats, int wordOrder, double beta, ChrfSmoothing smoothing) {
  CheckWordOrder(wordOrder);
  constexpr double kEpsilon = 1e-16;
  const double factor = beta * beta;
  const int slots = kChrfCharOrder + wordOrder;
  double precisionSum = 0;
  double recallSum = 0;
  double fScoreSum = 0;  // for epsilon smoothing
  int effectiveOrder = 0;
  for (int k = 0; k < slots; ++k) {
    const auto slot = static_cast<size_t>(k);
    const int64_t hypothesisNgrams = stats.hypothesisNgrams[slot];
    const int64_t referenceNgrams = stats.referenceNgrams[slot];
    const auto matches = static_cast<double>(stats.matches[slot]);
    const double precision = hypothesisNgrams > 0 ? matches / static_cast<double>(hypothesisNgrams) : kEpsilon;
    const double recall = referenceNgrams > 0 ? matches / static_cast<double>(referenceNgrams) : kEpsilon;
    const double denominator = factor * precision + recall;
    fScoreSum += denominator > 0 ? (1 + factor) * precision * recall / denominator : kEpsilon;
    if (hypothesisNgrams > 0 && referenceNgrams > 0) {
      precisionSum += precision;
      recallSum += recall;
      ++effectiveOrder;
    }
  }
  if (smoothing == ChrfSmoothing::kEpsilon) return fScoreSum / slots;
  if (effectiveOrder == 0) return 0;
  const double precision = precisionSum / effectiveOrder;
  const double recall = recallSum / effectiveOrder;
  if (precision + recall == 0) return 0;
  return (1 + factor) * precision * recall / (factor * precision + recall);
}

}  // namespace kestar
