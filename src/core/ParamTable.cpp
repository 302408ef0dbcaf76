/*
 * Holds one constant row per scorer parameter and derives from the rows how parameters are listed,
 * read, set, clamped and written as text or JSON settings. An id leads to its row by index, and to
 * its member of ScorerParams through three field helpers that return null when the id is of
 * another type. ParamValue and SetParamValue build on these helpers and pass values as doubles,
 * and ClampParams runs one into the other to bring a whole set into range. The listing functions
 * return pointers into the table, and EntriesOf joins neighbours of one name, so row order and
 * positions matter.
 */
#include "core/ParamTable.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/NumberFormat.h"

namespace kestar {

namespace {

constexpr ParamRange kPenalty{0, 1, 0.1, 2};  // credits and METEOR's alpha and gamma
constexpr ParamRange kOrder{1, kMaxOrder, 1, 0};
constexpr ParamRange kThreshold{1, 5, 1, 0};
constexpr ParamRange kBeta{0, 100, 0.1, 2};
constexpr ParamRange kNone{};

bool NotSurface(const ScorerParams& p) { return p.matchType != kSurfaceMatch; }
bool Fine(const ScorerParams& p) { return p.matchType == kFineGrainedMatch; }
// Needs both the switch and a scheme other than surface, so with useSynonyms left on under the
// surface scheme InEffect is still false for the four credit rows.
bool Synonyms(const ScorerParams& p) { return p.useSynonyms && NotSurface(p); }
bool Repair(const ScorerParams& p) { return p.replaceWithReferences; }
bool Meteor(const ScorerParams& p) { return p.calcMeteor; }
bool Stems(const ScorerParams& p) { return !p.roots.empty() && NotSurface(p); }

constexpr const char* kGeneral = "General";
constexpr const char* kMeteorSection = "METEOR";
constexpr const char* kRootMatch = "Root Match";
// The four credit rows carry this same report name at positions 5 to 8, which lets EntriesOf join
// them into one entry; a different text in one row would split it.
constexpr const char* kCredits = "synonym, hypernym 1..3 credits";
constexpr const char* kWithoutSynonyms = "without --synonyms in a root or fine scheme";

// clang-format off
constexpr ParamInfo kRows[] = {
    {ParamId::kUsePunctuation, "usePunctuation", ParamKind::kSwitch, kNone,
     {kGeneral, "Use Punctuation", ProfileForm::kBool, 1, false},
     {"--punctuation", "Punctuation tokens take part in matching and lengths", nullptr},
     "punctuation", {"punctuation", 3, nullptr}, {"punct", 2}, nullptr, nullptr},
    {ParamId::kMaxN, "maxN", ParamKind::kInteger, kOrder,
     {kGeneral, "Max N", ProfileForm::kReal, 2, false},
     {"--max-n", "Highest n-gram order", nullptr},
     "maxN", {"max N", 2, nullptr}, {"n", 1}, nullptr, nullptr},
    {ParamId::kMatchType, "matchType", ParamKind::kScheme, kNone,
     {kGeneral, "Match Type", ProfileForm::kInteger, 3, false},
     {"--scheme", "Match scheme: surface (standard BLEU), root (only root) or fine (fine grained)",
      "surface|root|fine"},
     "scheme", {"scheme", 1, nullptr}, {"scheme", 3}, nullptr, nullptr},
    {ParamId::kFeasiblePairs, "feasiblePairs", ParamKind::kPairs, kNone,
     {"Feasible Pairs", "Data File", ProfileForm::kText, 18, false},
     {"--pairs",
      "Feasible pairs data file (tab-separated: use, pair1, pair2, penalty, appliesToPOS; default: none)", nullptr},
     "activePairs", {"active feasible pairs", 9, nullptr}, {"pairs", 4}, Fine, "without --scheme fine"},
    {ParamId::kUseSynonyms, "useSynonyms", ParamKind::kSwitch, kNone,
     {kRootMatch, "Use Synonyms", ProfileForm::kBool, 13, false},
     {"--synonyms", "Roots may match as synonyms or hypernyms", nullptr},
     "synonyms", {"synonyms", 4, nullptr}, {"syn", 5}, NotSurface, "with --scheme surface"},
    {ParamId::kSynonymPenalty, "relationPenalty[0]", ParamKind::kReal, kPenalty,
     {kRootMatch, "Synonym Match Penalty", ProfileForm::kReal, 14, false},
     {"--synonym-penalty", "Credit of a synonym root", "X"},
     "relationPenalties", {kCredits, 5, nullptr}, {"rel", 6}, Synonyms, kWithoutSynonyms},
    {ParamId::kHypernym1Penalty, "relationPenalty[1]", ParamKind::kReal, kPenalty,
     {kRootMatch, "Hypernym Level 1 Match Penalty", ProfileForm::kReal, 15, false},
     {"--hypernym-penalties", "Credits of hypernym levels 1, 2 and 3", "X,Y,Z"},
     "relationPenalties", {kCredits, 6, nullptr}, {"rel", 7}, Synonyms, kWithoutSynonyms},
    {ParamId::kHypernym2Penalty, "relationPenalty[2]", ParamKind::kReal, kPenalty,
     {kRootMatch, "Hypernym Level 2 Match Penalty", ProfileForm::kReal, 16, false},
     {"--hypernym-penalties", "Credits of hypernym levels 1, 2 and 3", "X,Y,Z"},
     "relationPenalties", {kCredits, 7, nullptr}, {"rel", 8}, Synonyms, kWithoutSynonyms},
    {ParamId::kHypernym3Penalty, "relationPenalty[3]", ParamKind::kReal, kPenalty,
     {kRootMatch, "Hypernym Level 3 Match Penalty", ProfileForm::kReal, 17, false},
     {"--hypernym-penalties", "Credits of hypernym levels 1, 2 and 3", "X,Y,Z"},
     "relationPenalties", {kCredits, 8, nullptr}, {"rel", 9}, Synonyms, kWithoutSynonyms},
    {ParamId::kOnlyRootMatchPenalty, "onlyRootMatchPenalty", ParamKind::kReal, kPenalty,
     {kRootMatch, "Root Match Penalty", ProfileForm::kReal, 12, false},
     {"--root-penalty", "Kept with a profile; the scoring does not use it", nullptr},
     "rootPenalty", {nullptr, 0, nullptr}, {nullptr, 0}, nullptr, nullptr},
    {ParamId::kReplaceWithReferences, "replaceWithReferences", ParamKind::kSwitch, kNone,
     {kGeneral, "Replace With Reference N-Grams", ProfileForm::kBool, 6, false},
     {"--repair", "Repair near-miss n-grams from the closest reference n-gram (oracle score)", nullptr},
     "repair", {"repair", 10, "yes"}, {"repair", 10}, nullptr, nullptr},
    {ParamId::kDistanceThreshold, "distanceThreshold", ParamKind::kInteger, kThreshold,
     {kGeneral, "Levenshtein Distance Threshold", ProfileForm::kInteger, 5, false},
     {"--threshold", "Morpheme edits allowed per word for repair", nullptr},
     "threshold", {"repair", 11, "threshold "}, {"repair", 11}, Repair, "without --repair"},
    {ParamId::kLogClosestRefNgrams, "logClosestRefNgrams", ParamKind::kSwitch, kNone,
     {kGeneral, "Log Closest Reference N-Grams", ProfileForm::kBool, 4, false},
     {"--log-closest", "Log the closest reference n-gram of a mismatch", nullptr},
     "logClosest", {"log closest", 12, nullptr}, {nullptr, 0}, Repair, "without --repair"},
    {ParamId::kCalcMeteor, "calcMeteor", ParamKind::kSwitch, kNone,
     {kMeteorSection, "Calculate METEOR Score", ProfileForm::kBool, 8, false},
     {"--meteor", "Compute the METEOR score", nullptr},
     "meteor", {"METEOR", 13, ""}, {"meteor", 12}, nullptr, nullptr},
    {ParamId::kMeteorAlpha, "meteorAlpha", ParamKind::kReal, kPenalty,
     {kMeteorSection, "Alpha", ProfileForm::kReal, 9, false},
     {"--alpha", "METEOR alpha", nullptr},
     "alpha", {"METEOR", 14, nullptr}, {"meteor", 13}, Meteor, "without --meteor"},
    {ParamId::kMeteorBeta, "meteorBeta", ParamKind::kReal, kBeta,
     {kMeteorSection, "Beta", ProfileForm::kReal, 10, false},
     {"--beta", "METEOR beta", nullptr},
     "beta", {"METEOR", 15, nullptr}, {"meteor", 14}, Meteor, "without --meteor"},
    {ParamId::kMeteorGamma, "meteorGamma", ParamKind::kReal, kPenalty,
     {kMeteorSection, "Gamma", ProfileForm::kReal, 11, false},
     {"--gamma", "METEOR gamma", nullptr},
     "gamma", {"METEOR", 16, nullptr}, {"meteor", 15}, Meteor, "without --meteor"},
    {ParamId::kLengthTies, "lengthTies", ParamKind::kLengthTies, kNone,
     {kGeneral, "Shorter Reference Length On Ties", ProfileForm::kBool, 7, true},
     {"--length-ties",
      "Which of two equally close reference lengths counts: the earlier reference, or the shorter one "
      "(as the field's other tools do)",
      "earlier|shorter"},
     "lengthTies", {"length ties", 17, nullptr}, {"ties", 0}, nullptr, nullptr},
    {ParamId::kRoots, "roots", ParamKind::kRoots, kNone,
     {kGeneral, "Roots", ProfileForm::kText, 7, true},
     {"--roots", "Roots of plain text: stem:LANG takes each word's Snowball stem as its root and the rest of the word "
      "as one morpheme (--list-stemmers; default: the words' own \"+\" notation)", "stem:LANG"},
     "roots", {"roots", 1, nullptr}, {"roots", 3}, Stems, "with --scheme surface"},
};
// clang-format on

constexpr size_t kRowCount = std::size(kRows);

constexpr bool RowsInIdOrder() {
  for (size_t i = 0; i < kRowCount; ++i) {
    if (static_cast<size_t>(kRows[i].id) != i) return false;
  }
  return true;
}
static_assert(RowsInIdOrder(), "ParamOf indexes the rows by id");

constexpr bool EveryConditionSaysWhy() {
  for (const ParamInfo& row : kRows) {
    if ((row.inEffect != nullptr) != (row.withoutEffect != nullptr)) return false;
  }
  return true;
}
static_assert(EveryConditionSaysWhy(), "an option given without effect is noted with withoutEffect");

// Keeps the rows that listed accepts and sorts them by position. The sort is stable, so rows with
// equal positions stay in table order: in the report the scheme and the roots both have position
// 1, and the scheme comes first because its row does. The pointers refer to the constant table, so
// they outlive the returned vector.
std::vector<const ParamInfo*> Ordered(bool (*listed)(const ParamInfo&), int (*position)(const ParamInfo&)) {
  std::vector<const ParamInfo*> rows;
  for (const ParamInfo& row : kRows) {
    if (listed(row)) rows.push_back(&row);
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const ParamInfo* a, const ParamInfo* b) { return position(*a) < position(*b); });
  return rows;
}

// The member a row names; const for const parameters.
template <typename Params>
auto* RealField(Params& p, ParamId id) {
  using Pointer = decltype(&p.meteorAlpha);
  // Maps the id to the address of its member, so that reading and writing share one list of cases.
  // A new real parameter needs a case here, or ParamValue reads it as 0 and SetParamValue leaves
  // it alone.
  switch (id) {
    case ParamId::kSynonymPenalty:
      return &p.relationPenalty[0];
    case ParamId::kHypernym1Penalty:
      return &p.relationPenalty[1];
    case ParamId::kHypernym2Penalty:
      return &p.relationPenalty[2];
    case ParamId::kHypernym3Penalty:
      return &p.relationPenalty[3];
    case ParamId::kOnlyRootMatchPenalty:
      return &p.onlyRootMatchPenalty;
    case ParamId::kMeteorAlpha:
      return &p.meteorAlpha;
    case ParamId::kMeteorBeta:
      return &p.meteorBeta;
    case ParamId::kMeteorGamma:
      return &p.meteorGamma;
    default:
      // The null is given the pointer type because the returns of an auto* function must deduce
      // one type, which a bare nullptr would break. Callers take it to mean that the id is not a
      // real parameter.
      return static_cast<Pointer>(nullptr);
  }
}

template <typename Params>
auto* SwitchField(Params& p, ParamId id) {
  using Pointer = decltype(&p.usePunctuation);
  switch (id) {
    case ParamId::kUsePunctuation:
      return &p.usePunctuation;
    case ParamId::kUseSynonyms:
      return &p.useSynonyms;
    case ParamId::kReplaceWithReferences:
      return &p.replaceWithReferences;
    case ParamId::kLogClosestRefNgrams:
      return &p.logClosestRefNgrams;
    case ParamId::kCalcMeteor:
      return &p.calcMeteor;
    default:
      return static_cast<Pointer>(nullptr);
  }
}

template <typename Params>
auto* IntegerField(Params& p, ParamId id) {
  using Pointer = decltype(&p.maxN);
  switch (id) {
    case ParamId::kMaxN:
      return &p.maxN;
    case ParamId::kDistanceThreshold:
      return &p.distanceThreshold;
    default:
      return static_cast<Pointer>(nullptr);
  }
}

bool KnownScheme(int code) { return code == kSurfaceMatch || code == kFineGrainedMatch || code == kOnlyRootMatch; }

}  // namespace

std::span<const ParamInfo> ParamTable() { return {kRows, kRowCount}; }

// The id itself is the index, which the check on row order makes right; an id without a row must
// not be passed.
const ParamInfo& ParamOf(ParamId id) { return kRows[static_cast<size_t>(id)]; }

std::vector<const ParamInfo*> ParamsInProfileOrder() {
  return Ordered([](const ParamInfo& r) { return r.profile.section != nullptr; },
                 [](const ParamInfo& r) { return r.profile.position; });
}

std::vector<const ParamInfo*> ParamsInReportOrder() {
  return Ordered([](const ParamInfo& r) { return r.report.name != nullptr; },
                 [](const ParamInfo& r) { return r.report.position; });
}

std::vector<const ParamInfo*> ParamsInSignatureOrder() {
  return Ordered([](const ParamInfo& r) { return r.signature.name != nullptr; },
                 [](const ParamInfo& r) { return r.signature.position; });
}

// Groups in one pass, comparing each name with that of the last entry only, so rows of one name
// that are not neighbours give separate entries. In report order the rows at 13 to 16 share
// "METEOR" and form one entry of four. The name must not be null, which the filters of the report
// and signature lists ensure.
std::vector<std::vector<const ParamInfo*>> EntriesOf(const std::vector<const ParamInfo*>& rows,
                                                     const char* (*name)(const ParamInfo&)) {
  std::vector<std::vector<const ParamInfo*>> entries;
  for (const ParamInfo* row : rows) {
    // Names are compared as text, not as pointers, since equal literals need not share an address.
    // A new entry gets its row at once, so front() has a row to return.
    if (entries.empty() || std::string_view(name(*entries.back().front())) != name(*row)) entries.emplace_back();
    entries.back().push_back(row);
  }
  return entries;
}

// Tries the typed field helpers in turn; at most one returns non-null for an id. The pairs read as
// their count and the roots as 1 when set, so the pairs themselves and the text of the roots must
// be taken from params.
double ParamValue(const ScorerParams& params, ParamId id) {
  if (const bool* on = SwitchField(params, id)) return *on ? 1 : 0;
  if (const int* whole = IntegerField(params, id)) return *whole;
  if (const double* real = RealField(params, id)) return *real;
  switch (id) {
    case ParamId::kMatchType:
      return params.matchType;
    case ParamId::kLengthTies:
      return params.lengthTies == LengthTies::kShorter ? 1 : 0;
    case ParamId::kFeasiblePairs:
      return static_cast<double>(params.feasiblePairs.size());
    case ParamId::kRoots:
      return params.roots.empty() ? 0 : 1;
    default:
      return 0;
  }
}

// Writes a value in the encoding ParamValue reads, forced into what the parameter allows. A
// threshold of 9 becomes 5, 0 becomes 1 and 2.5 becomes 3, since lround rounds halves away from
// zero. An id for pairs or roots matches no branch and changes nothing, as a number cannot carry
// their contents.
void SetParamValue(ScorerParams& params, ParamId id, double value) {
  const ParamRange& range = ParamOf(id).range;
  if (bool* on = SwitchField(params, id)) {
    *on = value != 0;
  } else if (int* whole = IntegerField(params, id)) {
    *whole = static_cast<int>(std::lround(std::clamp(value, range.low, range.high)));
  } else if (double* real = RealField(params, id)) {
    *real = std::clamp(value, range.low, range.high);
  } else if (id == ParamId::kMatchType) {
    // The cast drops a fraction before the check; a code that is no known scheme is stored as
    // surface.
    const int code = static_cast<int>(value);
    params.matchType = static_cast<unsigned char>(KnownScheme(code) ? code : kSurfaceMatch);
  } else if (id == ParamId::kLengthTies) {
    params.lengthTies = value != 0 ? LengthTies::kShorter : LengthTies::kEarlier;
  }
}

// Reads each value and sets it again, so that SetParamValue's limits apply: a gamma of 1.5 becomes
// 1 and an unknown scheme becomes surface. Switches, length ties, pairs and roots have no range to
// enforce and are passed over.
void ClampParams(ScorerParams& params) {
  for (const ParamInfo& row : kRows) {
    if (row.kind == ParamKind::kInteger || row.kind == ParamKind::kReal || row.kind == ParamKind::kScheme) {
      SetParamValue(params, row.id, ParamValue(params, row.id));
    }
  }
}

bool InEffect(const ParamInfo& row, const ScorerParams& params) { return !row.inEffect || row.inEffect(params); }

const char* LengthTiesName(LengthTies ties) { return ties == LengthTies::kShorter ? "shorter" : "earlier"; }

// Walks the rows in table order and joins neighbours with the same JSON key, so the four
// relationPenalties rows must stay next to each other in the table; apart, they would write the
// key more than once. A value without effect under the current parameters is still written, as
// InEffect is not asked.
std::vector<Setting> JsonSettings(const ScorerParams& params) {
  std::vector<const ParamInfo*> rows;
  for (const ParamInfo& row : kRows) rows.push_back(&row);
  std::vector<Setting> settings;
  for (const auto& entry : EntriesOf(rows, [](const ParamInfo& r) { return r.jsonKey; })) {
    // The first row's kind decides how the whole entry is written, so rows sharing a key must be
    // of one kind.
    const ParamInfo& row = *entry.front();
    const double value = ParamValue(params, row.id);
    switch (row.kind) {
      case ParamKind::kSwitch:
        settings.push_back({row.jsonKey, value != 0});
        break;
      case ParamKind::kInteger:
        settings.push_back({row.jsonKey, static_cast<int64_t>(value)});
        break;
      case ParamKind::kReal:
        // A single row gives a plain number, joined rows a list in row order: the synonym credit,
        // then hypernym levels 1 to 3.
        if (entry.size() == 1) {
          settings.push_back({row.jsonKey, value});
        } else {
          std::vector<double> values;
          for (const ParamInfo* each : entry) values.push_back(ParamValue(params, each->id));
          settings.push_back({row.jsonKey, std::move(values)});
        }
        break;
      case ParamKind::kScheme:
        settings.push_back({row.jsonKey, std::string(SchemeShortName(params.matchType))});
        break;
      case ParamKind::kLengthTies:
        settings.push_back({row.jsonKey, std::string(LengthTiesName(params.lengthTies))});
        break;
      case ParamKind::kPairs:
        // The count alone would not tell two lists of equal length apart, so a hash of the
        // contents follows it; with no pairs the two are 0 and "none".
        settings.push_back({row.jsonKey, static_cast<int64_t>(params.feasiblePairs.size())});
        settings.push_back({"pairsHash", PairsHash(params.feasiblePairs)});
        break;
      case ParamKind::kRoots:  // only when asked for, so that other runs keep their bytes
        if (!params.roots.empty()) settings.push_back({row.jsonKey, params.roots});
        break;
    }
  }
  return settings;
}

// The 64-bit FNV-1a hash of the bytes, cut to its upper 32 bits: the shift runs from 60 for the
// first digit down to 32 for the eighth, and leading zeros are kept.
std::string ShortHash(std::string_view text) {
  uint64_t hash = 0xCBF29CE484222325ULL;
  for (const char c : text) {
    // Without the cast a byte above 0x7F would be sign-extended where char is signed and flip the
    // upper bits too, so the result would differ between platforms.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ULL;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string result(8, '0');
  for (int i = 0; i < 8; ++i) result[static_cast<size_t>(i)] = kDigits[(hash >> (60 - 4 * i)) & 0xF];
  return result;
}

std::string ParamText(const ParamInfo& row, const ScorerParams& params) {
  const double value = ParamValue(params, row.id);
  switch (row.kind) {
    case ParamKind::kSwitch:
      return value != 0 ? "yes" : "no";
    case ParamKind::kInteger:
    case ParamKind::kPairs:  // the count of active pairs
      // Cast first, because std::to_string of a double would write 4 as "4.000000".
      return std::to_string(static_cast<int64_t>(value));
    case ParamKind::kReal:
      return ShortestNumber(value);
    case ParamKind::kScheme:
      return SchemeShortName(params.matchType);
    case ParamKind::kLengthTies:
      return LengthTiesName(params.lengthTies);
    case ParamKind::kRoots:
      return params.roots.empty() ? "none" : params.roots;
  }
  return {};
}

// Builds one line per pair, with tabs between the fields, and hashes the whole. The separators
// keep "a" with "bc" apart from "ab" with "c". The order of the pairs counts: the same pairs
// listed in another order give another text to hash.
std::string PairsHash(const std::vector<FeasiblePair>& pairs) {
  if (pairs.empty()) return "none";
  std::string text;
  for (const FeasiblePair& p : pairs) {
    text += p.pair1 + '\t' + p.pair2 + '\t' + ShortestNumber(p.penalty) + '\t' + p.appliesToPOS + '\n';
  }
  return ShortHash(text);
}

}  // namespace kestar
