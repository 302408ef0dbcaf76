#include "analysis/Signature.h"

#include <string>

#include <gtest/gtest.h>

#include "analysis/Version.h"

namespace kestar {
namespace {

std::string V() { return "kestar:" + std::string(kVersion); }

TEST(Signature, DefaultsNameEveryFieldOfAPlainRun) {
  EXPECT_EQ(Signature(ScorerParams(), SignatureFacts()),
            V() + "|nrefs:1|tok:none|case:mixed|n:4|punct:no|scheme:surface|syn:no|repair:no|meteor:0.82,1,0.21");
}

TEST(Signature, FineSchemeWithPairsSynonymsRepairAndEveryOption) {
  ScorerParams p;
  p.usePunctuation = true;
  p.maxN = 5;
  p.matchType = kFineGrainedMatch;
  p.useSynonyms = true;
  p.relationPenalty = {1, 0.8, 0.6, 0.25};
  p.feasiblePairs = {{"+lAr", "+lEr", 0.9, ""}};
  p.replaceWithReferences = true;
  p.distanceThreshold = 2;
  p.meteorAlpha = 0.9;
  SignatureFacts f;
  f.referenceCount = 2;
  p.lengthTies = LengthTies::kShorter;
  f.tokenize = "13a";
  f.lowercase = true;
  f.chrf = true;
  f.chrfWordOrder = 2;
  f.sentenceSmoothing = SentenceSmoothing::kFloor;
  f.lexicalDatabaseHash = ShortHash("dog;1;02084071-n;n;02083346-n\n");
  f.confidenceSamples = 1000;
  f.randomizationTrials = 10000;
  EXPECT_EQ(Signature(p, f), V() + "|nrefs:2|ties:shorter|tok:13a|case:lc|n:5|punct:yes|scheme:fine|pairs:" +
                                 PairsHash(p.feasiblePairs) +
                                 "|syn:yes|rel:1,0.8,0.6,0.25|lex:" + f.lexicalDatabaseHash +
                                 "|repair:2|meteor:0.9,1,0.21|chrf:2,6,2|smooth:floor|conf:1000|par:10000|seed:12345");
}

TEST(Signature, ShowsOnlyWhatTheSchemeUses) {
  ScorerParams p;
  p.useSynonyms = true;                             // surface matching never asks for synonyms
  p.feasiblePairs = {{"+lAr", "+lEr", 1, "Noun"}};  // pairs only take part in the fine scheme
  p.calcMeteor = false;
  const std::string surface = Signature(p, SignatureFacts());
  EXPECT_NE(surface.find("|scheme:surface|syn:no|repair:no|meteor:no"), std::string::npos) << surface;
  p.matchType = kOnlyRootMatch;
  p.useSynonyms = false;
  EXPECT_NE(Signature(p, SignatureFacts()).find("|scheme:root|syn:no|repair"), std::string::npos);
  // A pair restricted to a part of speech consults the lexical database.
  p.matchType = kFineGrainedMatch;
  const std::string fine = Signature(p, SignatureFacts());
  EXPECT_NE(fine.find("|syn:no|lex:none|repair"), std::string::npos) << fine;
  p.feasiblePairs.clear();
  EXPECT_NE(Signature(p, SignatureFacts()).find("|pairs:none|syn:no|repair"), std::string::npos);
}

// The corpus smoothing in effect follows the scorer's fields; none leaves the signature as it was.
TEST(Signature, NamesTheCorpusSmoothingOnlyWhenThereIsOne) {
  SignatureFacts f;
  f.chrf = true;
  f.corpusSmoothing = BleuSmoothing::kExp;
  EXPECT_EQ(Signature(ScorerParams(), f),
            V() +
                "|nrefs:1|tok:none|case:mixed|n:4|punct:no|scheme:surface|syn:no|repair:no|"
                "meteor:0.82,1,0.21|csmooth:exp|chrf:2,6,0");
  f.corpusSmoothing = BleuSmoothing::kAddK;
  EXPECT_NE(Signature(ScorerParams(), f).find("|csmooth:add-k|"), std::string::npos);
  f.corpusSmoothing = BleuSmoothing::kNone;
  EXPECT_EQ(Signature(ScorerParams(), f).find("csmooth"), std::string::npos);
}

// TER's field carries the values of the field's TER signature, after chrF's.
TEST(Signature, NamesTerWithTheFieldsCaseTokeniserAndOptions) {
  SignatureFacts f;
  f.chrf = true;
  f.ter = true;
  const std::string plain = Signature(ScorerParams(), f);
  EXPECT_NE(plain.find("|chrf:2,6,0|ter:lc,tercom,no,yes,no"), std::string::npos) << plain;
  f.terOptions = TerOptions{true, true, true, true};
  const std::string every = Signature(ScorerParams(), f);
  EXPECT_NE(every.find("|ter:mixed,tercom,yes,no,yes"), std::string::npos) << every;
  f.ter = false;
  EXPECT_EQ(Signature(ScorerParams(), f).find("ter:"), std::string::npos);
}

TEST(PairsHash, DependsOnEveryFieldAndTheOrder) {
  const FeasiblePair a{"+lAr", "+lEr", 1, ""};
  const FeasiblePair b{"+dA", "+dE", 1, ""};
  const std::string ab = PairsHash({a, b});
  EXPECT_EQ(ab.size(), 8u);
  EXPECT_EQ(ab, PairsHash({a, b}));
  EXPECT_NE(ab, PairsHash({b, a}));
  EXPECT_NE(ab, PairsHash({a, {"+dA", "+dE", 0.5, ""}}));
  EXPECT_NE(ab, PairsHash({a, {"+dA", "+dE", 1, "Noun"}}));
  EXPECT_NE(PairsHash({{"a", "bc", 1, ""}}), PairsHash({{"ab", "c", 1, ""}}));
  EXPECT_EQ(PairsHash({}), "none");
}

TEST(ShortHash, IsTheTopOfFnv1a64) {
  // FNV-1a 64 of "" is cbf29ce484222325, of "a" af63dc4c8601ec8c.
  EXPECT_EQ(ShortHash(""), "cbf29ce4");
  EXPECT_EQ(ShortHash("a"), "af63dc4c");
}

TEST(ShortestNumber, ReadsBackExactly) {
  EXPECT_EQ(ShortestNumber(0.82), "0.82");
  EXPECT_EQ(ShortestNumber(1), "1");
  EXPECT_EQ(ShortestNumber(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(ShortestNumber(1e-7), "1e-07");
  EXPECT_EQ(ShortestNumber(-2.5), "-2.5");
}

TEST(Version, ComesFromTheProjectVersion) {
  EXPECT_FALSE(kVersion.empty());
  EXPECT_NE(kVersion.find('.'), std::string_view::npos);
  EXPECT_EQ(kVersion.find('@'), std::string_view::npos);
}

}  // namespace
}  // namespace kestar
