// Confidence intervals and paired tests against the peer tool's figures on
// WMT17 en-fi. The random streams differ, so the figures agree statistically:
// interval ends within 10% of the peer's width, the same verdict at 0.05 where
// the peer's p-value is clear of 0.02..0.1.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AnalysisTestUtil.h"
#include "analysis/Resampling.h"
#include "platform/TextFile.h"

namespace kestar {
namespace {

// The number after the next `"key":` from `pos` on; moves `pos` past it.
double NumberAfter(const std::string& json, size_t& pos, const std::string& key) {
  const size_t at = json.find("\"" + key + "\":", pos);
  if (at == std::string::npos) throw std::runtime_error("no " + key + " in the peer figures");
  pos = at + key.size() + 3;
  return std::strtod(json.c_str() + pos, nullptr);
}

size_t After(const std::string& json, size_t pos, const std::string& text) {
  const size_t at = json.find(text, pos);
  if (at == std::string::npos) throw std::runtime_error("no " + text + " in the peer figures");
  return at + text.size();
}

struct PeerInterval {
  double mean;
  double halfWidth;
};

void ExpectIntervalAgrees(const Confidence& ours, const PeerInterval& peer, const char* what) {
  // Ours in 0..1, the peer's in 0..100.
  const double tolerance = 0.1 * 2 * peer.halfWidth;
  EXPECT_NEAR(100 * ours.low, peer.mean - peer.halfWidth, tolerance) << what;
  EXPECT_NEAR(100 * ours.high, peer.mean + peer.halfWidth, tolerance) << what;
  EXPECT_NEAR(100 * ours.mean, peer.mean, tolerance) << what;
  EXPECT_NEAR(100 * ours.halfWidth, peer.halfWidth, tolerance) << what;
}

void ExpectSameVerdict(double ours, double peer, const char* what) {
  if (peer > 0.02 && peer < 0.1) return;  // too close to the threshold for two random streams
  EXPECT_EQ(ours < 0.05, peer < 0.05) << what << ": ours " << ours << ", peer " << peer;
}

class PeerSignificance : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveSharedData()) GTEST_SKIP() << "no shared data at " << KESTAR_SHARED_DATA;
    json_ = ReadFileBytes(test::SharedData("peer-figures/significance.json"));
    // Split as the peer splits, so that both tools resample the same statistics.
    const std::string reference = test::SharedData("wmt17-enfi/newstest2017-enfi.ref.A.fi");
    for (const char* file : {"wmt17-enfi/hyp.HY-pbsmt-constrained.fi", "wmt17-enfi/hyp.hnmt-run105-106-ens.fi"}) {
      systems_.push_back(BleuStatistics(test::FileStats(test::SharedData(file), reference, test::Blanks::kUnicode), 4));
    }
  }

  std::string json_;
  std::vector<StatsMatrix> systems_;  // pbsmt (the baseline), hnmt
  const Metric bleu_ = BleuMetric(4);
};

TEST_F(PeerSignificance, BootstrapIntervalOfBleu) {
  size_t pos = After(json_, 0, "\"confidence\":");
  pos = After(json_, pos, "\"name\": \"BLEU\"");
  PeerInterval peer{};
  peer.mean = NumberAfter(json_, pos, "confidence_mean");
  peer.halfWidth = NumberAfter(json_, pos, "confidence_var");
  ExpectIntervalAgrees(BootstrapConfidence(bleu_, systems_[1]), peer, "hnmt");
}

TEST_F(PeerSignificance, PairedBootstrapOfBleu) {
  const std::vector<PairedBootstrapResult> ours = PairedBootstrap(bleu_, systems_);
  size_t pos = After(json_, 0, "\"paired-bs\":");
  std::vector<PeerInterval> peer(2);
  double peerP = 0;
  for (size_t k = 0; k < 2; ++k) {
    pos = After(json_, pos, "\"BLEU\":");
    if (k == 1) peerP = NumberAfter(json_, pos, "p_value");
    peer[k].mean = NumberAfter(json_, pos, "mean");
    peer[k].halfWidth = NumberAfter(json_, pos, "ci");
  }
  ExpectIntervalAgrees(ours[0].confidence, peer[0], "pbsmt");
  ExpectIntervalAgrees(ours[1].confidence, peer[1], "hnmt");
  ExpectSameVerdict(ours[1].pValue, peerP, "paired bootstrap");
}

TEST_F(PeerSignificance, ApproximateRandomizationOfBleu) {
  size_t pos = After(json_, 0, "\"paired-ar\":");
  pos = After(json_, pos, "\"system\": \"hyp.hnmt");
  pos = After(json_, pos, "\"BLEU\":");
  const double peerP = NumberAfter(json_, pos, "p_value");
  ExpectSameVerdict(PairedApproximateRandomization(bleu_, systems_[0], systems_[1]), peerP, "randomisation");
}

}  // namespace
}  // namespace kestar
