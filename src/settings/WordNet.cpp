#include "settings/WordNet.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>

#include "engine/BLEUMod2.h"
#include "platform/OutOfMemory.h"
#include "platform/TextFile.h"
#include "platform/TsvTable.h"

namespace kestar {

namespace {

constexpr int32_t kCacheHashKind = 1;

enum Field { kWord, kSenseNo, kSynsetId, kPos, kHypernymId, kFieldCount };
constexpr std::array<std::string_view, kFieldCount> kFieldNames{"word", "senseNo", "synsetID", "pos", "hypernymID"};

// Field of a column, matched without regard to case; -1 for none.
int FieldOfColumn(std::string_view name) {
  for (size_t i = 0; i < kFieldNames.size(); ++i) {
    if (std::equal(name.begin(), name.end(), kFieldNames[i].begin(), kFieldNames[i].end(), [](char x, char y) {
          return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
        })) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Calls visit(k, value) for each ";"-separated value of the line and returns
// their number; one ";" at the very end adds no value.
template <typename Visit>
size_t ForEachValue(std::string_view line, size_t columns, Visit&& visit) {
  size_t k = 0;
  size_t start = 0;
  while (true) {
    const size_t end = line.find(';', start);
    if (end == std::string_view::npos) {
      if (start < line.size() || k == 0 || k < columns) visit(k++, line.substr(start));
      return k;
    }
    visit(k++, line.substr(start, end - start));
    start = end + 1;
  }
}

// "lines 3, 7, 9" (the first ten).
std::string LineList(const std::vector<size_t>& lines) {
  std::string text = lines.size() == 1 ? "line " : "lines ";
  for (size_t i = 0; i < lines.size() && i < 10; ++i) text += (i ? ", " : "") + std::to_string(lines[i]);
  if (lines.size() > 10) text += ", ...";
  return text;
}

// Whether two sorted sets share an element: a binary search of each element
// of a much smaller set in the larger, else one merge.
bool ShareAny(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  const std::vector<uint32_t>& small = a.size() <= b.size() ? a : b;
  const std::vector<uint32_t>& large = a.size() <= b.size() ? b : a;
  if (small.empty()) return false;
  if (small.size() * 16 < large.size()) {
    for (const uint32_t x : small) {
      if (std::binary_search(large.begin(), large.end(), x)) return true;
    }
    return false;
  }
  for (auto i = small.begin(), j = large.begin(); i != small.end() && j != large.end();) {
    if (*i == *j) return true;
    if (*i < *j) {
      ++i;
    } else {
      ++j;
    }
  }
  return false;
}

// The first eight bytes, the first the most significant, zeros after a
// shorter text: ordering by it agrees with the byte order of the texts
// wherever two prefixes differ.
uint64_t PrefixOf(std::string_view text) {
  uint64_t prefix = 0;
  for (size_t i = 0; i < 8; ++i) {
    prefix = (prefix << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
  }
  return prefix;
}

void MakeSet(std::vector<uint32_t>& items) {
  std::sort(items.begin(), items.end());
  items.erase(std::unique(items.begin(), items.end()), items.end());
}

}  // namespace

std::string PairKey(std::string_view a, std::string_view b) {
  // string_view compares bytes as unsigned values, a proper prefix first.
  if (b < a) std::swap(a, b);
  std::string key;
  key.reserve(a.size() + 1 + b.size());
  key.append(a).append(1, ' ').append(b);
  return key;
}

namespace {

uint64_t NextEpoch() {
  static std::atomic<uint64_t> epochs{0};
  return ++epochs;
}

}  // namespace

WordNetTexts::WordNetTexts() : starts_{0, 0}, slots_(16) {
  const uint32_t hash = HashOf({});
  slots_[hash & (slots_.size() - 1)] = {0, hash};
}

uint32_t WordNetTexts::HashOf(std::string_view text) {
  return static_cast<uint32_t>(std::hash<std::string_view>{}(text));
}

uint32_t WordNetTexts::Find(std::string_view text) const {
  const uint32_t hash = HashOf(text);
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.id == kNone) return kNone;
    if (slot.hash == hash && Text(slot.id) == text) return slot.id;
  }
}

uint32_t WordNetTexts::Intern(std::string_view text) {
  Reserve(1);
  return InternHashed(text, HashOf(text));
}

uint32_t WordNetTexts::InternHashed(std::string_view text, uint32_t hash) {
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.id == kNone) {
      slot = {static_cast<uint32_t>(size()), hash};
      bytes_.insert(bytes_.end(), text.begin(), text.end());
      starts_.push_back(bytes_.size());
      return slot.id;
    }
    if (slot.hash == hash && Text(slot.id) == text) return slot.id;
  }
}

void WordNetTexts::InternAll(const std::string_view* texts, uint32_t* ids, size_t n) {
  constexpr size_t kBatch = 256;
  std::array<uint32_t, kBatch> hashes;
  for (size_t from = 0; from < n; from += kBatch) {
    const size_t count = std::min(kBatch, n - from);
    const std::string_view* batch = texts + from;
    Reserve(count);  // the slots do not move during the batch
    const size_t mask = slots_.size() - 1;
    for (size_t i = 0; i < count; ++i) {
      hashes[i] = HashOf(batch[i]);
      __builtin_prefetch(&slots_[hashes[i] & mask]);
    }
    for (size_t i = 0; i < count; ++i) {
      const Slot& slot = slots_[hashes[i] & mask];
      if (slot.id != kNone && slot.hash == hashes[i]) __builtin_prefetch(&starts_[slot.id]);
    }
    for (size_t i = 0; i < count; ++i) {
      const Slot& slot = slots_[hashes[i] & mask];
      if (slot.id != kNone && slot.hash == hashes[i]) __builtin_prefetch(bytes_.data() + starts_[slot.id]);
    }
    for (size_t i = 0; i < count; ++i) ids[from + i] = InternHashed(batch[i], hashes[i]);
  }
}

void WordNetTexts::Reserve(size_t n) {
  while ((size() + n) * 4 > slots_.size() * 3) {
    std::vector<Slot> grown(slots_.size() * 2);
    const size_t mask = grown.size() - 1;
    for (const Slot& slot : slots_) {
      if (slot.id == kNone) continue;
      size_t i = slot.hash & mask;
      while (grown[i].id != kNone) i = (i + 1) & mask;
      grown[i] = slot;
    }
    slots_ = std::move(grown);
  }
}

WordNet::WordNet(uint32_t cacheSize)
    : synonymCache(cacheSize, kCacheHashKind), hypernymCache(cacheSize, kCacheHashKind), epoch_(NextEpoch()) {}

namespace {

FileBytes ReadDatabase(const std::string& path) {
  try {
    return FileBytes(path);
  } catch (const FileError& error) {
    if (!SaysNoMemory(error.what())) throw;
    throw OutOfMemoryError(OutOfMemoryMessage("reading \"" + path + "\"", FileSizeText(path)));
  }
}

}  // namespace

WordNet::PendingLoad WordNet::Read(const std::string& path) const {
  PendingLoad load;
  load.path = path;
  Parsed parsed;
  uint64_t lines = 0;
  uint64_t size = 0;
  try {
    {
      const FileBytes bytes = ReadDatabase(path);
      const std::string_view text = WithoutByteOrderMark(bytes.text());
      if (text.empty()) return load;  // zero lines: the rows and their file stay
      lines = static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n'));
      size = bytes.bytes().size();
      parsed = Parse(text, path, load.report);
    }  // the file's bytes are freed before the rows are ordered
    load.table = Ordered(std::move(parsed));
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryError(OutOfMemoryMessage("loading the lexical database \"" + path + "\"",
                                              CountText(lines, "line") + ", " + ByteSizeText(size)));
  }
  load.hasLines = true;
  return load;
}

void WordNet::Adopt(PendingLoad load) {
  if (!load.hasLines) return;
  Replace(std::move(load.table));
  file_ = std::move(load.path);
}

WordNetLoadReport WordNet::Load(const std::string& path) {
  PendingLoad load = Read(path);
  WordNetLoadReport report = std::move(load.report);
  Adopt(std::move(load));
  return report;
}

WordNetLoadReport WordNet::LoadFromBytes(std::string_view bytes, const std::string& source) {
  WordNetLoadReport report;
  bytes = WithoutByteOrderMark(bytes);
  if (bytes.empty()) return report;  // zero lines: the previous rows stay
  Replace(Ordered(Parse(bytes, source, report)));
  return report;
}

WordNet::Parsed WordNet::Parse(std::string_view bytes, const std::string& source, WordNetLoadReport& report) const {
  std::vector<int> columns;
  Parsed parsed;
  parsed.rows.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
  std::vector<size_t> skippedLines;
  size_t lineNumber = 0;
  // The values of the rows not yet interned, in field order, interned in
  // batches so that the table's cache misses overlap.
  constexpr size_t kPendingValues = 1024 * kFieldCount;
  std::vector<std::string_view> pending;
  pending.reserve(kPendingValues);
  std::vector<uint32_t> ids(kPendingValues);
  const auto internPending = [&] {
    parsed.texts.InternAll(pending.data(), ids.data(), pending.size());
    for (size_t i = 0; i < pending.size(); i += kFieldCount) {
      parsed.rows.push_back(
          {ids[i + kWord], ids[i + kSenseNo], ids[i + kSynsetId], ids[i + kPos], ids[i + kHypernymId]});
    }
    pending.clear();
  };
  // Parsed in full before the table changes, so a refused file leaves it as it was.
  ForEachLine(bytes, [&](std::string_view line) {
    ++lineNumber;
    if (lineNumber == 1) {
      std::array<bool, kFieldCount> named{};
      ForEachValue(line, 0, [&](size_t k, std::string_view name) {
        int field = FieldOfColumn(name);
        if (field >= 0 && named[static_cast<size_t>(field)]) {
          report.warnings.push_back(LineError(source, 1,
                                              "column " + std::to_string(k + 1) + " names \"" +
                                                  std::string(kFieldNames[static_cast<size_t>(field)]) +
                                                  "\" again and is ignored"));
          field = -1;
        }
        if (field >= 0) named[static_cast<size_t>(field)] = true;
        columns.push_back(field);
      });
      for (const Field needed : {kWord, kSynsetId}) {
        if (named[needed]) continue;
        throw FileError(LineError(source, 1,
                                  "the header \"" + std::string(line) + "\" has no \"" +
                                      std::string(kFieldNames[needed]) +
                                      "\" column (\"word\" and \"synsetID\" are needed; \"senseNo\", \"pos\" and "
                                      "\"hypernymID\" may be left out; other columns are ignored)"));
      }
      if (!named[kPos]) {
        report.warnings.push_back(source + ": no \"pos\" column: POS constraints of feasible pairs will find nothing");
      }
      if (!named[kHypernymId]) {
        report.warnings.push_back(source + ": no \"hypernymID\" column: hypernyms will find nothing");
      }
      return;
    }
    if (line.empty()) return;  // a blank line holds no row
    // Values are kept whole: a cut synsetID would merge synsets and make their words synonyms.
    std::array<std::string_view, kFieldCount> row{};
    const size_t values = ForEachValue(line, columns.size(), [&](size_t k, std::string_view value) {
      if (k < columns.size() && columns[k] >= 0) row[static_cast<size_t>(columns[k])] = value;
    });
    std::string fault;
    if (values != columns.size()) {
      fault = "expected " + std::to_string(columns.size()) + " \";\"-separated fields, found " + std::to_string(values);
      if (values > columns.size()) fault += " (no value can hold a \";\" in this format)";
    } else if (row[kWord].empty()) {
      // Rows without a word or a synset would make every such row a synonym of every other.
      fault = "the word is empty";
    } else if (row[kSynsetId].empty()) {
      fault = "the synsetID is empty";
    } else if (parsed.rows.size() + pending.size() / kFieldCount >= WordNetTexts::kNone - 1 ||
               parsed.texts.size() + pending.size() >= WordNetTexts::kNone - kFieldCount - 1) {
      throw FileError(LineError(source, lineNumber, "too many rows for one lexical database"));
    }
    if (fault.empty()) {
      pending.insert(pending.end(), row.begin(), row.end());
      if (pending.size() >= kPendingValues) internPending();
    } else if (skipBadRows) {
      skippedLines.push_back(lineNumber);
    } else {
      throw FileError(LineError(source, lineNumber, fault));
    }
  });
  internPending();
  report.skippedRows = skippedLines.size();
  if (!skippedLines.empty()) {
    report.warnings.push_back(source + ": skipped " + std::to_string(skippedLines.size()) +
                              (skippedLines.size() == 1 ? " bad row (" : " bad rows (") + LineList(skippedLines) + ")");
  }
  return parsed;
}

WordNet::Table WordNet::Ordered(Parsed parsed) {
  constexpr uint32_t kNone = WordNetTexts::kNone;
  Table table;
  table.texts = std::move(parsed.texts);
  const size_t textCount = table.texts.size();
  // The distinct words, ordered by their bytes once; then the rows by the
  // rank of their word, counted into place (stable, so equal words keep file order).
  std::vector<uint32_t> rankOfText(textCount, kNone);
  std::vector<uint32_t> words;
  for (const Row& row : parsed.rows) {
    if (rankOfText[row.word] == kNone) {
      rankOfText[row.word] = 0;
      words.push_back(row.word);
    }
  }
  {
    // Sorted by the first eight bytes as one number, so that most comparisons
    // touch no text; equal prefixes compare the whole texts.
    struct Keyed {
      uint64_t prefix;
      uint32_t id;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(words.size());
    for (const uint32_t id : words) keyed.push_back({PrefixOf(table.texts.Text(id)), id});
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
      if (a.prefix != b.prefix) return a.prefix < b.prefix;
      return table.texts.Text(a.id) < table.texts.Text(b.id);
    });
    for (size_t rank = 0; rank < keyed.size(); ++rank) words[rank] = keyed[rank].id;
  }
  for (size_t rank = 0; rank < words.size(); ++rank) rankOfText[words[rank]] = static_cast<uint32_t>(rank);
  std::vector<uint32_t> next(words.size() + 1, 0);
  for (const Row& row : parsed.rows) ++next[rankOfText[row.word] + 1];
  for (size_t rank = 1; rank < next.size(); ++rank) next[rank] += next[rank - 1];
  table.firstRowOfWord.assign(textCount, kNone);
  for (size_t rank = 0; rank < words.size(); ++rank) table.firstRowOfWord[words[rank]] = next[rank];
  table.firstRowOfSynset.assign(textCount, kNone);
  table.rows.resize(parsed.rows.size());
  for (const Row& row : parsed.rows) {  // in file order: the first row of a synset wins
    const uint32_t at = next[rankOfText[row.word]]++;
    table.rows[at] = row;
    if (table.firstRowOfSynset[row.synsetID] == kNone) table.firstRowOfSynset[row.synsetID] = at;
  }
  return table;
}

void WordNet::Replace(Table table) {
  for (AncestryStripe& stripe : ancestries_) stripe.byRoot.clear();  // they point into the rows
  epoch_ = NextEpoch();
  table_ = std::move(table);
  file_.clear();
}

WordNetRow WordNet::row(size_t i) const {
  const Row& r = table_.rows[i];
  const WordNetTexts& t = table_.texts;
  return {std::string(t.Text(r.word)), std::string(t.Text(r.senseNo)), std::string(t.Text(r.synsetID)),
          std::string(t.Text(r.pos)), std::string(t.Text(r.hypernymID))};
}

std::vector<WordNetRow> WordNet::rows() const {
  std::vector<WordNetRow> all;
  all.reserve(size());
  for (size_t i = 0; i < size(); ++i) all.push_back(row(i));
  return all;
}

std::pair<size_t, size_t> WordNet::RowsOf(std::string_view word) const {
  const uint32_t id = table_.texts.Find(word);
  // An empty table has the empty text but no index yet.
  if (id >= table_.firstRowOfWord.size() || table_.firstRowOfWord[id] == WordNetTexts::kNone) return {0, 0};
  const size_t first = table_.firstRowOfWord[id];
  size_t last = first;
  while (last < table_.rows.size() && table_.rows[last].word == id) ++last;
  return {first, last};
}

WordNet::Ancestry WordNet::AncestryOf(std::string_view root) const {
  Ancestry ancestry;
  const auto [first, last] = RowsOf(root);
  for (size_t i = first; i < last; ++i) {
    ancestry.levels[0].push_back(table_.firstRowOfSynset[table_.rows[i].synsetID]);
  }
  MakeSet(ancestry.levels[0]);
  for (size_t step = 1; step < ancestry.levels.size(); ++step) {
    for (const uint32_t synset : ancestry.levels[step - 1]) {
      const uint32_t parent = table_.rows[synset].hypernymID;
      if (parent == 0) continue;  // the empty text: no parent
      if (const uint32_t row = table_.firstRowOfSynset[parent]; row != WordNetTexts::kNone) {
        ancestry.levels[step].push_back(row);
      }
    }
    MakeSet(ancestry.levels[step]);
  }
  return ancestry;
}

const WordNet::Ancestry& WordNet::CachedAncestry(std::string_view root) {
  // This thread's pointers into the memo, valid while the epoch is the same.
  thread_local struct {
    uint64_t epoch = 0;
    std::unordered_map<std::string, const Ancestry*, TextHash, std::equal_to<>> byRoot;
  } local;
  const uint64_t epoch = epoch_;
  if (local.epoch != epoch) {
    local.byRoot.clear();
    local.epoch = epoch;
  }
  if (const auto found = local.byRoot.find(root); found != local.byRoot.end()) return *found->second;
  const Ancestry* shared = nullptr;
  AncestryStripe& stripe = ancestries_[std::hash<std::string_view>{}(root) % kAncestryStripes];
  {
    std::shared_lock lock(stripe.mutex);
    if (const auto found = stripe.byRoot.find(root); found != stripe.byRoot.end()) shared = &found->second;
  }
  if (!shared) {
    Ancestry ancestry = AncestryOf(root);
    std::unique_lock lock(stripe.mutex);
    // Elements of an unordered map stay where they are as others are added.
    shared = &stripe.byRoot.try_emplace(std::string(root), std::move(ancestry)).first->second;
  }
  local.byRoot.emplace(std::string(root), shared);
  return *shared;
}

bool WordNet::HasWord(std::string_view word) const {
  const auto [first, last] = RowsOf(word);
  return first != last;
}

std::string WordNet::GetPOS(std::string_view root) const {
  if (root.empty()) return {};
  std::string parts;
  std::vector<uint32_t> seen;  // a part seen before is in the text already
  const auto [first, last] = RowsOf(root);
  for (size_t i = first; i < last; ++i) {
    const uint32_t pos = table_.rows[i].pos;
    if (std::find(seen.begin(), seen.end(), pos) != seen.end()) continue;
    seen.push_back(pos);
    const std::string entry = std::string(table_.texts.Text(pos)) + "/";
    // A test on the text: "v/" is found inside "av/".
    if (parts.find(entry) == std::string::npos) parts += entry;
  }
  if (!parts.empty() && parts.back() == '/') parts.pop_back();
  return parts;
}

bool WordNet::IsSynonym(std::string_view root1, std::string_view root2) {
  if (root1.empty() || root2.empty()) return false;
  const std::string key = PairKey(root1, root2);
  const uint32_t bucket = synonymCache.HashIndex(key);
  {
    std::shared_lock lock(LockOf(bucket));
    if (const TSZHashData* cached = synonymCache.FindAt(bucket, key)) return cached->value == 0;
  }
  const std::vector<uint32_t>& synsets1 = CachedAncestry(root1).levels[0];
  const std::vector<uint32_t>& synsets2 = CachedAncestry(root2).levels[0];
  if (synsets1.empty() || synsets2.empty()) return false;  // not cached: another database may know the root
  const bool synonyms = ShareAny(synsets1, synsets2);
  std::unique_lock lock(LockOf(bucket));
  synonymCache.AddAt(bucket, synonyms ? 0 : -1, key);
  return synonyms;
}

int WordNet::HypernymLevel(std::string_view root1, std::string_view root2) {
  if (root1.empty() || root2.empty()) return -1;
  const std::string key = PairKey(root1, root2);
  const uint32_t bucket = hypernymCache.HashIndex(key);
  {
    std::shared_lock lock(LockOf(bucket));
    if (const TSZHashData* cached = hypernymCache.FindAt(bucket, key)) return cached->value;
  }
  const Ancestry& a = CachedAncestry(root1);
  const Ancestry& b = CachedAncestry(root2);
  int level = -1;
  if (!a.levels[0].empty() && !b.levels[0].empty()) {
    for (size_t step = 1; step <= 3 && level < 0; ++step) {
      if (ShareAny(a.levels[0], b.levels[step]) || ShareAny(b.levels[0], a.levels[step]))
        level = static_cast<int>(step);
    }
  }
  std::unique_lock lock(LockOf(bucket));
  hypernymCache.AddAt(bucket, level, key);
  return level;
}

void InstallLexicalLookups(WordNet& database, TBLEUMod2& scorer) {
  scorer.OnGetPOS = [&database](std::string_view root) { return database.GetPOS(root); };
  scorer.OnIsSynonym = [&database](std::string_view a, std::string_view b) { return database.IsSynonym(a, b); };
  scorer.OnHypernymLevel = [&database](std::string_view a, std::string_view b) { return database.HypernymLevel(a, b); };
}

}  // namespace kestar
