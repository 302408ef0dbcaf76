#include "engine/BLEUMod2.h"

namespace kestar {

TBLEUMod2::TBLEUMod2() : wordMatcher_("[^ \r]*"), morphemeMatcher_("\\+[^\\+]+") {}

TBLEUMod2::~TBLEUMod2() = default;

void TBLEUMod2::ResetRunTotals() {}
double TBLEUMod2::Evaluate(const std::string& candidateFile, const std::vector<std::string>& referenceFiles) {
  return TBLEU::Evaluate(candidateFile, referenceFiles);
}
void TBLEUMod2::ScoreSentence() { TBLEU::ScoreSentence(); }
void TBLEUMod2::AfterSentence() {}

}  // namespace kestar
