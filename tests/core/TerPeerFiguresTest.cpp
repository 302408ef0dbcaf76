// TER of the shared WMT17 English-Finnish files against the field's reference
// tool's figures in peer-figures: corpus figures for both systems, ref A and
// A+B, the default settings and each option alone; every sentence against A.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "core/Ter.h"
#include "platform/TextFile.h"
#include "platform/TsvTable.h"

namespace kestar {
namespace {

const std::string kData = std::string(KESTAR_SHARED_DATA) + "/wmt17-enfi/";
const std::string kPeer = std::string(KESTAR_SHARED_DATA) + "/peer-figures/";
const std::map<std::string, std::string> kSystems = {{"pbsmt", "hyp.HY-pbsmt-constrained.fi"},
                                                     {"hnmt", "hyp.hnmt-run105-106-ens.fi"}};

class TerPeerFigures : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::SharedDataPresent()) GTEST_SKIP() << "shared data folder absent: " << KESTAR_SHARED_DATA;
  }

  static const std::vector<std::string>& Lines(const std::string& file) {
    static std::map<std::string, std::vector<std::string>> cache;
    auto found = cache.find(file);
    if (found == cache.end()) found = cache.emplace(file, ReadTextLines(kData + file)).first;
    return found->second;
  }
};

TEST_F(TerPeerFigures, CorpusFiguresForEveryOption) {
  const nlohmann::json records = nlohmann::json::parse(test::ReadAll(kPeer + "ter-corpus.json"));
  int checked = 0;
  for (const nlohmann::json& record : records) {
    if (record["metric"] != "ter") continue;
    const nlohmann::json& given = record["options"];
    TerOptions options;
    options.normalized = given.value("normalized", false);
    options.noPunct = given.value("no_punct", false);
    options.asianSupport = given.value("asian_support", false);
    options.caseSensitive = given.value("case_sensitive", false);
    const std::vector<std::string>& hypotheses = Lines(record["candidate"]);
    std::vector<const std::vector<std::string>*> references;
    for (const nlohmann::json& name : record["references"]) references.push_back(&Lines(name));
    TerStats total;
    std::vector<std::string_view> sentenceReferences;
    for (size_t i = 0; i < hypotheses.size(); ++i) {
      sentenceReferences.clear();
      for (const auto* reference : references) sentenceReferences.push_back((*reference)[i]);
      total += TerSentenceStats(hypotheses[i], sentenceReferences, options);
    }
    const std::string what = record["candidate"].get<std::string>() + " " + given.dump() + ", " +
                             std::to_string(references.size()) + " references";
    EXPECT_EQ(total.edits, record["num_edits"].get<int64_t>()) << what;
    EXPECT_EQ(total.referenceLength, record["ref_length"].get<double>()) << what;
    EXPECT_NEAR(100 * TerScore(total), record["score"].get<double>(), 1e-9) << what;
    ++checked;
  }
  EXPECT_EQ(checked, 20);
}

TEST_F(TerPeerFigures, EverySentenceAgainstA) {
  for (const auto& [system, file] : kSystems) {
    const std::string table = kPeer + "ter-sentences." + system + ".A.tsv";
    const std::vector<TsvRecord> rows = ReadTsvTable(table, {"line", "ter", "num_edits", "ref_length"});
    const std::vector<std::string>& hypotheses = Lines(file);
    const std::vector<std::string>& references = Lines("newstest2017-enfi.ref.A.fi");
    ASSERT_EQ(rows.size(), hypotheses.size()) << table;
    int wrong = 0;
    for (const TsvRecord& row : rows) {
      const size_t i = std::stoul(row.fields[0]) - 1;
      const std::vector<std::string_view> reference{references[i]};
      const TerStats stats = TerSentenceStats(hypotheses[i], reference, TerOptions{});
      const double ter = 100 * TerScore(stats);
      const bool same = std::abs(ter - std::strtod(row.fields[1].c_str(), nullptr)) <= 1e-9 &&
                        stats.edits == std::stoll(row.fields[2]) &&
                        stats.referenceLength == std::strtod(row.fields[3].c_str(), nullptr);
      if (!same && ++wrong <= 5) {
        ADD_FAILURE() << system << " line " << i + 1 << ": TER " << ter << " / " << row.fields[1] << ", edits "
                      << stats.edits << " / " << row.fields[2] << ", length " << stats.referenceLength << " / "
                      << row.fields[3];
      }
    }
    EXPECT_EQ(wrong, 0) << system << ": sentences that differ";
  }
}

}  // namespace
}  // namespace kestar
