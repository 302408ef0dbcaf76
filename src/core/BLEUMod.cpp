#include "core/BLEUMod.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <thread>

#include "core/RunDriver.h"
#include "core/Scores.h"
#include "platform/TextFile.h"

namespace kestar {

namespace {

bool EdgesAreClean(std::string_view token) {
  return !token.empty() && !IsTrimmable(token.front()) && !IsTrimmable(token.back());
}

}  // namespace

void AppendToNgramKey(std::string& key, std::string_view token) {
  if (EdgesAreClean(token)) {
    if (key.empty()) {
      key.assign(token);
    } else {
      key += ' ';
      key += token;
    }
    return;
  }
  key += ' ';
  key += token;
  size_t end = key.size();
  while (end > 0 && IsTrimmable(key[end - 1])) --end;
  key.resize(end);
  size_t begin = 0;
  while (begin < key.size() && IsTrimmable(key[begin])) ++begin;
  key.erase(0, begin);
}

TBLEU::TBLEU(const ScorerParams& params) {
  SetParams(params);
  onError = [](const std::string& message) { std::cerr << message << '\n'; };
  onNote = [](const std::string& message) { std::cerr << message << '\n'; };
}

void TBLEU::SetParams(const ScorerParams& params) {
  params_ = params;
  params_.maxN = std::clamp(params_.maxN, 1, kMaxOrder);
}

void TBLEU::BuildReferenceTables(std::span<const std::string_view> referenceLines) {
  const int maxN = params_.maxN;
  for (int n = 1; n <= maxN; ++n) {
    refs_.ngrams[n].clear();
    refs_.count[n] = 0;
    refs_.maxCounts[n].clear();
    refs_.firstAt[n].clear();
  }
  refs_.lengths.clear();
  int reference = 0;
  for (const std::string_view line : referenceLines) {
    int punctuationCount = 0;
    int wordCount = 0;
    TokenizeAndCount(line, tokens_, !params_.usePunctuation, punctuationCount, wordCount);
    const int tokenCount = static_cast<int>(tokens_.size());
    refs_.lengths.push_back(tokenCount);
    counters_.referenceWords += wordCount;
    counters_.referencePunctuation += punctuationCount;
    for (int n = 1; n <= maxN; ++n) currentRefCounts_[n].assign(static_cast<size_t>(refs_.ngrams[n].size()), 0.0);
    CollectNgrams(
        tokens_, maxN, refs_.ngrams, key_,
        [this, reference](int n, int slot, bool added, int start) {
          if (added) {
            currentRefCounts_[n].push_back(1);
            ++refs_.count[n];
            refs_.firstAt[n].emplace_back(reference, start);
          } else {
            currentRefCounts_[n][static_cast<size_t>(slot)] += 1;
          }
        },
        lookAheadTokens, [this](int n, int slot) { __builtin_prefetch(currentRefCounts_[n].data() + slot); });
    for (int n = 1; n <= maxN; ++n) {
      const std::vector<double>& current = currentRefCounts_[n];
      std::vector<double>& maximum = refs_.maxCounts[n];
      maximum.resize(current.size(), 0.0);
      for (size_t slot = 0; slot < current.size(); ++slot) {
        if (current[slot] > maximum[slot]) maximum[slot] = current[slot];
      }
    }
    ++reference;
  }
}

int TBLEU::ClosestReferenceLength(int64_t c) const {
  if (refs_.lengths.empty()) return 0;
  const bool shorter = params_.lengthTies == LengthTies::kShorter;
  int64_t best = refs_.lengths.front();
  for (const int length : refs_.lengths) {
    const int64_t distance = std::llabs(length - c);
    const int64_t bestDistance = std::llabs(best - c);
    if (distance < bestDistance || (shorter && distance == bestDistance && length < best)) best = length;
  }
  return static_cast<int>(best);
}

void TBLEU::TokenizeIds(std::string_view line, IdTokens& tokens, int& punctuation, int& words, bool add) {
  tokens.text.clear();
  tokens.ids.clear();
  unsigned char unclean = 0;
  int punctuationCount = 0;
  int kept = 0;
  const bool dropPunctuation = !params_.usePunctuation;
  // A long line: the tokens first, then their ids, each token's place in
  // the vocabulary asked for ahead, as the vocabulary outgrows the caches.
  const bool ahead = line.size() / 8 >= lookAheadTokens;
  tokenHashes_.clear();
  if (ahead) {
    // Room for about a token per 8 bytes at once, not grown (and copied) on the way.
    tokens.text.reserve(line.size() / 8);
    tokens.ids.reserve(line.size() / 8);
    tokenHashes_.reserve(line.size() / 8);
  }
  ForEachHashedToken(line, [&](std::string_view token, uint64_t hash) {
    const bool isPunctuation = IsPunctuationChar(token.front());
    punctuationCount += isPunctuation ? 1 : 0;
    if (dropPunctuation && isPunctuation) return;
    ++kept;
    tokens.text.push_back(token);
    if (ahead) {
      tokenHashes_.push_back(hash);
    } else {
      tokens.ids.push_back(add ? vocabulary_.IdHashed(token, hash) : vocabulary_.FindHashed(token, hash));
    }
    unclean |= static_cast<unsigned char>(IsTrimmable(token.front()) | IsTrimmable(token.back()));
  });
  if (ahead) {
    constexpr size_t kAhead = 32;
    const size_t count = tokens.text.size();
    if (add) vocabulary_.Reserve(vocabulary_.size() + count / 4);
    for (size_t k = 0; k < std::min(kAhead, count); ++k) vocabulary_.Prefetch(tokenHashes_[k]);
    for (size_t k = 0; k < count; ++k) {
      if (k + kAhead < count) vocabulary_.Prefetch(tokenHashes_[k + kAhead]);
      if (k + kAhead / 2 < count) vocabulary_.PrefetchText(tokenHashes_[k + kAhead / 2]);
      if (k + kAhead / 4 < count) vocabulary_.PrefetchBytes(tokenHashes_[k + kAhead / 4]);
      const std::string_view token = tokens.text[k];
      tokens.ids.push_back(add ? vocabulary_.IdHashed(token, tokenHashes_[k])
                               : vocabulary_.FindHashed(token, tokenHashes_[k]));
    }
  }
  tokens.allClean = unclean == 0;
  punctuation = punctuationCount;
  words = dropPunctuation ? kept : kept - punctuationCount;
}

const NgramKey& TBLEU::MakeKey(const IdTokens& tokens, int start, int n, NgramKey& key, uint64_t& rolling,
                               uint64_t& hash, bool add) {
  const auto first = static_cast<size_t>(start);
  const auto last = static_cast<size_t>(start + n - 1);
  key.order = n;
  key.ids[static_cast<size_t>(n - 1)] = tokens.ids[last];
  rolling = NgramHashStep(rolling, tokens.ids[last]);
  // Each step trims the key's end, and the first its start: with the first
  // byte and every token's last byte above 0x20 nothing is trimmed and the
  // pieces are the tokens.
  bool clean = !IsTrimmable(tokens.text[first].front());
  for (size_t k = first; k <= last && clean; ++k) clean = !IsTrimmable(tokens.text[k].back());
  if (clean) {
    hash = NgramHashFinish(rolling, n);
    return key;
  }
  // Trimming reaches into the n-gram: split its text key into pieces.
  key_.clear();
  for (size_t k = first; k <= last; ++k) AppendToNgramKey(key_, tokens.text[k]);
  canonical_.order = n;
  canonical_.ids.fill(TokenVocabulary::kNone);
  size_t pieces = 0;
  size_t begin = 0;
  while (begin < key_.size()) {
    size_t end = key_.find(' ', begin);
    if (end == std::string::npos) end = key_.size();
    const std::string_view piece = std::string_view(key_).substr(begin, end - begin);
    canonical_.ids[pieces++] = add ? vocabulary_.IdOfCopy(piece) : vocabulary_.Find(piece);
    begin = end + 1;
  }
  hash = NgramHashOf(canonical_);
  return canonical_;
}

void TBLEU::ScoreStandard() {
  const int maxN = params_.maxN;
  vocabulary_.Clear();
  TokenizeIds(candidateLine_, candidateIds_, candidatePunctuation_, candidateWords_, true);
  const int c = static_cast<int>(candidateIds_.ids.size());
  refs_.lengths.clear();
  if (referenceIds_.size() < referenceLines_.size()) referenceIds_.resize(referenceLines_.size());
  for (size_t j = 0; j < referenceLines_.size(); ++j) {
    int punctuation = 0;
    int words = 0;
    TokenizeIds(referenceLines_[j], referenceIds_[j], punctuation, words, false);
    refs_.lengths.push_back(static_cast<int>(referenceIds_[j].ids.size()));
    counters_.referenceWords += words;
    counters_.referencePunctuation += punctuation;
  }
  stats_.candidateLength = c;
  stats_.referenceLength = ClosestReferenceLength(c);

  const bool clean =
      candidateIds_.allClean &&
      std::all_of(referenceIds_.begin(), referenceIds_.begin() + static_cast<std::ptrdiff_t>(referenceLines_.size()),
                  [](const IdTokens& reference) { return reference.allClean; });
  PerOrder<int64_t> sums = clean ? CountCleanNgrams() : CountNgramsByKey();
  for (int n = 1; n <= maxN; ++n) {
    stats_.matches[n] = static_cast<double>(sums[n]);
    stats_.candidateNgrams[n] = std::max(0, c - n + 1);
  }
}

// Every token is its own piece: n-grams are nodes of a trie over token ids.
PerOrder<int64_t> TBLEU::CountCleanNgrams() {
  const int maxN = params_.maxN;
  const std::vector<uint32_t>& ids = candidateIds_.ids;
  const int c = static_cast<int>(ids.size());
  const int unigrams = static_cast<int>(vocabulary_.size());
  trie_.Reset(unigrams);
  counts_.assign(static_cast<size_t>(unigrams), NgramCounts());
  if (static_cast<size_t>(c) >= lookAheadTokens) return CountCleanNgramsAhead();
  for (int p = 0; p < c; ++p) {
    int node = static_cast<int>(ids[static_cast<size_t>(p)]);
    ++counts_[static_cast<size_t>(node)].candidate;
    for (int n = 2; n <= maxN && p + n <= c; ++n) {
      bool added = false;
      node = trie_.AddChild(node, ids[static_cast<size_t>(p + n - 1)], added);
      if (added) {
        counts_.push_back(NgramCounts{.candidate = 1});
      } else {
        ++counts_[static_cast<size_t>(node)].candidate;
      }
    }
  }
  // A reference n-gram counts only where the candidate has it, and one whose
  // (n-1)-prefix the candidate lacks is missing too.
  for (size_t j = 0; j < referenceLines_.size(); ++j) {
    const std::vector<uint32_t>& reference = referenceIds_[j].ids;
    const int length = static_cast<int>(reference.size());
    const int stamp = static_cast<int>(j);
    for (int p = 0; p < length; ++p) {
      int node = -1;
      for (int n = 1; n <= maxN && p + n <= length; ++n) {
        const uint32_t token = reference[static_cast<size_t>(p + n - 1)];
        if (token == TokenVocabulary::kAbsent) break;
        node = n == 1 ? static_cast<int>(token) : trie_.Child(node, token);
        if (node == -1) break;
        counts_[static_cast<size_t>(node)].CountInReference(stamp);
      }
    }
  }
  PerOrder<int64_t> sums{};
  for (size_t x = 0; x < counts_.size(); ++x) {
    sums[static_cast<size_t>(trie_.order(static_cast<int>(x)))] += counts_[x].Clipped();
  }
  return sums;
}

namespace {

// The n-grams of one order of a long line, each the child of its
// (n-1)-prefix's node by its last token: (node, token) keys to nodes, open
// addressing, at most three quarters full. One order's table at a time.
class ChildTable {
 public:
  // Empty, with room for `most` children.
  void Reset(size_t most) {
    size_t capacity = 256;
    int bits = 8;
    while (4 * most > 3 * capacity) {
      capacity *= 2;
      ++bits;
    }
    entries_.assign(capacity, Entry{});
    shift_ = 64 - bits;
  }
  static uint64_t Key(int node, uint32_t token) { return (static_cast<uint64_t>(node) << 32) | token; }
  void Prefetch(uint64_t key) const { __builtin_prefetch(&entries_[Place(key)]); }
  // The child's node, or -1.
  int Find(uint64_t key) const {
    for (size_t i = Place(key);; i = (i + 1) & Mask()) {
      const Entry& entry = entries_[i];
      if (entry.key == key) return entry.node;
      if (entry.key == kEmpty) return -1;
    }
  }
  // The child's node, `next` when it is new (added tells which).
  int FindOrAdd(uint64_t key, int next, bool& added) {
    size_t i = Place(key);
    for (;; i = (i + 1) & Mask()) {
      const Entry& entry = entries_[i];
      if (entry.key == key) {
        added = false;
        return entry.node;
      }
      if (entry.key == kEmpty) break;
    }
    added = true;
    entries_[i] = Entry{key, next};
    return next;
  }

 private:
  static constexpr uint64_t kEmpty = ~uint64_t{0};  // no key has it: nodes are below 2^31
  struct Entry {
    uint64_t key = kEmpty;
    int node = -1;
  };
  size_t Mask() const { return entries_.size() - 1; }
  size_t Place(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_); }

  std::vector<Entry> entries_;
  int shift_ = 56;
};

}  // namespace

// A long line, its n-grams outgrowing the caches: order by order, the
// candidate's and then each reference's, each order's children in a table of
// their own, so that one table is in use at a time and the key of each
// n-gram (its prefix's node and its last token) is known positions ahead and
// its place asked for, then its count's. The nodes are numbered otherwise
// than position by position; the sums are the same.
PerOrder<int64_t> TBLEU::CountCleanNgramsAhead() {
  constexpr int kAhead = 32;
  const int maxN = params_.maxN;
  const std::vector<uint32_t>& ids = candidateIds_.ids;
  const int c = static_cast<int>(ids.size());
  const size_t unigrams = counts_.size();
  size_t most = unigrams;
  for (int n = 2; n <= maxN; ++n) most += static_cast<size_t>(std::max(0, c - n + 1));
  counts_.reserve(most);
  PerOrder<int64_t> sums{};
  // The node of the n-gram at each position, of the order at hand; in a
  // reference -1 where the candidate lacks it (and so every longer one).
  std::vector<int>& nodes = trieNodes_;
  nodes.assign(ids.begin(), ids.end());
  for (const uint32_t id : ids) ++counts_[id].candidate;
  const size_t references = referenceLines_.size();
  if (referenceNodes_.size() < references) referenceNodes_.resize(references);
  for (size_t j = 0; j < references; ++j) {
    const std::vector<uint32_t>& reference = referenceIds_[j].ids;
    std::vector<int>& at = referenceNodes_[j];
    at.resize(reference.size());
    for (size_t p = 0; p < reference.size(); ++p) {
      at[p] = reference[p] == TokenVocabulary::kAbsent ? -1 : static_cast<int>(reference[p]);
      if (at[p] != -1) counts_[static_cast<size_t>(at[p])].CountInReference(static_cast<int>(j));
    }
  }
  for (size_t x = 0; x < unigrams; ++x) sums[1] += counts_[x].Clipped();
  ChildTable children;
  for (int n = 2; n <= maxN; ++n) {
    const size_t first = counts_.size();
    const int starts = c - n + 1;
    children.Reset(static_cast<size_t>(std::max(0, starts)));
    const auto key = [&](int p) {
      return ChildTable::Key(nodes[static_cast<size_t>(p)], ids[static_cast<size_t>(p + n - 1)]);
    };
    for (int p = 0; p < std::min(kAhead, starts); ++p) children.Prefetch(key(p));
    for (int p = 0; p < starts; ++p) {
      if (p + kAhead < starts) children.Prefetch(key(p + kAhead));
      if (p + kAhead / 2 < starts) {
        const int child = children.Find(key(p + kAhead / 2));
        if (child >= 0) __builtin_prefetch(counts_.data() + child);
      }
      bool added = false;
      const int node = children.FindOrAdd(key(p), static_cast<int>(counts_.size()), added);
      nodes[static_cast<size_t>(p)] = node;
      if (added) {
        counts_.push_back(NgramCounts{.candidate = 1});
      } else {
        ++counts_[static_cast<size_t>(node)].candidate;
      }
    }
    // A reference n-gram counts only where the candidate has it.
    for (size_t j = 0; j < references; ++j) {
      const std::vector<uint32_t>& reference = referenceIds_[j].ids;
      std::vector<int>& at = referenceNodes_[j];
      const int length = static_cast<int>(reference.size());
      const int ends = length - n + 1;
      const int stamp = static_cast<int>(j);
      // The child's key, or false where the n-gram cannot be the candidate's.
      const auto keyAt = [&](int p, uint64_t& found) {
        const int node = at[static_cast<size_t>(p)];
        const uint32_t token = reference[static_cast<size_t>(p + n - 1)];
        if (node == -1 || token == TokenVocabulary::kAbsent) return false;
        found = ChildTable::Key(node, token);
        return true;
      };
      uint64_t ahead = 0;
      for (int p = 0; p < std::min(kAhead, ends); ++p) {
        if (keyAt(p, ahead)) children.Prefetch(ahead);
      }
      for (int p = 0; p < ends; ++p) {
        if (p + kAhead < ends && keyAt(p + kAhead, ahead)) children.Prefetch(ahead);
        if (p + kAhead / 2 < ends && keyAt(p + kAhead / 2, ahead)) {
          const int child = children.Find(ahead);
          if (child >= 0) __builtin_prefetch(counts_.data() + child);
        }
        uint64_t own = 0;
        const int child = keyAt(p, own) ? children.Find(own) : -1;
        at[static_cast<size_t>(p)] = child;
        if (child != -1) counts_[static_cast<size_t>(child)].CountInReference(stamp);
      }
    }
    for (size_t x = first; x < counts_.size(); ++x) sums[static_cast<size_t>(n)] += counts_[x].Clipped();
  }
  return sums;
}

// Some token has a byte of 0x20 or below at an edge: n-grams are keyed by
// their pieces.
PerOrder<int64_t> TBLEU::CountNgramsByKey() {
  const int maxN = params_.maxN;
  const int c = static_cast<int>(candidateIds_.ids.size());
  candidateNgrams_.clear();
  counts_.clear();
  NgramKey key;
  for (int p = 0; p < c; ++p) {
    uint64_t rolling = 0;
    key.ids.fill(TokenVocabulary::kNone);
    for (int n = 1; n <= maxN && p + n <= c; ++n) {
      uint64_t hash = 0;
      const NgramKey& made = MakeKey(candidateIds_, p, n, key, rolling, hash, true);
      bool added = false;
      const int slot = candidateNgrams_.FindOrAdd(made, hash, added);
      if (added) {
        counts_.push_back(NgramCounts{.candidate = 1});
      } else {
        ++counts_[static_cast<size_t>(slot)].candidate;
      }
    }
  }
  for (size_t j = 0; j < referenceLines_.size(); ++j) {
    // The candidate's pieces have ids now: a reference token equal to a piece
    // ("ev" of "\x01ev") is no longer absent.
    IdTokens& reference = referenceIds_[j];
    for (size_t k = 0; k < reference.ids.size(); ++k) reference.ids[k] = vocabulary_.Find(reference.text[k]);
    const int length = static_cast<int>(reference.ids.size());
    const int stamp = static_cast<int>(j);
    for (int p = 0; p < length; ++p) {
      uint64_t rolling = 0;
      key.ids.fill(TokenVocabulary::kNone);
      for (int n = 1; n <= maxN && p + n <= length; ++n) {
        uint64_t hash = 0;
        const NgramKey& made = MakeKey(reference, p, n, key, rolling, hash, false);
        const int slot = candidateNgrams_.Find(made, hash);
        if (slot != -1) counts_[static_cast<size_t>(slot)].CountInReference(stamp);
      }
    }
  }
  PerOrder<int64_t> sums{};
  for (size_t x = 0; x < counts_.size(); ++x) {
    sums[static_cast<size_t>(candidateNgrams_[static_cast<int>(x)].order)] += counts_[x].Clipped();
  }
  return sums;
}

void TBLEU::ScoreSentence() { ScoreStandard(); }

std::vector<std::string> TBLEU::FindReferenceFiles(const std::string& referencePrefix) {
  if (IsExistingFile(referencePrefix)) return {referencePrefix};
  std::vector<std::string> files;
  for (int k = 0; k < kMaxReferences; ++k) {
    std::string name = referencePrefix + std::to_string(k);
    if (IsExistingFile(name)) files.push_back(std::move(name));
  }
  return files;
}

RunResult TBLEU::Evaluate(const std::string& candidateFile, const std::string& referencePrefix) {
  return Evaluate(candidateFile, FindReferenceFiles(referencePrefix));
}

RunResult TBLEU::Evaluate(const std::string& candidateFile, const std::vector<std::string>& referenceFiles) {
  // The files stay whole in memory; the lines are views into them.
  std::vector<FileBytes> bytes;
  try {
    if (referenceFiles.empty()) throw std::invalid_argument(kNoReferencesMessage);
    bytes.reserve(referenceFiles.size() + 1);
    bytes.emplace_back(candidateFile);
    for (const std::string& file : referenceFiles) bytes.emplace_back(file);
  } catch (const std::exception& error) {
    result_ = RunResult();
    RunDriver::Fail(*this, error.what());
    return result_;
  }
  std::vector<std::vector<std::string_view>> views;
  for (const FileBytes& file : bytes) views.push_back(LinesOf(file.text()));
  CorpusLines lines;
  lines.candidateName = candidateFile;
  lines.referenceNames = referenceFiles;
  lines.candidate = views[0];
  lines.references.assign(views.begin() + 1, views.end());
  return Evaluate(lines);
}

RunResult TBLEU::Evaluate(const TextCorpus& corpus) {
  std::vector<std::vector<std::string_view>> views;
  views.emplace_back(corpus.candidate.begin(), corpus.candidate.end());
  for (const auto& reference : corpus.references) views.emplace_back(reference.begin(), reference.end());
  CorpusLines lines;
  lines.candidateName = corpus.candidateName;
  lines.referenceNames = corpus.referenceNames;
  lines.candidate = views[0];
  lines.references.assign(views.begin() + 1, views.end());
  return Evaluate(lines);
}

int TBLEU::HardwareJobs() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

RunResult TBLEU::Evaluate(const CorpusLines& lines) {
  RunDriver::Run(*this, lines);
  return HandOverResult();
}

RunResult TBLEU::HandOverResult() {
  std::vector<SentenceStats> sentences = std::move(result_.sentences);
  result_.sentences = {};
  RunResult result = result_;
  result.sentences = std::move(sentences);
  return result;
}

void TBLEU::ScoreSentenceAt(const CorpusLines& lines, int i) {
  const auto line = static_cast<size_t>(i);
  sentence_ = i + 1;
  candidateLine_ = lines.candidate[line];
  referenceLines_.resize(lines.references.size());
  for (size_t j = 0; j < lines.references.size(); ++j) referenceLines_[j] = lines.references[j][line];
  stats_ = SentenceStats();
  counters_ = SentenceCounters();
  ScoreSentence();
  AfterSentence();
}

std::unique_ptr<TBLEU> TBLEU::MakeWorker() const {
  auto worker = std::make_unique<TBLEU>(params_);
  worker->lookAheadTokens = lookAheadTokens;
  return worker;
}

double TBLEU::ComputeScore() {
  return RunBleuScore(result_, params_.maxN, CorpusSmoothingInEffect(params_, corpusSmoothing));
}

std::string UnequalLinesMessage(const std::string& candidateFile, size_t candidateLines,
                                const std::vector<std::string>& referenceFiles,
                                const std::vector<size_t>& referenceLines) {
  std::string message = TBLEU::kUnequalLinesMessage;
  message += " (" + candidateFile + " has " + std::to_string(candidateLines) + " lines";
  for (size_t j = 0; j < referenceLines.size(); ++j) {
    if (referenceLines[j] == candidateLines) continue;
    message += ", " + referenceFiles[j] + " has " + std::to_string(referenceLines[j]);
  }
  return message + ")";
}

}  // namespace kestar
