// Speed of the unigram match tool on long input: one line of about SIZE MB
// of decoded words against a reference line of the same shape, and one word
// of 10,000 morphemes.
//
//   kestar_bench_unimatch [SIZE_MB]   (default 1; 50 is the long-line goal)
//
// Words are Zipf-distributed over 5,000 roots with 0 to 3 of 20 suffixes, so
// frequent roots gather many reference words, as real text does.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "unimatch/UniMatch.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

long PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

class Words {
 public:
  explicit Words(uint32_t seed) : seed_(seed) {
    double total = 0;
    for (int r = 1; r <= 5000; ++r) total += 1.0 / r;
    double sum = 0;
    for (int r = 1; r <= 5000; ++r) cumulative_.push_back(sum += 1.0 / r / total);
  }
  std::string Next() {
    const double u = Uniform();
    size_t lo = 0, hi = cumulative_.size() - 1;
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (cumulative_[mid] < u)
        lo = mid + 1;
      else
        hi = mid;
    }
    std::string word = "r" + std::to_string(lo);
    for (uint32_t m = Below(4); m > 0; --m) word += "+s" + std::to_string(Below(20));
    return word;
  }
  std::string Line(size_t bytes) {
    std::string line;
    line.reserve(bytes + 64);
    while (line.size() < bytes) line.append(Next()).append(1, ' ');
    return line;
  }

 private:
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Uniform() * n) % n; }
  double Uniform() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return (seed_ >> 8) / 16777216.0;
  }
  uint32_t seed_;
  std::vector<double> cumulative_;
};

}  // namespace

int main(int argc, char** argv) {
  const double megabytes = argc > 1 ? std::atof(argv[1]) : 1.0;
  const auto bytes = static_cast<size_t>(megabytes * 1024 * 1024);
  Words decodedWords(1), referenceWords(2);
  const std::string decoded = decodedWords.Line(bytes);
  const std::string reference = referenceWords.Line(bytes);

  kestar::TUniMatch tool;
  tool.thresholdValue = 1;
  auto start = Clock::now();
  tool.ProcessSentence(decoded, reference);
  std::cout << "one line of " << megabytes << " MB, " << tool.TotalWords() << " words: " << Seconds(start)
            << " s (full " << tool.fullMatchCount << ", replaced " << tool.replacedCount << ", unreplaced "
            << tool.unreplacedCount << ", no root " << tool.noRootMatchCount << ")\n";

  std::string longWord = "r0", other = "r0";
  for (int i = 0; i < 10000; ++i) {
    longWord += "+s" + std::to_string(i % 20);
    other += "+s" + std::to_string((i * 7) % 20);
  }
  tool.ResetStatistics();
  start = Clock::now();
  tool.ProcessSentence(longWord + " " + other, other + " " + longWord);
  std::cout << "two words of 10,000 morphemes: " << Seconds(start) << " s\n";
  std::cout << "peak memory: " << PeakMegabytes() << " MB\n";
  return 0;
}
