// Speed of the input tokenisers on one core, in MB of input per second.
//
//   kestar_bench_tokenizers [--repeat N] [--threads N] [--reference] FILE...
//
// Without files it reads the shared WMT17 en-fi files (system outputs and
// references, Finnish, and the English source). Each scheme (none, 13a, intl,
// char, each with and without lower case) runs over every line of every file
// through one LineTokenizer; the figure is the best of N runs (default 5).
// --reference also times the pattern form the tests compare against, for
// the figures before the one-pass tokenisers. --threads N also times
// TokenizeLines on N threads. Every scheme's output is checked equal to the
// reference's on the first run when --reference is given.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ReferenceTokenizer.h"
#include "core/Tokenizers.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

template <typename Run>
double BestSeconds(int repeat, Run&& run) {
  double best = 1e300;
  for (int i = 0; i < repeat; ++i) {
    const Clock::time_point start = Clock::now();
    run();
    best = std::min(best, Seconds(start));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 5;
  int threads = 0;
  bool reference = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      threads = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--reference") == 0) {
      reference = true;
    } else if (std::strcmp(argv[i], "--help") == 0) {
      std::puts("usage: kestar_bench_tokenizers [--repeat N] [--threads N] [--reference] FILE...");
      return 0;
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty()) {
    const std::filesystem::path folder = std::filesystem::path(KESTAR_SHARED_DATA) / "wmt17-enfi";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
  }
  std::vector<std::string> lines;
  size_t bytes = 0;
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", file.c_str());
      return 1;
    }
    for (std::string line; std::getline(in, line);) {
      bytes += line.size();
      lines.push_back(std::move(line));
    }
  }
  if (lines.empty()) {
    std::fprintf(stderr, "no lines (give files, or place the shared data beside the clone)\n");
    return 1;
  }
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  std::printf("%zu lines, %.1f MB from %zu files; best of %d runs\n", lines.size(), static_cast<double>(bytes) / 1e6,
              files.size(), repeat);
  std::printf("%-12s %12s", "scheme", "MB/s");
  if (reference) std::printf(" %14s %8s", "reference MB/s", "x");
  if (threads > 0) std::printf(" %16s", "MB/s, threads");
  std::printf("\n");
  const double megabytes = static_cast<double>(bytes) / 1e6;
  int failures = 0;
  for (const kestar::InputTokenizer kind : {kestar::InputTokenizer::kNone, kestar::InputTokenizer::k13a,
                                            kestar::InputTokenizer::kIntl, kestar::InputTokenizer::kChar}) {
    for (const bool lowercase : {false, true}) {
      if (kind == kestar::InputTokenizer::kNone && !lowercase) continue;
      kestar::LineTokenizer tokenizer(kind, lowercase);
      std::string out;
      size_t outBytes = 0;
      const double fast = BestSeconds(repeat, [&] {
        outBytes = 0;
        for (const std::string_view line : views) {
          tokenizer.Apply(line, out);
          outBytes += out.size();
        }
      });
      const std::string name = std::string(kestar::TokenizerName(kind)) + (lowercase ? " lower" : "");
      std::printf("%-12s %12.0f", name.c_str(), megabytes / fast);
      if (reference) {
        kestar::reference::ReferenceTokenizer slow(kind, lowercase);
        for (const std::string_view line : views) {
          if (slow.Apply(line) != tokenizer.Apply(line)) {
            ++failures;
            break;
          }
        }
        const double before = BestSeconds(std::min(repeat, 3), [&] {
          for (const std::string_view line : views) out = slow.Apply(line);
        });
        std::printf(" %14.0f %8.1f", megabytes / before, before / fast);
      }
      if (threads > 0) {
        std::vector<std::string> storage;
        std::vector<std::string_view> tokenized;
        const double parallel =
            BestSeconds(repeat, [&] { kestar::TokenizeLines(views, kind, lowercase, threads, storage, tokenized); });
        std::printf(" %16.0f", megabytes / parallel);
      }
      std::printf("\n");
      (void)outBytes;
    }
  }
  if (failures != 0) {
    std::printf("%d schemes differ from the reference\n", failures);
    return 1;
  }
  return 0;
}
