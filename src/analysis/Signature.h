// Signature: the one line that names everything a run's numbers depend on,
// so that two numbers with the same signature are comparable, e.g.
//   kestar:0.1.0|nrefs:2|ties:earlier|tok:none|case:mixed|n:4|punct:yes|scheme:fine|pairs:3f2a9c1e|
//   syn:no|repair:no|meteor:0.82,1,0.21
// Fields, in this order, those in brackets only when they matter:
//   kestar      version
//   nrefs       references; [ties] length tie rule, with more than one reference
//   tok, case   input tokeniser; "mixed" or "lc"
//   n, punct    highest order; punctuation tokens counted
//   scheme      surface|root|fine; [pairs] with fine: hash of the active pairs or "none"
//   syn         "no", or "yes" and [rel] the synonym and hypernym 1..3 credits
//   [lex]       hash of the lexical database, when synonyms or a pair's part of speech consult it
//   repair      "no", or the distance threshold of the oracle repair
//   meteor      alpha,beta,gamma or "no"
//   [csmooth]   the smoothing of the corpus score, when one is in effect
//   [chrf]      beta,character order,word order
//   [ter]       case,tokeniser,norm,punct,asian as the field's TER signature
//               names them: lc|mixed,tercom,yes|no,yes|no,yes|no
//   [smooth]    the smoothing of sentence scores, when they are written
//   [conf], [pbs], [par], [seed]   bootstrap samples, paired bootstrap samples,
//               randomisation trials and their seed, when asked
// Hashes are the first 8 hex digits of the 64-bit FNV-1a of a canonical text;
// numbers are written in their shortest form that reads back exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/Resampling.h"
#include "analysis/SentenceBleu.h"
#include "core/ParamTable.h"
#include "core/ScorerParams.h"
#include "core/Ter.h"
#include "platform/NumberFormat.h"  // ShortestNumber

namespace kestar {

// Facts of a run beyond ScorerParams.
struct SignatureFacts {
  int referenceCount = 1;
  std::string tokenize = "none";  // none|13a|intl|char
  bool lowercase = false;
  std::string lowercaseLocale;         // of the lower case: "case:lc-tr"; empty: the root locale ("case:lc")
  std::string inputFormat = "kestar";  // another is named: "input:sak"
  bool chrf = false;                   // chrF computed
  double chrfBeta = 2;
  int chrfCharOrder = 6;
  int chrfWordOrder = 0;  // 0: chrF, 2: chrF++
  bool ter = false;       // TER computed
  TerOptions terOptions;
  BleuSmoothing corpusSmoothing = BleuSmoothing::kNone;  // in effect (CorpusSmoothingInEffect)
  std::optional<SentenceSmoothing> sentenceSmoothing;    // set when sentence scores are written
  std::string lexicalDatabaseHash;  // ShortHash of the database's canonical text; empty: none loaded
  int confidenceSamples = 0;        // 0 when not asked
  int pairedBootstrapSamples = 0;
  int randomizationTrials = 0;
  uint64_t seed = kDefaultSeed;
};

// The parameters' fields are those of the parameter table (ShortHash and
// PairsHash are declared there too).
std::string Signature(const ScorerParams& params, const SignatureFacts& facts);

}  // namespace kestar
