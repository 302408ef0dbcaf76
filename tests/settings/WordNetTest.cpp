#include "settings/WordNet.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "TestUtil.h"
#include "engine/BLEUMod2.h"
#include "platform/TextFile.h"

namespace kestar {

// Found by argument lookup, so failures show rows as lines of the file.
void PrintTo(const WordNetRow& r, std::ostream* out) {
  *out << r.word << ";" << r.senseNo << ";" << r.synsetID << ";" << r.pos << ";" << r.hypernymID;
}

namespace {

std::vector<std::string> Words(const WordNet& database) {
  std::vector<std::string> words;
  for (const WordNetRow& row : database.rows()) words.push_back(row.word + ":" + row.senseNo);
  return words;
}

constexpr const char* kHeader = "word;senseNo;synsetID;pos;hypernymID\n";

TEST(WordNetLoad, LongWordsAreKeptWholeAndDoNotCollide) {
  WordNet database;
  const std::string stem(40, 'k');
  database.LoadFromBytes(std::string(kHeader) + stem + "a;1;s1;n;\n" + stem + "b;1;s2;v;\n" + stem + "a2;1;s1;n;\n");
  EXPECT_EQ(database.GetPOS(stem + "a"), "n");
  EXPECT_EQ(database.GetPOS(stem + "b"), "v");
  EXPECT_EQ(database.GetPOS(stem), "");
  EXPECT_FALSE(database.IsSynonym(stem + "a", stem + "b"));
  EXPECT_TRUE(database.IsSynonym(stem + "a2", stem + "a"));
  ASSERT_NE(database.synonymCache.Find(PairKey(stem + "a", stem + "a2")), nullptr);
  EXPECT_EQ(database.synonymCache.Find(PairKey(stem + "a", stem + "a2"))->value, 0);
}

TEST(WordNetLoad, AByteOrderMarkIsNotPartOfTheHeader) {
  test::ScratchDir dir;
  WordNet database;
  database.Load(dir.Write("bom.csv", std::string(kUtf8ByteOrderMark) + kHeader + "ev;1;s1;n;\n"));
  EXPECT_EQ(database.GetPOS("ev"), "n");
  database.Load(dir.Write("bom-only.csv", std::string(kUtf8ByteOrderMark)));  // zero lines
  EXPECT_EQ(database.size(), 1u);
}

// How a file is read. "FILE" in warnings and refusals stands for its path.
struct ReadCase {
  const char* name;
  std::string bytes;
  bool skipBadRows = false;
  std::vector<WordNetRow> rows = {};       // in table order, when it loads
  std::vector<std::string> warnings = {};  // exactly these
  const char* refusal = nullptr;           // the message after "FILE, "; the table stays as it was
  size_t skippedRows = 0;
  std::vector<std::pair<std::string, std::string>> notSynonyms = {};
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class WordNetRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(WordNetRead, HeaderRowsAndWarnings) {
  const ReadCase& c = GetParam();
  test::ScratchDir dir;
  const std::string file = dir.Write("db.csv", c.bytes);
  const auto named = [&](std::string text) {
    if (const size_t at = text.find("FILE"); at != std::string::npos) text.replace(at, 4, file);
    return text;
  };
  WordNet database;
  database.LoadFromBytes(std::string(kHeader) + "old;1;s0;n;\n");
  database.skipBadRows = c.skipBadRows;
  if (c.refusal) {
    try {
      database.Load(file);
      ADD_FAILURE() << "accepted: " << c.bytes;
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find(file + ", " + c.refusal), std::string::npos) << e.what();
    }
    EXPECT_EQ(database.rows(), (std::vector<WordNetRow>{{"old", "1", "s0", "n", ""}}));
    return;
  }
  const WordNetLoadReport report = database.Load(file);
  EXPECT_EQ(database.rows(), c.rows);
  std::vector<std::string> warnings;
  for (const std::string& warning : c.warnings) warnings.push_back(named(warning));
  EXPECT_EQ(report.warnings, warnings);
  EXPECT_EQ(report.skippedRows, c.skippedRows);
  for (const auto& [a, b] : c.notSynonyms) {
    EXPECT_TRUE(database.IsSynonym(a, a)) << a;
    EXPECT_FALSE(database.IsSynonym(a, b)) << a << " " << b;
  }
}

const std::string kLongA = "ENG30-00001740-n-v1-a";
const std::string kLongB = "ENG30-00001740-n-v1-b";
constexpr const char* kNoPos = "FILE: no \"pos\" column: POS constraints of feasible pairs will find nothing";
constexpr const char* kNoHypernym = "FILE: no \"hypernymID\" column: hypernyms will find nothing";

INSTANTIATE_TEST_SUITE_P(
    Cases, WordNetRead,
    ::testing::Values(
        ReadCase{.name = "CaseMixedHeaderInAnyOrder",
                 .bytes = "POS;WORD;synsetid;HypernymID;senseNo\r\n"
                          "n;sev;s1;s2;1\r\n"
                          "v;beğen;s1;;\n"  // empty values stay empty
                          "n;ev;s3;;2;\r"   // ";" at the end adds nothing
                          "\r\n",           // a blank line holds no row
                 .rows = {{"beğen", "", "s1", "v", ""}, {"ev", "2", "s3", "n", ""}, {"sev", "1", "s1", "n", "s2"}}},
        ReadCase{.name = "ExtraColumnsAreIgnored",
                 .bytes = "gloss;word;senseNo;synsetID;freq;pos;hypernymID\nto love;sev;1;s1;9;v;s2\n;ev;1;s3;;n;\n",
                 .rows = {{"ev", "1", "s3", "n", ""}, {"sev", "1", "s1", "v", "s2"}}},
        ReadCase{.name = "NoSenseNo",
                 .bytes = "word;synsetID;pos;hypernymID\nsev;s1;v;s2\n",
                 .rows = {{"sev", "", "s1", "v", "s2"}}},
        ReadCase{.name = "NoPosIsWarned",
                 .bytes = "word;senseNo;synsetID;hypernymID\nsev;1;s1;s2\n",
                 .rows = {{"sev", "1", "s1", "", "s2"}},
                 .warnings = {kNoPos}},
        ReadCase{.name = "NoHypernymIsWarned",
                 .bytes = "word;senseNo;synsetID;pos\nsev;1;s1;v\n",
                 .rows = {{"sev", "1", "s1", "v", ""}},
                 .warnings = {kNoHypernym}},
        ReadCase{.name = "ColumnTwiceTakesTheFirst",
                 .bytes = "Word;synsetID;word\nsev;s1;x\n",
                 .rows = {{"sev", "", "s1", "", ""}},
                 .warnings = {"FILE, line 1: column 3 names \"word\" again and is ignored", kNoPos, kNoHypernym}},
        ReadCase{.name = "NoWordIsRefused",
                 .bytes = "senseNo;synsetID;pos;hypernymID\n1;s1;v;\n",
                 .refusal = "line 1: the header \"senseNo;synsetID;pos;hypernymID\" has no \"word\" column"},
        ReadCase{.name = "NoSynsetIsRefused",
                 .bytes = "word;senseNo;pos;hypernymID\nsev;1;v;\n",
                 .refusal = "line 1: the header \"word;senseNo;pos;hypernymID\" has no \"synsetID\" column"},
        ReadCase{.name = "NoHeaderIsRefused",
                 .bytes = "sev;1;s1;v;s2\n",
                 .refusal = "line 1: the header \"sev;1;s1;v;s2\" has no \"word\" column"},
        ReadCase{.name = "TooFewFieldsAreRefused",
                 .bytes = std::string(kHeader) + "sev;1;s1;v;\nbeğen;1;s1;v\n",
                 .refusal = "line 3: expected 5 \";\"-separated fields, found 4"},
        ReadCase{
            .name = "ASemicolonInAWordIsRefused",
            .bytes = std::string(kHeader) + "a;b;1;s1;v;s2\n",
            .refusal = "line 2: expected 5 \";\"-separated fields, found 6 (no value can hold a \";\" in this format)"},
        ReadCase{.name = "EmptyWordIsRefused",
                 .bytes = std::string(kHeader) + ";1;s1;v;\n",
                 .refusal = "line 2: the word is empty"},
        ReadCase{.name = "EmptySynsetIsRefused",
                 .bytes = std::string(kHeader) + "\nsev;1;;v;\n",
                 .refusal = "line 3: the synsetID is empty"},
        ReadCase{.name = "BadRowsAreSkippedAndCounted",
                 .bytes = std::string(kHeader) + "sev;1;s1;v;\n;1;s1;v;\nbad\nev;1;;n;\na;b;1;s1;v;s2\nbeğen;1;s1;v;\n",
                 .skipBadRows = true,
                 .rows = {{"beğen", "1", "s1", "v", ""}, {"sev", "1", "s1", "v", ""}},
                 .warnings = {"FILE: skipped 4 bad rows (lines 3, 4, 5, 6)"},
                 .skippedRows = 4},
        ReadCase{
            .name = "LongValuesAreKeptWhole",
            .bytes = std::string(kHeader) + "a;123;" + kLongA + ";noun;" + kLongB + "x\nb;1;" + kLongB + ";verb;\n",
            .rows = {{"a", "123", kLongA, "noun", kLongB + "x"}, {"b", "1", kLongB, "verb", ""}},
            .notSynonyms = {{"a", "b"}}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(WordNetLoad, OrderedByWordWithEqualWordsInFileOrder) {
  WordNet database;
  database.LoadFromBytes(std::string(kHeader) + "b;1;s;;\na;1;s;;\nb;2;s;;\n\xc3\xa7;1;s;;\na;2;s;;\nB;1;s;;\n");
  EXPECT_EQ(Words(database), (std::vector<std::string>{"B:1", "a:1", "a:2", "b:1", "b:2", "\xc3\xa7:1"}));
}

TEST(WordNetLoad, ZeroLinesKeepTheTableAndAHeaderAloneEmptiesIt) {
  test::ScratchDir dir;
  WordNet database;
  database.Load(dir.Write("one.csv", std::string(kHeader) + "ev;1;s1;n;\n"));
  database.Load(dir.Write("empty.csv", ""));
  EXPECT_EQ(database.size(), 1u);
  database.Load(dir.Write("header.csv", "word;senseNo;synsetID;pos;hypernymID\r\n"));
  EXPECT_EQ(database.size(), 0u);
  EXPECT_THROW(database.Load(dir.File("absent.csv")), FileError);
}

// Read leaves the table as it is, Adopt puts the rows read in place as Load would.
TEST(WordNetLoad, ReadThenAdoptIsLoad) {
  test::ScratchDir dir;
  WordNet database;
  const std::string first = dir.Write("first.csv", std::string(kHeader) + "ev;1;s1;n;\n");
  database.Load(first);
  const std::string second = dir.Write("second.csv", std::string(kHeader) + "konut;1;s1;n;\nbina;1;s1;n;\n");
  WordNet::PendingLoad pending = database.Read(second);
  EXPECT_EQ(database.size(), 1u);
  EXPECT_EQ(database.file(), first);
  EXPECT_TRUE(database.HasWord("ev"));
  database.Adopt(std::move(pending));
  EXPECT_EQ(Words(database), (std::vector<std::string>{"bina:1", "konut:1"}));
  EXPECT_EQ(database.file(), second);
  EXPECT_TRUE(database.IsSynonym("bina", "konut"));
  database.Adopt(database.Read(dir.Write("empty.csv", "")));  // zero lines change nothing
  EXPECT_EQ(database.size(), 2u);
  EXPECT_EQ(database.file(), second);
  EXPECT_THROW(database.Read(dir.File("absent.csv")), FileError);
}

TEST(WordNetLookup, GetPOSJoinsPartsOfSpeechWithATextTest) {
  WordNet database;
  database.LoadFromBytes(std::string(kHeader) +
                         "dog;1;s1;n;\ndog;2;s2;n;\ndog;3;s3;v;\nkoş;1;s4;av;\nkoş;2;s5;v;\nx;1;s6;;\nx;2;s7;n;\n");
  EXPECT_EQ(database.GetPOS("dog"), "n/v");
  EXPECT_EQ(database.GetPOS("koş"), "av");  // "v/" occurs inside "av/"
  EXPECT_EQ(database.GetPOS("x"), "/n");
  EXPECT_EQ(database.GetPOS("cat"), "");
  EXPECT_TRUE(database.HasWord("x"));
  EXPECT_FALSE(database.HasWord("cat"));
  EXPECT_EQ(database.GetPOS(""), "");
}

TEST(WordNetLookup, SynonymsShareASynsetAndAnswersAreCachedByPairKey) {
  WordNet database;
  database.LoadFromBytes(std::string(kHeader) + "sev;1;s1;v;\nsev;2;s9;v;\nbeğen;1;s9;v;\nev;1;s3;n;\n");
  EXPECT_TRUE(database.IsSynonym("sev", "beğen"));
  EXPECT_TRUE(database.IsSynonym("sev", "sev"));
  EXPECT_FALSE(database.IsSynonym("sev", "ev"));
  EXPECT_FALSE(database.IsSynonym("yok", "yok"));
  EXPECT_FALSE(database.IsSynonym("", "sev"));
  EXPECT_FALSE(database.IsSynonym("sev", ""));

  EXPECT_EQ(PairKey("sev", "beğen"), PairKey("beğen", "sev"));
  EXPECT_EQ(PairKey("ab", "a"), "a ab");
  EXPECT_EQ(PairKey("\xc3\xa7", "z"), "z \xc3\xa7");  // bytes compare unsigned
  ASSERT_NE(database.synonymCache.Find("beğen sev"), nullptr);
  EXPECT_EQ(database.synonymCache.Find("beğen sev")->value, 0);
  EXPECT_EQ(database.synonymCache.Find("ev sev")->value, -1);
  EXPECT_EQ(database.synonymCache.Find("sev sev")->value, 0);
  EXPECT_EQ(database.synonymCache.Find("yok yok"), nullptr);  // a root without rows is not cached

  // Cached answers outlive the database; uncached ones follow the new one.
  database.LoadFromBytes(std::string(kHeader) + "sev;1;s1;v;\nbeğen;1;s2;v;\nyok;1;s5;v;\nev;1;s1;n;\n");
  EXPECT_TRUE(database.IsSynonym("beğen", "sev"));
  EXPECT_FALSE(database.IsSynonym("sev", "ev"));
  EXPECT_TRUE(database.IsSynonym("yok", "yok"));
}

TEST(WordNetLookup, CachesOfTheRequestedSizeAnswerAlike) {
  WordNet standard;
  WordNet small(97);
  EXPECT_EQ(standard.synonymCache.bucketCount, 90001u);
  EXPECT_EQ(small.synonymCache.bucketCount, 97u);
  EXPECT_EQ(small.hypernymCache.bucketCount, 97u);
  const std::string rows = std::string(kHeader) + "sev;1;s1;v;s2\nbeğen;1;s1;v;s2\nduy;1;s2;v;\nev;1;s3;n;\n";
  for (WordNet* database : {&standard, &small}) {
    database->LoadFromBytes(rows);
    EXPECT_TRUE(database->IsSynonym("sev", "beğen"));
    EXPECT_FALSE(database->IsSynonym("sev", "ev"));
    EXPECT_EQ(database->HypernymLevel("duy", "sev"), 1);
  }
}

TEST(WordNetLookup, HypernymLevelsFollowTheFirstRowOfEachSynset) {
  WordNet database;
  database.LoadFromBytes(
      "word;synsetID;hypernymID;senseNo;pos\n"
      "a;s1;s2;;\n"
      "b;s2;s3;;\n"
      "c;s3;s4;;\n"
      "d;s4;s5;;\n"
      "e;s5;;;\n"
      "f;s6;;;\n"    // s6's first row has no parent ...
      "g;s6;s1;;\n"  // ... whatever later rows say
      "h;s7;s2;;\n");
  struct Case {
    const char* root1;
    const char* root2;
    int level;
  };
  const Case cases[] = {{"a", "b", 1},  {"b", "a", 1},    {"a", "c", 2},  {"a", "d", 3}, {"d", "a", 3},
                        {"a", "e", -1}, {"a", "a", -1},   {"a", "h", -1}, {"h", "c", 2}, {"f", "a", -1},
                        {"g", "a", -1}, {"a", "zzz", -1}, {"", "a", -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(database.HypernymLevel(c.root1, c.root2), c.level) << c.root1 << " " << c.root2;
  }
  EXPECT_EQ(database.hypernymCache.Find("a d")->value, 3);
  EXPECT_EQ(database.hypernymCache.Find("a zzz")->value, -1);  // a missing root is cached here
  EXPECT_EQ(database.hypernymCache.Find(" a"), nullptr);       // an empty root is not

  database.LoadFromBytes(std::string(kHeader) + "a;1;s1;;\nzzz;1;s1;;\n");
  EXPECT_EQ(database.HypernymLevel("d", "a"), 3);
  EXPECT_EQ(database.HypernymLevel("zzz", "a"), -1);
}

// Each value is stored once for the whole table: one text may be a word in
// one row, a synset in another and a part of speech in a third, and keeps
// each role apart.
TEST(WordNetLookup, ATextInSeveralFieldsKeepsEachRole) {
  WordNet database;
  database.LoadFromBytes(std::string(kHeader) + "n;1;s1;s2;s2\ns2;1;n;n;\ns1;1;s2;n;\nx;s1;s3;s1;\n");
  EXPECT_EQ(database.rows(), (std::vector<WordNetRow>{{"n", "1", "s1", "s2", "s2"},
                                                      {"s1", "1", "s2", "n", ""},
                                                      {"s2", "1", "n", "n", ""},
                                                      {"x", "s1", "s3", "s1", ""}}));
  EXPECT_EQ(database.GetPOS("n"), "s2");
  EXPECT_EQ(database.GetPOS("s2"), "n");
  EXPECT_FALSE(database.HasWord("s3"));
  EXPECT_FALSE(database.IsSynonym("n", "s2"));  // word n is in synset s1, word s2 in synset n
  EXPECT_EQ(database.HypernymLevel("n", "s1"), 1);
  EXPECT_EQ(database.HypernymLevel("s2", "n"), -1);
}

// Words of many senses: the answers do not depend on where in a word's
// rows the shared synset or the ancestor comes, nor on repeated synsets.
TEST(WordNetLookup, ManySensesAnswerAsOneWould) {
  std::string bytes = "word;synsetID;hypernymID;pos\n";
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i);
    bytes += "many;m" + n + ";p" + n + ";n\n";
    bytes += "other;o" + n + ";q" + n + ";n\n";
    bytes += "up" + n + ";p" + n + ";g" + n + ";n\n";
    bytes += "top" + n + ";g" + n + ";;n\n";
  }
  for (int i = 0; i < 3000; ++i) bytes += "dup;m7;;v\n";  // after the first row of m7, which names p7
  bytes += "late;z;;n\nlate;o2999;;v\n";
  WordNet database;
  database.LoadFromBytes(bytes);
  EXPECT_FALSE(database.IsSynonym("many", "other"));
  EXPECT_TRUE(database.IsSynonym("other", "late"));  // the last row of each
  EXPECT_TRUE(database.IsSynonym("dup", "many"));
  EXPECT_FALSE(database.IsSynonym("dup", "other"));
  EXPECT_EQ(database.HypernymLevel("many", "other"), -1);
  EXPECT_EQ(database.HypernymLevel("top2999", "many"), 2);
  EXPECT_EQ(database.HypernymLevel("dup", "up7"), 1);
  EXPECT_EQ(database.HypernymLevel("up0", "dup"), -1);
  EXPECT_EQ(database.GetPOS("dup"), "v");
  EXPECT_EQ(database.GetPOS("late"), "n/v");
}

TEST(WordNetLookup, EmptyDatabaseAndInstalledCallbacks) {
  WordNet database;
  EXPECT_FALSE(database.HasWord(""));
  EXPECT_FALSE(database.HasWord("ev"));
  EXPECT_EQ(database.GetPOS("ev"), "");
  EXPECT_FALSE(database.IsSynonym("ev", "ev"));
  EXPECT_EQ(database.HypernymLevel("ev", "ev"), -1);

  database.LoadFromBytes("word;synsetID;pos;hypernymID;senseNo\nsev;s1;v;s2;\nbeğen;s1;v;;\nistek;s2;n;;\n");
  TBLEUMod2 scorer;
  InstallLexicalLookups(database, scorer);
  ASSERT_TRUE(scorer.OnGetPOS && scorer.OnIsSynonym && scorer.OnHypernymLevel);
  EXPECT_EQ(scorer.OnGetPOS("sev"), "v");
  EXPECT_TRUE(scorer.OnIsSynonym("beğen", "sev"));
  EXPECT_EQ(scorer.OnHypernymLevel("istek", "sev"), 1);
}

// Princeton WordNet 3.0, unpacked with gzip.
std::string ReadFullWordnet() {
  const std::string file = std::string(KESTAR_SHARED_DATA) + "/wordnet-en/pwn30-en.table.csv.gz";
  if (!IsExistingFile(file)) return {};
  std::string bytes;
  FILE* pipe = popen(("gzip -dc '" + file + "'").c_str(), "r");
  if (!pipe) return {};
  std::array<char, 65536> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) bytes.append(buffer.data(), n);
  return pclose(pipe) == 0 ? bytes : std::string();
}

TEST(WordNetFull, PrincetonWordNet) {
  const std::string bytes = ReadFullWordnet();
  if (bytes.empty()) GTEST_SKIP() << "wordnet-en/pwn30-en.table.csv.gz not found in " KESTAR_SHARED_DATA;
  WordNet database;
  database.LoadFromBytes(bytes);
  EXPECT_EQ(database.size(), 206941u);
  EXPECT_EQ(database.GetPOS("dog"), "n/v");
  EXPECT_TRUE(database.IsSynonym("dog", "domestic_dog"));
  EXPECT_FALSE(database.IsSynonym("dog", "canine"));
  EXPECT_EQ(database.HypernymLevel("dog", "canine"), 1);  // 02084071-n -> 02083346-n
  EXPECT_EQ(database.HypernymLevel("carnivore", "dog"), 2);
}

}  // namespace
}  // namespace kestar
