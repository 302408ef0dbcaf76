#include "settings/PairsFile.h"

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "platform/TextFile.h"

namespace kestar {
namespace {

const std::string kHeader = "use\tpair1\tpair2\tpenalty\tappliesToPOS\n";

TEST(PairsFile, RoundTripKeepsEveryRowAndValueExactly) {
  test::ScratchDir dir;
  const std::vector<FeasiblePairRow> rows{
      {1, true, "+dA", "+yA", 0.8, ""},
      {2, false, "+lAr$", "$", 0.1 + 0.2, "n/v"},
      {3, true, "tab\there", "new\nline\\back", 1e-7, "a\rb"},
  };
  const std::string file = dir.File("p.data");
  WritePairsFile(file, rows);
  EXPECT_EQ(ReadPairsFile(file), rows);
  const std::vector<FeasiblePair> active = ActivePairs(rows);
  ASSERT_EQ(active.size(), 2u);
  EXPECT_EQ(active[1].pair1, "tab\there");
}

TEST(PairsFile, MalformedRowsNameTheFileAndLine) {
  struct Case {
    const char* body;
    const char* message;
  };
  test::ScratchDir dir;
  for (const Case& c : {Case{"1\t+dA\t+yA\t0.8\t\n1\t+dA\t+yA\n", "line 3: expected 5 tab-separated fields"},
                        Case{"2\t+dA\t+yA\t0.8\t\n", "line 2: use must be 1 or 0"},
                        Case{"1\t+dA\t+yA\t0,8\t\n", "line 2: penalty is not a number"},
                        Case{"1\t+dA\t+yA\t0.5\t\n1\t+dA\t+yA\t2\t\n", "line 3: penalty must lie in 0..1"},
                        Case{"1\t+dA\t+yA\t-0.1\t\n", "line 2: penalty must lie in 0..1"},
                        Case{"1\t+dA\t+yA\tnan\t\n", "line 2: penalty is not a number"},
                        Case{"1\t+dA\t+yA\tinf\t\n", "line 2: penalty is not a number"},
                        Case{"1\t+d\\qA\t+yA\t0.8\t\n", "line 2: bad escape"},
                        Case{"1\t+dA\t+yA\t0.8\tnnnnnnnnnnnnnnnnnnnnn\n", "line 2: POS constraints are longer"}}) {
    const std::string file = dir.Write("bad.data", kHeader + c.body);
    try {
      ReadPairsFile(file);
      ADD_FAILURE() << "accepted: " << c.body;
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find(file + ", " + c.message), std::string::npos) << e.what();
    }
  }
  const std::string noHeader = dir.Write("nohead.data", "1\t+dA\t+yA\t0.8\t\n");
  EXPECT_THROW(ReadPairsFile(noHeader), FileError);
  EXPECT_TRUE(ReadPairsFile(dir.Write("empty.data", kHeader + "\n")).empty());
}

TEST(PairsFile, ByteOrderMarkAndTheEndsOfTheRange) {
  test::ScratchDir dir;
  const std::string file =
      dir.Write("bom.data", std::string(kUtf8ByteOrderMark) + kHeader + "1\t+dA\t+yA\t0\t\n0\t+lAr\t+ler\t1\tn\n");
  const std::vector<FeasiblePairRow> rows = ReadPairsFile(file);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].penalty, 0);
  EXPECT_EQ(rows[1].penalty, 1);
}

}  // namespace
}  // namespace kestar
