// kestar profile, kestar lookup and evaluate --profile, run as a user would.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CliTestUtil.h"
#include "TestUtil.h"
#include "analysis/Signature.h"
#include "core/ParamTable.h"
#include "platform/IniFile.h"
#include "settings/PairsFile.h"
#include "settings/Profile.h"

namespace kestar {
namespace {

using test::Quoted;
using Result = test::CliResult;

// Standard output alone; notes and errors are in err.
Result RunKestar(const std::string& arguments) { return test::RunKestar(arguments); }

// Points into the source tree, not at a copy, so tests may read from here but should save and
// delete profiles under the scratch home. The path is unquoted; code that puts it on a command
// line wraps it in Quoted.
const std::string kExamples = std::string(KESTAR_SOURCE_DIR) + "/examples";
// Starts with a space, as the option strings below do, so that it can be appended straight to a
// command. It is built from kExamples during static initialization, which works because kExamples
// is defined earlier in the same file.
const std::string kCorpus = " -c " + Quoted(kExamples + "/candidate.txt") + " -r " +
                            Quoted(kExamples + "/reference0.txt") + " " + Quoted(kExamples + "/reference1.txt");

// Every value a profile holds, as options; the profile below is saved from
// the first part of these.
const std::string kProfileValues =
    " --scheme fine --synonyms --synonym-penalty 0.9 --hypernym-penalties 0.8,0.6,0.4"
    " --root-penalty 0.5 --meteor --alpha 0.7 --beta 2 --gamma 0.3";
// Given on the options side of a comparison and left out of the matching `profile save`. The two
// runs agree only while a run with a profile that was not given these values falls back to the
// same ones, so a changed default shows up as a mismatch here.
const std::string kInitialValues = " --no-punctuation --no-repair --threshold 4 --no-log-closest";

// home_ is only a path under the scratch directory; SetUp does not create it, and the first
// `profile save` of a test does. The three strings are already quoted for a command line, so
// checks on the file system go through dir_.File("home/...") instead of home_.
class ProfileCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = Quoted(dir_.File("home"));
    pairs_ = Quoted(kExamples + "/home/example.data");
    wordnet_ = Quoted(kExamples + "/home/wordnet.csv");
  }
  test::ScratchDir dir_;
  std::string home_, pairs_, wordnet_;
};

// Lines whose words match only through a synonym (sev/beğen), a hypernym
// (bina/ev) or a pair allowed for verbs (+lAr$ on oyna, not on çocuk).
std::string LexicalCorpus(const test::ScratchDir& dir) {
  // Candidate and reference are compared line by line, so the two files must keep the same number
  // of lines in the same order. The returned options hold paths into dir, which therefore has to
  // outlive the runs that use them.
  const std::string candidate = dir.Write("cand.txt",
                                          "o kitap+yH oku+DH ve çok sev+DH .\n"
                                          "ben bina+dA kal+DH+m .\n"
                                          "çocuk+lAr top oyna+Hyor+lAr .\n");
  const std::string reference = dir.Write("ref.txt",
                                          "o kitap+yH oku+DH ve çok beğen+DH .\n"
                                          "ben ev+dA kal+DH+m .\n"
                                          "çocuk top oyna+Hyor .\n");
  return " -c " + Quoted(candidate) + " -r " + Quoted(reference);
}

// Profile files in a directory.
std::vector<std::string> ListProfilesIn(const std::string& dir) {
  // directory_iterator throws when the directory does not exist, so callers check for it first.
  // The order of the names is unspecified; sort them before comparing with a fixed list.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".prof") names.push_back(entry.path().filename().string());
  }
  return names;
}

// A text search, not a parser: it returns the first line part that starts at the quoted name, with
// the key and trailing comma kept, such as `"score": 0.5,`. It relies on the JSON having a field
// and its whole value on one line. A missing field gives an empty string.
std::string JsonField(const std::string& json, const std::string& name) {
  const size_t start = json.find("\"" + name + "\": ");
  if (start == std::string::npos) return {};
  return json.substr(start, json.find('\n', start) - start);
}

TEST_F(ProfileCommand, RunWithAProfileEqualsTheSameValuesAsOptions) {
  const std::string corpus = LexicalCorpus(dir_);
  // kInitialValues is left out here and added on the options side below, so the test also covers
  // values the profile was not told about.
  ASSERT_EQ(RunKestar("profile save lex --home " + home_ + " --max-n 2" + kProfileValues + " --pairs " + pairs_ +
                      " --wordnet " + wordnet_)
                .exitCode,
            0);
  // --wordnet has to stay last: the check at the end of this test cuts the string at that option
  // to get the same run without the database.
  const std::string options =
      " --max-n 2" + kProfileValues + kInitialValues + " --pairs " + pairs_ + " --wordnet " + wordnet_;
  const Result byProfile = RunKestar("evaluate --json" + corpus + " --profile lex --home " + home_);
  const Result byOptions = RunKestar("evaluate --json" + corpus + options);
  ASSERT_EQ(byProfile.exitCode, 0) << byProfile.out;
  // The whole JSON is compared as text, so settings and signature have to agree as well as the
  // scores.
  EXPECT_EQ(byProfile.out, byOptions.out);
  // The profile's lexical database and pairs are in effect.
  const Result plain = RunKestar("evaluate --json" + corpus + " --profile lex --home " + home_ + " --no-synonyms");
  // Guards the equality above against being empty of meaning: if both runs ignored the synonyms,
  // they would still be equal, but turning synonyms off would then change nothing.
  EXPECT_NE(JsonField(plain.out, "partialMatches"), JsonField(byProfile.out, "partialMatches")) << byProfile.out;
  // Keeps everything before --wordnet, pairs included. The score has to move, since the synonyms,
  // the hypernyms and the pair allowed for verbs all draw on the database.
  const Result noPos = RunKestar("evaluate --json" + corpus + options.substr(0, options.find(" --wordnet")));
  EXPECT_NE(JsonField(noPos.out, "score"), JsonField(byProfile.out, "score")) << noPos.out;
}

TEST_F(ProfileCommand, RunWithTheExampleCorpus) {
  const Result saved = RunKestar("profile save p --home " + home_ + " --max-n 3" + kProfileValues + " --pairs " +
                                 pairs_ + " --wordnet " + wordnet_);
  ASSERT_EQ(saved.exitCode, 0) << saved.out;
  // Saving writes three files named after the profile, not just the .prof file.
  for (const char* file : {"p.prof", "p.data", "p.exs"})
    EXPECT_TRUE(std::filesystem::exists(dir_.File("home/") + file));

  // Holds no --max-n, because the two comparisons below append different ones: 3, as saved in the
  // profile, and 2, as the override.
  const std::string options = kProfileValues + kInitialValues + " --pairs " + pairs_ + " --wordnet " + wordnet_;
  const Result byProfile = RunKestar("evaluate --json" + kCorpus + " --profile p --home " + home_);
  const Result byOptions = RunKestar("evaluate --json" + kCorpus + options + " --max-n 3");
  ASSERT_EQ(byProfile.exitCode, 0) << byProfile.out;
  EXPECT_EQ(byProfile.out, byOptions.out);

  // Options override the profile's values.
  const Result overridden = RunKestar("evaluate --json" + kCorpus + " --profile p --home " + home_ + " --max-n 2");
  const Result overriddenOptions = RunKestar("evaluate --json" + kCorpus + options + " --max-n 2");
  EXPECT_EQ(overridden.out, overriddenOptions.out);
  // Equality alone would also hold for two runs that both printed no result, so this asks for a
  // part of a real one.
  EXPECT_NE(overridden.out.find("\"precisions\": ["), std::string::npos) << overridden.out;
}

TEST_F(ProfileCommand, BundledExampleProfileResolvesItsDatabaseFromTheHome) {
  // The home in the source tree, not the scratch one. Only show and evaluate run against it, which
  // leaves the bundled files as they are.
  const std::string exampleHome = Quoted(kExamples + "/home");
  const Result shown = RunKestar("profile show example --home " + exampleHome);
  ASSERT_EQ(shown.exitCode, 0) << shown.out;
  // The text stops at the opening parenthesis: the stored file name is fixed, while what follows
  // it depends on the place it resolves to.
  EXPECT_NE(shown.out.find("WordNET File                     wordnet.csv ("), std::string::npos) << shown.out;
  EXPECT_EQ(shown.out.find("not found"), std::string::npos) << shown.out;

  const Result byProfile = RunKestar("evaluate --json" + kCorpus + " --profile example --home " + exampleHome);
  // The values are written out instead of taken from kProfileValues because the bundled profile
  // differs in alpha, beta and gamma (0.82, 1 and 0.21 against 0.7, 2 and 0.3). Editing the
  // example profile means editing this list too.
  const Result byOptions = RunKestar("evaluate --json" + kCorpus +
                                     " --max-n 4 --scheme fine --synonyms --synonym-penalty 0.9"
                                     " --hypernym-penalties 0.8,0.6,0.4 --root-penalty 0.5 --meteor --alpha 0.82"
                                     " --beta 1 --gamma 0.21" +
                                     kInitialValues + " --pairs " + pairs_ + " --wordnet " + wordnet_);
  ASSERT_EQ(byProfile.exitCode, 0) << byProfile.out;
  EXPECT_EQ(byProfile.out, byOptions.out);
}

TEST_F(ProfileCommand, ListShowDelete) {
  // The steps of this test build on one another. b is saved before a, so the list "a\nb\n" further
  // down shows order by name and not by creation.
  ASSERT_EQ(RunKestar("profile save b --home " + home_ + " --pairs " + pairs_).exitCode, 0);
  // Also covers --home given ahead of the subcommand. The same name is saved with a valid value
  // next.
  ASSERT_EQ(RunKestar("profile --home " + home_ + " save a --max-n 9").exitCode, 2);  // out of range
  ASSERT_EQ(RunKestar("profile save a --home " + home_ + " --max-n 2").exitCode, 0);
  EXPECT_EQ(RunKestar("profile list --home " + home_).out, "a\nb\n");
  // Replaces the .exs file from the first save with a row of its own, so that the second save
  // would visibly lose the row if it wrote the file anew.
  dir_.Write("home/b.exs", "word1\tword2\tpos\nev\tkonut\tn\n");
  ASSERT_EQ(RunKestar("profile save b --home " + home_ + " --pairs " + pairs_).exitCode, 0);
  EXPECT_EQ(test::ReadAll(dir_.File("home/b.exs")), "word1\tword2\tpos\nev\tkonut\tn\n");  // kept

  const Result shown = RunKestar("profile show b --home " + home_);
  EXPECT_EQ(shown.exitCode, 0);
  // b was saved with pairs alone, so Max N and Match Type appear here with their defaults. The
  // pair keeps its number from the file, 3, although just three of the four pairs are active.
  for (const char* text :
       {"Max N                            4\n", "Match Type                       surface (Surface Form Match)\n",
        "Active pairs: 3 of 4\n", "  3    +lAr$            $                0.9      v\n",
        "Data File                        b.data\n"}) {
    EXPECT_NE(shown.out.find(text), std::string::npos) << text << "\n" << shown.out;
  }
  EXPECT_EQ(shown.out.find("+DH$"), std::string::npos) << "inactive pairs are not listed";

  EXPECT_EQ(RunKestar("profile delete b --home " + home_).exitCode, 0);
  // Delete takes the .prof and .data files but leaves the .exs file, which may hold rows a user
  // wrote.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("home/b.prof")));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("home/b.data")));
  EXPECT_TRUE(std::filesystem::exists(dir_.File("home/b.exs")));
  // A profile that is not there is a usage error, as a name that cannot be one.
  EXPECT_EQ(RunKestar("profile delete b --home " + home_).exitCode, 2);
  EXPECT_EQ(RunKestar("profile show b --home " + home_).exitCode, 2);

  // From the home, "../escape" would land in the scratch directory itself, which is why the file
  // is looked for there and not under home/.
  const Result refused = RunKestar("profile save ../escape --home " + home_);
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("path separator"), std::string::npos) << refused.err;
  EXPECT_FALSE(std::filesystem::exists(dir_.File("escape.prof")));

  const Result missing = RunKestar("evaluate --json" + kCorpus + " --profile nothing --home " + home_);
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("No profile \"nothing\""), std::string::npos) << missing.err;
}

// `profile save` over an existing profile changes only what is given;
// --reset starts from the defaults.
TEST_F(ProfileCommand, SaveOverAProfileKeepsItsValues) {
  // Sets three values away from their defaults, so that the next save, which names only alpha,
  // would show any of them falling back.
  ASSERT_EQ(RunKestar("profile save k --home " + home_ + " --max-n 2 --no-meteor --scheme root").exitCode, 0);
  ASSERT_EQ(RunKestar("profile save k --home " + home_ + " --alpha 0.5").exitCode, 0);
  const Result kept = RunKestar("profile show k --home " + home_);
  for (const char* text : {"Max N                            2\n", "Match Type                       root (",
                           "Alpha                            0.5\n", "Calculate METEOR Score           no\n"}) {
    EXPECT_NE(kept.out.find(text), std::string::npos) << text << "\n" << kept.out;
  }
  // The stored profile still holds max-n 2, scheme root, alpha 0.5 and no METEOR. After --reset
  // all four must be back at their defaults, with gamma the one value that differs.
  ASSERT_EQ(RunKestar("profile save k --reset --home " + home_ + " --gamma 0.3").exitCode, 0);
  const Result reset = RunKestar("profile show k --home " + home_);
  for (const char* text : {"Max N                            4\n", "Match Type                       surface (",
                           "Alpha                            0.82\n", "Gamma                            0.3\n",
                           "Calculate METEOR Score           yes\n"}) {
    EXPECT_NE(reset.out.find(text), std::string::npos) << text << "\n" << reset.out;
  }
}

// Every row of the parameter table, set away from its default, survives
// profile save -> profile show -> load (evaluate --profile) -> JSON settings
// -> signature; the same values as options give the same JSON. The second
// pass keeps on the switches that head a signature field (METEOR), so that
// the values behind them show there too.
TEST_F(ProfileCommand, EveryParameterSurvivesSaveShowLoadJsonAndSignature) {
  // Supplies the default to move away from for each row. A parameter added to the table joins this
  // test by itself, as long as its kind is handled in the value choice and in the text function
  // below.
  const ScorerParams defaults;
  // A value away from the default for each row: reals and integers spread
  // over their range, the fine scheme (so that pairs and synonyms count), the
  // example's pairs, switches turned over, the shorter length on ties.
  std::map<ParamId, double> values;
  for (const ParamInfo& row : ParamTable()) {
    // Turns a switch over, 0 to 1 or 1 to 0, and does the same for the other two-way kinds.
    // Number, scheme and pairs rows replace it below.
    double value = 1 - ParamValue(defaults, row.id);
    if (row.kind == ParamKind::kInteger || row.kind == ParamKind::kReal) {
      const double step = std::pow(10.0, row.range.decimals);
      // k runs from 1 to 8, so values fall between 10% and 80% of the range, and neighbouring rows
      // differ. For id 10 with range 0 to 1 and two decimals: k is 3, 0.3 * 100 rounds to 30, and
      // 30 / 100 gives 0.3. Rounding to the row's decimals keeps the value one that can be written
      // and read back unchanged.
      const int k = static_cast<int>(row.id) % 8 + 1;
      value = std::round((row.range.low + (row.range.high - row.range.low) * 0.1 * k) * step) / step;
      // The chosen value may happen to be the default; the low end of the range is then used
      // instead.
      if (value == ParamValue(defaults, row.id)) value = row.range.low;
    }
    if (row.kind == ParamKind::kScheme) value = kFineGrainedMatch;
    // For pairs the number is the count of active ones, which is what the JSON settings show. The
    // option takes the file and the signature a hash, so both are handled apart.
    if (row.kind == ParamKind::kPairs)
      value = static_cast<double>(ActivePairs(ReadPairsFile(kExamples + "/home/example.data")).size());
    // Checks the premise of the whole test: a row left at its default would pass even if it were
    // lost on the way.
    ASSERT_NE(value, ParamValue(defaults, row.id)) << row.field;
    values[row.id] = value;
  }
  // Only active pairs go into the hash, so an inactive row in the example file does not affect it.
  const std::string pairsHash = PairsHash(ActivePairs(ReadPairsFile(kExamples + "/home/example.data")));
  // Integers are written without a decimal part and reals in their shortest form. The same
  // function writes options and expected output, so the two cannot differ in format.
  const auto number = [](const ParamInfo& row, double value) {
    return row.kind == ParamKind::kInteger ? std::to_string(static_cast<int>(value)) : ShortestNumber(value);
  };
  // A row's value as each output writes it.
  const auto text = [&](const ParamInfo& row, double value, bool json) -> std::string {
    // The switch names no default case, and a kind it does not handle falls through to the empty
    // string below. The scheme, length and root cases ignore the number and return the text of the
    // one value this test sets.
    switch (row.kind) {
      case ParamKind::kSwitch:
        return json ? (value != 0 ? "true" : "false") : (value != 0 ? "yes" : "no");
      case ParamKind::kInteger:
      case ParamKind::kReal:
        return number(row, value);
      case ParamKind::kScheme:
        return json ? "\"fine\"" : "fine";
      case ParamKind::kLengthTies:
        return json ? "\"shorter\"" : "shorter";
      case ParamKind::kPairs:
        return json ? std::to_string(static_cast<int>(value)) : pairsHash;
      case ParamKind::kRoots:
        return json ? "\"stem:turkish\"" : "stem:turkish";
    }
    return {};
  };

  // METEOR is on by default, so the first pass has it off and the signature shows "no" in place of
  // its values. The second pass turns it on to bring alpha, beta and gamma into the signature.
  for (const bool headsOn : {false, true}) {
    SCOPED_TRACE(headsOn ? "switches heading a signature field on" : "every value away from its default");
    // A copy, so that the change for one pass does not leak into the other or into the table of
    // chosen values.
    std::map<ParamId, double> set = values;
    if (headsOn) set[ParamId::kCalcMeteor] = 1;
    // The options, one per flag (rows sharing a flag take a list).
    std::string options = " --wordnet " + wordnet_;
    for (size_t i = 0; i < ParamTable().size(); ++i) {
      const ParamInfo& row = ParamTable()[i];
      const std::string flag = row.option.flag;
      // Rows that share a flag have to be neighbours in the table. The first writes the flag with
      // its value and the next ones add a comma and theirs, as in `--hypernym-penalties
      // 0.8,0.6,0.4`.
      if (i > 0 && flag == ParamTable()[i - 1].option.flag) {
        options += "," + number(row, set[row.id]);
      } else if (row.kind == ParamKind::kSwitch) {
        // Strips the leading dashes so that the negated form can be made: `--meteor` becomes
        // `meteor`, then ` --no-meteor`.
        options += (set[row.id] != 0 ? " --" : " --no-") + flag.substr(flag.find_first_not_of('-'));
      } else {
        options += " " + flag + " ";
        if (row.kind == ParamKind::kPairs)
          options += pairs_;
        else if (row.kind == ParamKind::kInteger || row.kind == ParamKind::kReal)
          options += number(row, set[row.id]);
        else
          options += text(row, set[row.id], false);
      }
    }
    // Both passes save under the same name. --reset makes the second start from the defaults and
    // not from what the first one stored.
    const Result saved = RunKestar("profile save all --reset --home " + home_ + options);
    ASSERT_EQ(saved.exitCode, 0) << options << "\n" << saved.err;

    // profile show: every row under its key, and every key the file holds.
    const Result shown = RunKestar("profile show all --home " + home_);
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    // Rebuilds a line of `profile show`: two spaces, the key, padding to 34 characters, one more
    // space, the value. "Max N" takes 7 characters with its indent and gets 27 of padding. A key
    // longer than the column is not cut, and the newline keeps 0.3 from matching 0.35.
    const auto showRow = [](const std::string& key, const std::string& value) {
      std::string line = "  " + key;
      line.resize(std::max<size_t>(line.size(), 34), ' ');
      return line + " " + value + "\n";
    };
    for (const ParamInfo* row : ParamsInProfileOrder()) {
      std::string value = text(*row, set[row->id], false);
      // `profile show` differs from the option text in three kinds: the scheme is followed by its
      // long name, the length rule reads as a plain yes, and the pairs appear as the data file
      // named after the profile.
      if (row->kind == ParamKind::kScheme) value += " (" + std::string(kSchemeNames[2]) + ")";
      if (row->kind == ParamKind::kLengthTies) value = "yes";
      if (row->kind == ParamKind::kPairs) value = "all.data";
      EXPECT_NE(shown.out.find(showRow(row->profile.key, value)), std::string::npos)
          << showRow(row->profile.key, value) << shown.out;
    }
    // The check in the other direction: each key written to the file must also be shown, which
    // catches one the parameter table does not know.
    std::istringstream file(test::ReadAll(dir_.File("home/all.prof")));
    int keys = 0;
    for (std::string line; std::getline(file, line);) {
      // Skips blank lines and section headers, leaving the key=value lines.
      if (line.empty() || line[0] == '[') continue;
      ++keys;
      const std::string key = line.substr(0, line.find('='));
      // The newline and indent tie the match to the start of a line and the space ends the key, so
      // a key that is part of a longer one does not count as shown.
      EXPECT_NE(shown.out.find("\n  " + key + " "), std::string::npos) << key << " is not shown\n" << shown.out;
    }
    // The database file is stored in the profile but is not a row of the parameter table, hence
    // the one extra key.
    EXPECT_EQ(keys, static_cast<int>(ParamsInProfileOrder().size()) + 1);  // and the WordNET File

    // Loaded for a run: the JSON settings, and the same as the options.
    const Result byProfile = RunKestar("evaluate --json" + kCorpus + " --profile all --home " + home_);
    ASSERT_EQ(byProfile.exitCode, 0) << byProfile.err;
    EXPECT_EQ(byProfile.out, RunKestar("evaluate --json" + kCorpus + options).out);
    for (size_t i = 0; i < ParamTable().size(); ++i) {
      const ParamInfo& row = ParamTable()[i];
      // Rows with the same JSON key form one array, which the first of them checks as a whole; the
      // later ones are skipped. Wrapping one side in string_view compares the text and not the
      // pointers.
      if (i > 0 && std::string_view(row.jsonKey) == ParamTable()[i - 1].jsonKey) continue;
      std::string value = text(row, set[row.id], true);
      // A following row with the same key means an array: the loop collects values until the key
      // changes, giving for instance [0.8, 0.6, 0.4]. As with shared flags, these rows must be
      // neighbours in the table.
      if (i + 1 < ParamTable().size() && std::string_view(row.jsonKey) == ParamTable()[i + 1].jsonKey) {
        value = "[" + value;
        for (size_t k = i + 1; k < ParamTable().size() && std::string_view(ParamTable()[k].jsonKey) == row.jsonKey; ++k)
          value += ", " + text(ParamTable()[k], set[ParamTable()[k].id], true);
        value += "]";
      }
      // JsonField keeps the trailing comma, so the expected text has one too. This holds while
      // none of these fields is the last in its object.
      EXPECT_EQ(JsonField(byProfile.out, row.jsonKey), "\"" + std::string(row.jsonKey) + "\": " + value + ",");
    }
    EXPECT_EQ(JsonField(byProfile.out, "pairsHash"), "\"pairsHash\": \"" + pairsHash + "\",");

    // The signature: each field once, its rows' values joined; "no" for a
    // switch that is off ahead of its values.
    const std::string field = JsonField(byProfile.out, "signature");
    // Skips the colon, the space and the opening quote, three characters, to reach the first
    // character of the signature.
    const size_t start = field.find(": \"") + 3;
    // A bar at both ends lets the first and last fields be found by the same "|name:value|"
    // pattern as those in between, and keeps a name from matching inside a longer one.
    const std::string signature = "|" + field.substr(start, field.find('"', start) - start) + "|";
    const std::vector<const ParamInfo*> rows = ParamsInSignatureOrder();
    for (size_t i = 0; i < rows.size();) {
      const std::string name = rows[i]->signature.name;
      // Finds the end of the run of rows with the same field name, so rows i up to but not
      // including end make up one signature field.
      size_t end = i + 1;
      while (end < rows.size() && rows[end]->signature.name == name) ++end;
      std::string value;
      // A switch alone in its field writes its own yes or no. One that heads further values writes
      // "no" when off, and the values behind it are left out.
      if (rows[i]->kind == ParamKind::kSwitch && (end - i == 1 || set[rows[i]->id] == 0)) {
        value = text(*rows[i], set[rows[i]->id], false);
      } else {
        // With the heading switch on, its own "yes" is not written and the values start at the row
        // after it. A field without a switch starts at its first row.
        for (size_t k = rows[i]->kind == ParamKind::kSwitch ? i + 1 : i; k < end; ++k)
          value += (value.empty() ? "" : ",") + text(*rows[k], set[rows[k]->id], false);
      }
      // In the signature a colon separates name and value, so the one inside the root setting is
      // written as a dash: stem-turkish.
      if (rows[i]->kind == ParamKind::kRoots) std::replace(value.begin(), value.end(), ':', '-');
      EXPECT_NE(signature.find("|" + name + ":" + value + "|"), std::string::npos) << name << ":" << value << "\n"
                                                                                   << signature;
      // The loop header has no increment; this moves on to the next field.
      i = end;
    }
  }
}

// A profile saved with some options gives the same JSON as the same options
// given to evaluate; with none, the same as evaluate's defaults.
struct SameValuesCase {
  // Becomes the end of the test's name, so it must be unique in the suite and hold only letters,
  // digits and underscores.
  const char* name;
  const char* options;  // "PAIRS" and "WORDNET" stand for the example files
};

// googletest finds this overload by the argument's type and prints the options in its messages
// instead of the bytes of the struct.
void PrintTo(const SameValuesCase& c, std::ostream* out) { *out << c.options; }

// Takes WithParamInterface and not TestWithParam, because ProfileCommand already derives from
// ::testing::Test and a second such base would be ambiguous.
class ProfileEqualsOptions : public ProfileCommand, public ::testing::WithParamInterface<SameValuesCase> {};

TEST_P(ProfileEqualsOptions, SameJson) {
  std::string options = GetParam().options;
  // The first pair spells out its type so that the element type of the list can be deduced; the
  // second then needs only braces.
  for (const auto& [mark, file] : {std::pair<std::string, std::string>{"PAIRS", pairs_}, {"WORDNET", wordnet_}}) {
    // Replaces every occurrence, searching from the front again after each one, so the paths put
    // in must not contain the mark themselves.
    for (size_t at = options.find(mark); at != std::string::npos; at = options.find(mark)) {
      options.replace(at, mark.size(), file);
    }
  }
  const std::string corpus = LexicalCorpus(dir_);
  const Result saved = RunKestar("profile save same --home " + home_ + options);
  ASSERT_EQ(saved.exitCode, 0) << saved.err;
  // The profile run is given nothing but the name and the home, so every value that differs from
  // the defaults has to come from the saved files.
  const Result byProfile = RunKestar("evaluate --json" + corpus + " --profile same --home " + home_);
  const Result byOptions = RunKestar("evaluate --json" + corpus + options);
  ASSERT_EQ(byProfile.exitCode, 0) << byProfile.err;
  ASSERT_EQ(byOptions.exitCode, 0) << byOptions.err;
  EXPECT_EQ(byProfile.out, byOptions.out);
}

// The cases are plain literals with marks in them, since the quoted paths are fixture members that
// exist only once SetUp has run.
INSTANTIATE_TEST_SUITE_P(
    Options, ProfileEqualsOptions,
    ::testing::Values(SameValuesCase{"Defaults", ""},
                      SameValuesCase{"RootWithRepair", " --max-n 2 --scheme root --repair --threshold 2 --log-closest"},
                      SameValuesCase{"FineWithPairsNoMeteor",
                                     " --scheme fine --pairs PAIRS --wordnet WORDNET --no-meteor --punctuation"},
                      SameValuesCase{"MeteorValues", " --max-n 3 --alpha 0.5 --beta 3 --gamma 0.4"},
                      SameValuesCase{"Lexical",
                                     " --scheme fine --synonyms --synonym-penalty 0.9"
                                     " --hypernym-penalties 0.8,0.6,0.4 --pairs PAIRS --wordnet WORDNET"},
                      SameValuesCase{"LengthTies", " --length-ties shorter"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every command that takes a profile name refuses a name that would be a path.
struct BadNameCase {
  // Also read by the test body, which leaves out one check for the case called "ProfileSave";
  // rename both together.
  const char* name;
  const char* command;  // NAME stands for the profile name, HOME for the home
};

void PrintTo(const BadNameCase& c, std::ostream* out) { *out << c.command; }

class BadProfileName : public ProfileCommand, public ::testing::WithParamInterface<BadNameCase> {};

TEST_P(BadProfileName, ExitsWithTwo) {
  // NAME and HOME must be in every command: replace throws when find returns npos. CORPUS and OUT
  // are optional and therefore looked for first.
  const auto commandFor = [&](const std::string& name) {
    std::string command = GetParam().command;
    command.replace(command.find("NAME"), 4, Quoted(name));
    command.replace(command.find("HOME"), 4, home_);
    if (command.find("CORPUS") != std::string::npos) command.replace(command.find("CORPUS"), 6, kCorpus);
    if (command.find("OUT") != std::string::npos) command.replace(command.find("OUT"), 3, Quoted(dir_.File("r.html")));
    return command;
  };
  // Covers a step up, a subdirectory, two dots without any separator, and a backslash, which has
  // to be refused on systems where it is not a separator too.
  for (const char* name : {"../x", "a/b", "x..y", "a\\b"}) {
    const std::string command = commandFor(name);
    const Result result = RunKestar(command);
    EXPECT_EQ(result.exitCode, 2) << command << "\n" << result.out << result.err;
    EXPECT_NE(result.err.find("is not allowed"), std::string::npos) << command << "\n" << result.err;
  }
  // A profile that is not there gives the same code (save creates it).
  if (std::string_view(GetParam().name) != "ProfileSave") {
    const std::string command = commandFor("nothing");
    const Result result = RunKestar(command);
    EXPECT_EQ(result.exitCode, 2) << command << "\n" << result.out << result.err;
    // Leaves off the first letter so that the message matches whether it begins with "No" or "no".
    EXPECT_NE(result.err.find("o profile \"nothing\""), std::string::npos) << command << "\n" << result.err;
  }
  // A refused report must stop before it creates its output file.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("r.html")));
  // Where "../x" would have ended up: one level above the home, in the scratch directory.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("x.prof")));
  // The home may not have been created at all, and listing a missing directory throws, so
  // existence is tested first.
  EXPECT_TRUE(!std::filesystem::exists(dir_.File("home")) || ListProfilesIn(dir_.File("home")).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, BadProfileName,
    ::testing::Values(BadNameCase{"EvaluateProfile", "evaluate --json CORPUS --profile NAME --home HOME"},
                      BadNameCase{"ProfileShow", "profile show NAME --home HOME"},
                      BadNameCase{"ProfileSave", "profile save NAME --home HOME --max-n 2"},
                      BadNameCase{"ProfileDelete", "profile delete NAME --home HOME"},
                      BadNameCase{"ReportProfile", "report CORPUS --profile NAME --home HOME -o OUT"},
                      BadNameCase{"LookupProfile", "lookup --profile NAME --home HOME pos ev"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LookupCase {
  const char* name;
  const char* arguments;  // DB stands for the example database, HOME for the example home
  // Compared with the whole of standard output, newline included, whereas message only has to
  // occur somewhere in standard error.
  const char* output;
  int exitCode;         // 0 for a yes, 1 for a no, 2 when there is no database to ask
  const char* message;  // part of standard error
};

void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.arguments; }

class LookupCommand : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookupCommand, AnswersOnOneLineWithTheExitCode) {
  std::string arguments = GetParam().arguments;
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"DB", Quoted(kExamples + "/home/wordnet.csv")},
                                    {"HOME", Quoted(kExamples + "/home")},
                                    {"NOTDB", Quoted(kExamples + "/candidate.txt")}}) {
    // The mark must stand between spaces, which keeps DB from being found inside NOTDB. A mark at
    // the very start or end of the arguments would not be replaced. The replacement begins at at +
    // 1 to keep the leading space.
    const size_t at = arguments.find(" " + mark + " ");
    if (at != std::string::npos) arguments.replace(at + 1, mark.size(), value);
  }
  const Result result = RunKestar("lookup " + arguments);
  EXPECT_EQ(result.exitCode, GetParam().exitCode) << arguments << "\n" << result.out << result.err;
  EXPECT_EQ(result.out, GetParam().output) << arguments;
  EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << arguments << "\n" << result.err;
}

// A "no" is still an answer: it goes to standard output with code 1. The cases with code 2 put
// their text on standard error instead, so a script can tell "not related" from "could not ask".
INSTANTIATE_TEST_SUITE_P(
    Answers, LookupCommand,
    ::testing::Values(
        LookupCase{"Synonyms", "--wordnet DB synonym sev beğen", "synonym\n", 0, ""},
        LookupCase{"NotSynonyms", "--wordnet DB synonym ev okul", "no\n", 1, ""},
        LookupCase{"HypernymLevel1", "--wordnet DB hypernym ev bina", "hypernym level 1\n", 0, ""},
        LookupCase{"HypernymLevel2", "--wordnet DB hypernym yapı ev", "hypernym level 2\n", 0, ""},
        LookupCase{"HypernymLevel2Up", "--wordnet DB hypernym araba araç", "hypernym level 2\n", 0, ""},
        LookupCase{"NoHypernym", "--wordnet DB hypernym ev okul", "no\n", 1, ""},
        LookupCase{"PosFound", "--wordnet DB pos yarın", "pos av/n\n", 0, ""},
        LookupCase{"PosNotFound", "--wordnet DB pos yok", "no\n", 1, ""},
        LookupCase{"ProfilesDatabase", "--profile example --home HOME pos yarın", "pos av/n\n", 0, ""},
        LookupCase{"NoDatabaseFile", "--wordnet /no/such/file pos ev", "", 2, "WordNET file can not be found!"},
        LookupCase{"UnreadableDatabase", "--wordnet NOTDB pos ev", "", 2, "candidate.txt"},
        LookupCase{"MissingProfile", "--profile nothing --home HOME pos ev", "", 2, "No profile \"nothing\""},
        LookupCase{"BadProfileName", "--profile ../x --home HOME pos ev", "", 2, "is not allowed"},
        LookupCase{"NeitherDatabaseNorProfile", "pos ev", "", 2, "needs --wordnet FILE or --profile NAME"}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

// A profile that names no lexical database, or one that is not there, has
// nothing to ask.
TEST_F(ProfileCommand, LookupThroughAProfileWithoutADatabase) {
  // Without --wordnet the profile is saved with no database named, which gives a different message
  // from a named file that is missing.
  ASSERT_EQ(RunKestar("profile save bare --home " + home_).exitCode, 0);
  const Result bare = RunKestar("lookup --profile bare --home " + home_ + " pos ev");
  EXPECT_EQ(bare.exitCode, 2);
  EXPECT_NE(bare.err.find("names no lexical database"), std::string::npos) << bare.err;
  // gone.csv is not written anywhere. Saving accepts the name all the same, and the missing file
  // is reported when the lookup tries to use it.
  ASSERT_EQ(RunKestar("profile save gone --home " + home_ + " --wordnet " + Quoted(dir_.File("gone.csv"))).exitCode, 0);
  const Result gone = RunKestar("lookup --profile gone --home " + home_ + " pos ev");
  EXPECT_EQ(gone.exitCode, 2);
  EXPECT_NE(gone.err.find("WordNET file can not be found!"), std::string::npos) << gone.err;
}

// A bad row refuses the database, naming file and line, unless
// --skip-bad-rows skips it and counts it on standard error.
TEST(LexicalDatabaseOption, SkipBadRows) {
  test::ScratchDir dir;
  const std::string file = dir.Write("bad.csv",
                                     "word;senseNo;synsetID;pos;hypernymID\n"
                                     "sev;1;s1;v;\n"
                                     "a;b;1;s2;v;s1\n"  // a word holding ";"
                                     "beğen;1;s1;v;\n");
  const std::string evaluate =
      "evaluate --json --scheme root --synonyms" + LexicalCorpus(dir) + " --wordnet " + Quoted(file);
  const std::string lookup = "lookup --wordnet " + Quoted(file);
  // Runs the same checks through both commands that open the database, as each has to honour the
  // option and give the same messages.
  for (const std::string& command : {evaluate, lookup + " synonym sev beğen"}) {
    const Result refused = RunKestar(command);
    EXPECT_NE(refused.exitCode, 0) << command;
    EXPECT_NE(refused.err.find(file + ", line 3: expected 5"), std::string::npos) << refused.err;
    const Result skipped = RunKestar(command + " --skip-bad-rows");
    EXPECT_EQ(skipped.exitCode, 0) << command << "\n" << skipped.err;
    // The warning gives the count and the line number, so skipped data does not go unnoticed even
    // though the command succeeds.
    EXPECT_NE(skipped.err.find("kestar: warning: " + file + ": skipped 1 bad row (line 3)"), std::string::npos)
        << skipped.err;
  }
  // Here the option stands ahead of the query words, while the loop above puts it at the end; both
  // places must work.
  EXPECT_EQ(RunKestar(lookup + " --skip-bad-rows synonym sev beğen").out, "synonym\n");
}

}  // namespace
}  // namespace kestar
