// Speed of the resampling tests on BLEU sentence statistics.
//
//   kestar_bench_resampling [--systems N] [--sentences N] [--trials N] [--samples N] [--repeat N]
//
// Defaults: 10 systems of 3,000 sentences, 10,000 randomisation trials, 1,000
// bootstrap samples; the goal is under one second on one core for the
// randomisation of every system against the first. Statistics are generated
// from a fixed seed (sentence lengths 1..60, matches falling with the order).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/Random.h"
#include "analysis/Resampling.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::vector<kestar::StatsMatrix> GenerateSystems(int systems, int sentences) {
  kestar::RandomStream random(20170801);
  std::vector<int> referenceLengths;
  for (int i = 0; i < sentences; ++i) referenceLengths.push_back(1 + static_cast<int>(random.Below(60)));
  std::vector<kestar::StatsMatrix> result;
  for (int s = 0; s < systems; ++s) {
    std::vector<kestar::SentenceStats> stats(static_cast<size_t>(sentences));
    const uint32_t quality = 30 + 3 * static_cast<uint32_t>(s);  // percent of unigrams matched, on average
    for (size_t i = 0; i < stats.size(); ++i) {
      kestar::SentenceStats& st = stats[i];
      const int r = referenceLengths[i];
      st.referenceLength = r;
      st.candidateLength = std::max(1, r - 3 + static_cast<int>(random.Below(7)));
      double share = static_cast<double>(random.Below(2 * quality)) / 100;
      for (int n = 1; n <= 4; ++n) {
        st.candidateNgrams[n] = std::max(0, st.candidateLength - n + 1);
        st.matches[n] = static_cast<double>(static_cast<int>(std::min(1.0, share) * st.candidateNgrams[n]));
        share *= 0.5;
      }
    }
    result.push_back(kestar::BleuStatistics(stats, 4));
  }
  return result;
}

int Option(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::puts("kestar_bench_resampling [--systems N] [--sentences N] [--trials N] [--samples N] [--repeat N]");
      return 0;
    }
  }
  const int systems = Option(argc, argv, "--systems", 10);
  const int sentences = Option(argc, argv, "--sentences", 3000);
  const int trials = Option(argc, argv, "--trials", kestar::kDefaultRandomizationTrials);
  const int samples = Option(argc, argv, "--samples", kestar::kDefaultBootstrapSamples);
  const int repeat = Option(argc, argv, "--repeat", 3);
  if (systems < 2 || sentences < 1 || trials < 1 || samples < 1 || repeat < 1) {
    std::fputs("kestar_bench_resampling: give at least 2 systems and positive counts\n", stderr);
    return 2;
  }
  const std::vector<kestar::StatsMatrix> data = GenerateSystems(systems, sentences);
  const kestar::Metric bleu = kestar::BleuMetric(4);
  std::printf("%d systems x %d sentences, BLEU (width %zu), seed %llu\n", systems, sentences, bleu.width,
              static_cast<unsigned long long>(kestar::kDefaultSeed));

  double bestAr = 1e9, bestBs = 1e9, bestConf = 1e9;
  std::vector<double> p;
  std::vector<kestar::PairedBootstrapResult> bs;
  for (int round = 0; round < repeat; ++round) {
    auto start = Clock::now();
    p = kestar::PairedApproximateRandomization(bleu, data, trials);
    bestAr = std::min(bestAr, Seconds(start));
    start = Clock::now();
    bs = kestar::PairedBootstrap(bleu, data, samples);
    bestBs = std::min(bestBs, Seconds(start));
    start = Clock::now();
    for (const kestar::StatsMatrix& m : data) kestar::BootstrapConfidence(bleu, m, samples);
    bestConf = std::min(bestConf, Seconds(start));
  }
  std::printf("paired randomisation  %d x %d trials   %.3f s (best of %d)\n", systems - 1, trials, bestAr, repeat);
  std::printf("paired bootstrap      %d systems x %d   %.3f s\n", systems, samples, bestBs);
  std::printf("confidence            %d systems x %d   %.3f s\n", systems, samples, bestConf);
  std::printf("last system: score %.6f, bootstrap p %.6f, randomisation p %.6f\n",
              kestar::CorpusScore(bleu, data.back()), bs.back().pValue, p.back());
  return 0;
}
