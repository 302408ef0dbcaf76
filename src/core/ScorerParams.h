// ScorerParams: every value an evaluation run depends on, as one plain value.
//
// The scorer holds one; a profile maps to and from it once (ToParams,
// FromParams); core/ParamTable.h describes every field once (profile key,
// option, range, names in each output), and the defaults are the ones below. Two runs with equal parameters over the
// same files give the same figures.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace kestar {

constexpr int kMaxOrder = 5;

// Match scheme codes of matchType.
enum MatchScheme : unsigned char { kSurfaceMatch = 0, kFineGrainedMatch = 1, kOnlyRootMatch = 2 };

// The short name of a scheme, as the command line, the signature and the
// report write it: "surface", "root" or "fine".
inline const char* SchemeShortName(int matchType) {
  switch (matchType) {
    case kFineGrainedMatch:
      return "fine";
    case kOnlyRootMatch:
      return "root";
    default:
      return "surface";
  }
}

// Which of two equally close reference lengths counts as r.
enum class LengthTies : unsigned char { kEarlier, kShorter };

// One feasible suffix pair.
struct FeasiblePair {
  std::string pair1;         // morpheme text; "^" marks the start of a word, "$" its end
  std::string pair2;         // what pair1 may correspond to; "^" or "$" alone replaces pair1 by that mark
  double penalty = 1;        // credit factor multiplied in when the pair is used, 0..1
  std::string appliesToPOS;  // part-of-speech names separated by "/"; empty: every part of speech
  bool operator==(const FeasiblePair&) const = default;
};

struct ScorerParams {
  bool usePunctuation = false;              // punctuation tokens take part in matching and lengths; default off
  int maxN = 4;                             // highest n-gram order, 1..5; default 4
  unsigned char matchType = kSurfaceMatch;  // scheme code (MatchScheme); default surface form
  double onlyRootMatchPenalty = 1;          // kept with a profile; the scoring does not use it; 0..1, default 1
  bool useSynonyms = false;                 // roots may match as synonyms or hypernyms; default off
  // Credit of a synonym root [0] and of a hypernym of level 1..3 [1..3]; each 0..1, default 1.
  std::array<double, 4> relationPenalty{1, 1, 1, 1};
  std::vector<FeasiblePair> feasiblePairs;       // active feasible suffix pairs in table order; default none
  bool replaceWithReferences = false;            // oracle repair of near-miss n-grams; default off
  int distanceThreshold = 4;                     // morpheme edits allowed per word for repair, 1..5; default 4
  bool logClosestRefNgrams = false;              // log the closest reference n-gram of a mismatch; default off
  bool calcMeteor = true;                        // compute METEOR; default on
  double meteorAlpha = 0.82;                     // METEOR recall weight, 0..1; default 0.82
  double meteorBeta = 1.0;                       // METEOR fragmentation exponent, 0..100; default 1
  double meteorGamma = 0.21;                     // METEOR fragmentation weight, 0..1; default 0.21
  LengthTies lengthTies = LengthTies::kEarlier;  // closest-length tie: earlier reference, or the shorter one
  std::string roots;                             // where roots come from: "" the words' own "+" notation;
                                                 // "stem:LANG" Snowball stems of plain text (core/Stemmer.h)

  bool operator==(const ScorerParams&) const = default;
};

}  // namespace kestar
