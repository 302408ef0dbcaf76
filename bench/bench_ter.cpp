// TER (core/Ter) on the shared WMT17 English-Finnish files and on long lines.
//
//   kestar_bench_ter [--repeat N]   both systems against ref.A and ref.A + ref.B,
//                                   default settings: best and median time of N
//                                   runs (5), and the figure beside the field's
//                                   (peer-figures/ter-corpus.json)
//   kestar_bench_ter --lengths      one sentence pair of 50 .. 3,200 words: time per
//                                   pair and its growth as the length doubles
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "core/Ter.h"
#include "platform/TextFile.h"

namespace {

using Clock = std::chrono::steady_clock;
using kestar::TerStats;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

const std::string kData = std::string(KESTAR_SHARED_DATA) + "/wmt17-enfi/";
const std::string kPeer = std::string(KESTAR_SHARED_DATA) + "/peer-figures/ter-corpus.json";

TerStats Corpus(const std::vector<std::string>& hypotheses, const std::vector<const std::vector<std::string>*>& refs) {
  TerStats total;
  std::vector<std::string_view> sentence(refs.size());
  for (size_t i = 0; i < hypotheses.size(); ++i) {
    for (size_t j = 0; j < refs.size(); ++j) sentence[j] = (*refs[j])[i];
    total += kestar::TerSentenceStats(hypotheses[i], sentence, kestar::TerOptions{});
  }
  return total;
}

double FieldFigure(const nlohmann::json& records, const std::string& system, size_t references) {
  for (const nlohmann::json& r : records) {
    if (r["candidate"] == system && r["references"].size() == references && r["options"].empty()) return r["score"];
  }
  return -1;
}

int Files(int repeat) {
  std::ifstream peer(kPeer);
  const nlohmann::json records = nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(peer), {}));
  const std::vector<std::string> refA = kestar::ReadTextLines(kData + "newstest2017-enfi.ref.A.fi");
  const std::vector<std::string> refB = kestar::ReadTextLines(kData + "newstest2017-enfi.ref.B.fi");
  std::printf("%-28s %5s %7s %10s %10s %18s %18s %6s\n", "system", "refs", "lines", "best s", "median s", "TER",
              "field's TER", "same");
  for (const char* system : {"hyp.HY-pbsmt-constrained.fi", "hyp.hnmt-run105-106-ens.fi"}) {
    const std::vector<std::string> hypotheses = kestar::ReadTextLines(kData + system);
    for (const size_t references : {1u, 2u}) {
      std::vector<const std::vector<std::string>*> refs{&refA};
      if (references == 2) refs.push_back(&refB);
      std::vector<double> times;
      TerStats total;
      for (int k = 0; k < repeat; ++k) {
        const auto start = Clock::now();
        total = Corpus(hypotheses, refs);
        times.push_back(Seconds(start));
      }
      std::sort(times.begin(), times.end());
      const double ter = 100 * kestar::TerScore(total);
      const double field = FieldFigure(records, system, references);
      std::printf("%-28s %5zu %7zu %10.4f %10.4f %18.14f %18.14f %6s\n", system, references, hypotheses.size(),
                  times.front(), times[times.size() / 2], ter, field, std::abs(ter - field) <= 1e-9 ? "yes" : "NO");
    }
  }
  return 0;
}

// A reference of n words from a vocabulary of 20 (so that many spans match
// and the shift search meets its candidate limit), and a hypothesis that is
// the reference with its 10-word blocks moved and every seventh word changed.
int Lengths() {
  std::printf("%8s %12s %10s %8s\n", "words", "s per pair", "growth", "edits");
  double previous = 0;
  for (size_t n = 50; n <= 3200; n *= 2) {
    std::mt19937 random(static_cast<unsigned>(n));
    std::vector<std::string> ref;
    for (size_t i = 0; i < n; ++i) ref.push_back("w" + std::to_string(random() % 20));
    std::vector<std::string> hyp = ref;
    for (size_t i = 0; i + 20 <= n; i += 30) std::rotate(hyp.begin() + i, hyp.begin() + i + 10, hyp.begin() + i + 20);
    for (size_t i = 3; i < n; i += 7) hyp[i] = "x" + std::to_string(i % 5);
    const std::vector<std::string_view> h(hyp.begin(), hyp.end());
    const std::vector<std::string_view> r(ref.begin(), ref.end());
    int runs = 0;
    int64_t edits = 0;
    const auto start = Clock::now();
    do {
      edits = kestar::TerEdits(h, r);
      ++runs;
    } while (Seconds(start) < 0.5);
    const double each = Seconds(start) / runs;
    std::printf("%8zu %12.6f %10s %8lld\n", n, each,
                previous > 0 ? (std::to_string(each / previous).substr(0, 5) + "x").c_str() : "",
                static_cast<long long>(edits));
    previous = each;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--lengths") == 0) return Lengths();
    if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: kestar_bench_ter [--repeat N] | --lengths\n");
      return 2;
    }
  }
  return Files(repeat);
}
