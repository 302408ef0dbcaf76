#include "analysis/Signature.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "analysis/Version.h"

namespace kestar {

namespace {

// The pairs are named by their hash, not their count; the roots' "stem:LANG" as "stem-LANG".
std::string FieldText(const ParamInfo& row, const ScorerParams& params) {
  if (row.kind == ParamKind::kPairs) return PairsHash(params.feasiblePairs);
  std::string text = ParamText(row, params);
  if (row.kind == ParamKind::kRoots) std::replace(text.begin(), text.end(), ':', '-');
  return text;
}

// The table's signature fields in order, (name, value). Rows sharing a name
// are one field, their values joined by ","; a field headed by a switch is
// "no" while the switch is off or without effect, and otherwise the values of
// the rows after it; a field none of whose rows has an effect is left out.
std::vector<std::pair<std::string, std::string>> ParamFields(const ScorerParams& params) {
  std::vector<std::pair<std::string, std::string>> fields;
  for (const auto& entry : EntriesOf(ParamsInSignatureOrder(), [](const ParamInfo& r) { return r.signature.name; })) {
    const ParamInfo& head = *entry.front();
    std::string text;
    if (head.kind == ParamKind::kSwitch) {
      const bool on = ParamValue(params, head.id) != 0 && InEffect(head, params);
      if (!on || entry.size() == 1) text = on ? "yes" : "no";
      for (size_t k = 1; on && k < entry.size(); ++k) text += (k > 1 ? "," : "") + FieldText(*entry[k], params);
    } else {
      for (const ParamInfo* row : entry) {
        if (InEffect(*row, params)) text += (text.empty() ? "" : ",") + FieldText(*row, params);
      }
      if (text.empty()) continue;
    }
    fields.emplace_back(head.signature.name, std::move(text));
  }
  return fields;
}

}  // namespace

std::string Signature(const ScorerParams& params, const SignatureFacts& facts) {
  std::string s = "kestar:" + std::string(kVersion);
  s += "|nrefs:" + std::to_string(facts.referenceCount);
  const auto fields = ParamFields(params);
  const char* ties = ParamOf(ParamId::kLengthTies).signature.name;
  // The tie rule of the reference lengths matters only with more than one reference.
  for (const auto& [name, text] : fields) {
    if (name == ties && facts.referenceCount > 1) s += "|" + name + ":" + text;
  }
  s += "|tok:" + facts.tokenize;
  s += facts.lowercase ? "|case:lc" : "|case:mixed";
  if (facts.lowercase && !facts.lowercaseLocale.empty()) s += "-" + facts.lowercaseLocale;
  if (facts.inputFormat != "kestar") s += "|input:" + facts.inputFormat;

  const bool synonyms = InEffect(ParamOf(ParamId::kSynonymPenalty), params);
  bool partOfSpeech = false;
  if (InEffect(ParamOf(ParamId::kFeasiblePairs), params)) {
    for (const FeasiblePair& p : params.feasiblePairs) partOfSpeech = partOfSpeech || !p.appliesToPOS.empty();
  }
  for (const auto& [name, text] : fields) {
    if (name == ties) continue;
    // The lexical database follows the fields of the matching, before the repair.
    if (name == ParamOf(ParamId::kReplaceWithReferences).signature.name && (synonyms || partOfSpeech)) {
      s += "|lex:" + (facts.lexicalDatabaseHash.empty() ? std::string("none") : facts.lexicalDatabaseHash);
    }
    s += "|" + name + ":" + text;
  }
  if (facts.corpusSmoothing != BleuSmoothing::kNone)
    s += "|csmooth:" + std::string(SmoothingName(facts.corpusSmoothing));
  if (facts.chrf) {
    s += "|chrf:" + ShortestNumber(facts.chrfBeta) + ',' + std::to_string(facts.chrfCharOrder) + ',' +
         std::to_string(facts.chrfWordOrder);
  }
  if (facts.ter) {
    const TerOptions& t = facts.terOptions;
    const auto yesNo = [](bool on) { return on ? "yes" : "no"; };
    s += std::string("|ter:") + (t.caseSensitive ? "mixed" : "lc") + ",tercom," + yesNo(t.normalized) + ',' +
         yesNo(!t.noPunct) + ',' + yesNo(t.asianSupport);
  }
  if (facts.sentenceSmoothing) s += "|smooth:" + std::string(SmoothingName(*facts.sentenceSmoothing));
  if (facts.confidenceSamples > 0) s += "|conf:" + std::to_string(facts.confidenceSamples);
  if (facts.pairedBootstrapSamples > 0) s += "|pbs:" + std::to_string(facts.pairedBootstrapSamples);
  if (facts.randomizationTrials > 0) s += "|par:" + std::to_string(facts.randomizationTrials);
  if (facts.confidenceSamples > 0 || facts.pairedBootstrapSamples > 0 || facts.randomizationTrials > 0) {
    s += "|seed:" + std::to_string(facts.seed);
  }
  return s;
}

}  // namespace kestar
