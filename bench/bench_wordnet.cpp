// Loading and lookup speed of the lexical database on a full wordnet.
//
//   kestar_bench_wordnet [FILE]
//
// FILE is a semicolon-separated database, plain or .gz (unpacked with gzip
// into a temporary file first); by default the shared Princeton WordNet 3.0.
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include "platform/TextFile.h"
#include "settings/WordNet.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string Unpacked(const std::string& file) {
  if (file.size() < 3 || file.compare(file.size() - 3, 3, ".gz") != 0) return file;
  const std::string target = (std::filesystem::temp_directory_path() / "kestar-bench-wordnet.csv").string();
  if (std::system(("gzip -dc '" + file + "' > '" + target + "'").c_str()) != 0) {
    throw kestar::FileError("Cannot unpack \"" + file + "\" with gzip");
  }
  return target;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string file = argc > 1 ? argv[1] : KESTAR_BENCH_WORDNET;
  try {
    if (!kestar::IsExistingFile(file)) {
      std::cerr << "kestar_bench_wordnet: no database at " << file << " (give a FILE)\n";
      return 1;
    }
    const std::string plain = Unpacked(file);
    kestar::WordNet database;
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
      const auto start = Clock::now();
      database.Load(plain);
      best = std::min(best, Seconds(start));
    }
    std::printf("load            %zu rows in %.3f s (best of 5, file read included)\n", database.size(), best);

    std::vector<std::string> words;
    for (const auto& row : database.rows()) words.push_back(row.word);
    std::mt19937 random(17);
    std::uniform_int_distribution<size_t> pick(0, words.size() - 1);
    constexpr int kPairs = 200000;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = 0; i < kPairs; ++i) pairs.emplace_back(words[pick(random)], words[pick(random)]);

    size_t found = 0;
    auto start = Clock::now();
    for (const auto& [a, b] : pairs) found += database.GetPOS(a).size();
    std::printf("GetPOS          %.0f ns per lookup\n", Seconds(start) * 1e9 / kPairs);
    for (const char* pass : {"first", "cached"}) {
      start = Clock::now();
      for (const auto& [a, b] : pairs) found += database.IsSynonym(a, b);
      std::printf("IsSynonym       %.0f ns per lookup (%s)\n", Seconds(start) * 1e9 / kPairs, pass);
      start = Clock::now();
      for (const auto& [a, b] : pairs) found += static_cast<size_t>(database.HypernymLevel(a, b) > 0);
      std::printf("HypernymLevel   %.0f ns per lookup (%s)\n", Seconds(start) * 1e9 / kPairs, pass);
    }
    std::printf("(checksum %zu)\n", found);
    if (plain != file) std::filesystem::remove(plain);
  } catch (const std::exception& error) {
    std::cerr << "kestar_bench_wordnet: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
