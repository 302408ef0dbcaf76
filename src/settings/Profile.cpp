#include "settings/Profile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "engine/BLEUMod2.h"
#include "platform/IniFile.h"
#include "platform/ProgramDir.h"
#include "platform/TextFile.h"
#include "platform/TsvTable.h"
#include "settings/WordNet.h"

#include <unistd.h>

namespace kestar {

const char* const kSchemeNames[3] = {"Surface Form Match", "Kestar (Only Root Match)",
                                     "Kestar (Fine Grained Match)"};

namespace {

constexpr const char* kGeneral = "General";
constexpr const char* kMeteor = "METEOR";
constexpr const char* kRootMatch = "Root Match";
constexpr const char* kFeasiblePairs = "Feasible Pairs";

const std::vector<std::string> kExceptSynHeader{"word1", "word2", "pos"};

double Clamped(double value, ControlRange range) { return std::clamp(value, range.low, range.high); }
int ClampedInt(long long value, ControlRange range) {
  return static_cast<int>(std::clamp(value, static_cast<long long>(range.low), static_cast<long long>(range.high)));
}

void Cut(std::string& text, size_t width) {
  if (text.size() > width) text.resize(width);
}

std::string WithExtension(const std::string& path, const char* extension) {
  return std::filesystem::path(path).replace_extension(extension).string();
}

void SortExceptSyn(std::vector<ExceptSynRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const ExceptSynRow& a, const ExceptSynRow& b) { return a.word1 < b.word1; });
}

}  // namespace

void Profile::Clamp() {
  maxN = ClampedInt(maxN, kMaxNRange);
  if (matchIndex < -1 || matchIndex > 2) matchIndex = -1;
  distanceThreshold = ClampedInt(distanceThreshold, kThresholdRange);
  meteorAlpha = Clamped(meteorAlpha, kPenaltyRange);
  meteorBeta = Clamped(meteorBeta, kBetaRange);
  meteorGamma = Clamped(meteorGamma, kPenaltyRange);
  onlyRootMatchPenalty = Clamped(onlyRootMatchPenalty, kPenaltyRange);
  for (double& penalty : relationPenalty) penalty = Clamped(penalty, kPenaltyRange);
}

void Profile::SetFeasiblePairs(std::vector<FeasiblePairRow> rows) {
  int recId = 0;
  for (FeasiblePairRow& row : rows) {
    row.RecId = ++recId;
    Cut(row.pair1, kPairWidth);
    Cut(row.pair2, kPairWidth);
    Cut(row.appliesToPOS, kPosListWidth);
  }
  feasiblePairs = std::move(rows);
}

void Profile::SetExceptSyn(std::vector<ExceptSynRow> rows) {
  for (ExceptSynRow& row : rows) {
    Cut(row.word1, kExceptWordWidth);
    Cut(row.word2, kExceptWordWidth);
    Cut(row.pos, kExceptPosWidth);
  }
  SortExceptSyn(rows);
  int recId = 0;
  for (ExceptSynRow& row : rows) row.RecId = ++recId;  // the position in word1 order
  exceptSyn = std::move(rows);
}

int MatchTypeOfIndex(int index) {
  static constexpr int kCodes[3] = {kSurfaceMatch, kOnlyRootMatch, kFineGrainedMatch};
  return index >= 0 && index <= 2 ? kCodes[index] : -1;
}

int IndexOfMatchType(int matchType) {
  for (int index = 0; index <= 2; ++index) {
    if (MatchTypeOfIndex(index) == matchType) return index;
  }
  return -1;
}

std::string ResolveWordnetFile(const std::string& wordnetFile, const std::string& programDir) {
  if (wordnetFile.empty() || std::filesystem::path(wordnetFile).is_absolute()) return wordnetFile;
  return FileInDirectory(programDir, wordnetFile);
}

namespace {

bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// A control character in a stored value would break the line it is written on.
void CheckStoredText(const char* what, std::string_view text) {
  if (HasControlCharacter(text)) {
    throw std::invalid_argument(std::string(what) + " \"" + std::string(text) +
                                "\" is not allowed: it holds a control character");
  }
}

}  // namespace

void SaveProfile(const Profile& profile, const std::string& path, const std::string& programDir,
                 char decimalSeparator) {
  const std::string dataFile = std::filesystem::path(path).filename().replace_extension(".data").string();
  CheckStoredText("The pairs file name", dataFile);
  CheckStoredText("The WordNET file path", profile.wordnetFile);
  CreateKestarHome(programDir);
  const char sep = decimalSeparator;
  IniFile ini(path);
  ini.WriteBool(kGeneral, "Use Punctuation", profile.usePunctuation);
  ini.WriteFloat(kGeneral, "Max N", profile.maxN, sep);
  ini.WriteInteger(kGeneral, "Match Type", profile.matchIndex);
  ini.WriteBool(kGeneral, "Log Closest Reference N-Grams", profile.logClosestRefNgrams);
  ini.WriteInteger(kGeneral, "Levenshtein Distance Threshold", profile.distanceThreshold);
  ini.WriteBool(kGeneral, "Replace With Reference N-Grams", profile.replaceWithReferences);
  ini.WriteBool(kMeteor, "Calculate METEOR Score", profile.calcMeteor);
  ini.WriteFloat(kMeteor, "Alpha", profile.meteorAlpha, sep);
  ini.WriteFloat(kMeteor, "Beta", profile.meteorBeta, sep);
  ini.WriteFloat(kMeteor, "Gamma", profile.meteorGamma, sep);
  ini.WriteFloat(kRootMatch, "Root Match Penalty", profile.onlyRootMatchPenalty, sep);
  ini.WriteBool(kRootMatch, "Use Synonyms", profile.useSynonyms);
  ini.WriteString(kRootMatch, "WordNET File", profile.wordnetFile);
  ini.WriteFloat(kRootMatch, "Synonym Match Penalty", profile.relationPenalty[0], sep);
  ini.WriteFloat(kRootMatch, "Hypernym Level 1 Match Penalty", profile.relationPenalty[1], sep);
  ini.WriteFloat(kRootMatch, "Hypernym Level 2 Match Penalty", profile.relationPenalty[2], sep);
  ini.WriteFloat(kRootMatch, "Hypernym Level 3 Match Penalty", profile.relationPenalty[3], sep);
  ini.WriteString(kFeasiblePairs, "Data File", dataFile);

  std::vector<TsvRow> exceptSyn;
  exceptSyn.reserve(profile.exceptSyn.size());
  for (const ExceptSynRow& row : profile.exceptSyn) exceptSyn.push_back({row.word1, row.word2, row.pos});
  // All three are written and closed before any is renamed into place, so a
  // failure leaves the profile as it was.
  StagedFile profFile(path);
  StagedFile dataOut(FileInDirectory(programDir, dataFile));
  StagedFile exsFile(WithExtension(path, ".exs"));
  profFile.Write(ini.Text());
  dataOut.Write(PairsFileText(profile.feasiblePairs));
  exsFile.Write(TsvTableText(kExceptSynHeader, exceptSyn));
  for (StagedFile* file : {&profFile, &dataOut, &exsFile}) file->Finish();
  for (StagedFile* file : {&profFile, &dataOut, &exsFile}) file->Commit();
}

LoadResult LoadProfile(Profile& profile, const std::string& path, const std::string& programDir,
                       WordNet* database, char decimalSeparator) {
  const char sep = decimalSeparator;
  const IniFile ini(path);
  Profile& p = profile;
  p.usePunctuation = ini.ReadBool(kGeneral, "Use Punctuation", p.usePunctuation);
  p.maxN = static_cast<int>(std::lround(Clamped(ini.ReadFloat(kGeneral, "Max N", p.maxN, sep), kMaxNRange)));
  const long long matchIndex = ini.ReadInteger(kGeneral, "Match Type", p.matchIndex);
  p.matchIndex = matchIndex >= 0 && matchIndex <= 2 ? static_cast<int>(matchIndex) : -1;
  p.logClosestRefNgrams = ini.ReadBool(kGeneral, "Log Closest Reference N-Grams", p.logClosestRefNgrams);
  p.distanceThreshold =
      ClampedInt(ini.ReadInteger(kGeneral, "Levenshtein Distance Threshold", p.distanceThreshold), kThresholdRange);
  p.replaceWithReferences = ini.ReadBool(kGeneral, "Replace With Reference N-Grams", p.replaceWithReferences);
  p.onlyRootMatchPenalty = ini.ReadFloat(kRootMatch, "Root Match Penalty", p.onlyRootMatchPenalty, sep);
  p.useSynonyms = ini.ReadBool(kRootMatch, "Use Synonyms", p.useSynonyms);
  p.wordnetFile = ini.ReadString(kRootMatch, "WordNET File", p.wordnetFile);
  p.calcMeteor = ini.ReadBool(kMeteor, "Calculate METEOR Score", p.calcMeteor);
  p.meteorAlpha = ini.ReadFloat(kMeteor, "Alpha", p.meteorAlpha, sep);
  p.meteorBeta = ini.ReadFloat(kMeteor, "Beta", p.meteorBeta, sep);
  p.meteorGamma = ini.ReadFloat(kMeteor, "Gamma", p.meteorGamma, sep);
  p.relationPenalty[0] = ini.ReadFloat(kRootMatch, "Synonym Match Penalty", p.relationPenalty[0], sep);
  for (int level = 1; level <= 3; ++level) {
    const std::string key = "Hypernym Level " + std::to_string(level) + " Match Penalty";
    p.relationPenalty[level] = ini.ReadFloat(kRootMatch, key, p.relationPenalty[level], sep);
  }
  p.Clamp();

  LoadResult result;
  result.dataFile = ini.ReadString(kFeasiblePairs, "Data File", "");
  if (!result.dataFile.empty()) {
    // Only the file name counts: a shared profile cannot point the load elsewhere.
    const std::string bareName = std::filesystem::path(result.dataFile).filename().string();
    p.SetFeasiblePairs(ReadPairsFile(FileInDirectory(programDir, bareName)));
    result.pairsLoaded = true;
  }
  const std::string wordnetPath = ResolveWordnetFile(p.wordnetFile, programDir);
  if (!wordnetPath.empty() && IsExistingFile(wordnetPath)) {
    if (database) {
      database->Load(wordnetPath);
      result.wordnetLoaded = true;
    }
  } else if (!wordnetPath.empty()) {
    result.wordnetMissing = true;
  }
  const std::string exceptFile = WithExtension(path, ".exs");
  p.SetExceptSyn(IsExistingFile(exceptFile) ? ReadExceptSynFile(exceptFile) : std::vector<ExceptSynRow>{});
  return result;
}

void VarToComp(const TBLEUMod2& scorer, Profile& profile) {
  profile.usePunctuation = scorer.usePunctuation;
  profile.maxN = scorer.maxN;
  if (const int index = IndexOfMatchType(scorer.matchType); index >= 0) profile.matchIndex = index;
  profile.logClosestRefNgrams = scorer.logClosestRefNgrams;
  profile.distanceThreshold = scorer.distanceThreshold;
  profile.replaceWithReferences = scorer.replaceWithReferences;
  profile.calcMeteor = scorer.calcMeteor;
  profile.meteorAlpha = scorer.meteorAlpha;
  profile.meteorBeta = scorer.meteorBeta;
  profile.meteorGamma = scorer.meteorGamma;
  profile.onlyRootMatchPenalty = scorer.onlyRootMatchPenalty;
  profile.useSynonyms = scorer.useSynonyms;
  std::copy(std::begin(scorer.relationPenalty), std::end(scorer.relationPenalty), profile.relationPenalty);
  profile.Clamp();
  std::vector<FeasiblePairRow> rows;
  const size_t count = std::min(scorer.feasiblePairList.size(), static_cast<size_t>(std::max(0, scorer.feasiblePairCount)));
  rows.reserve(count);
  for (size_t k = 0; k < count; ++k) {
    const FeasiblePair& pair = scorer.feasiblePairList[k];
    rows.push_back({0, true, pair.pair1, pair.pair2, pair.penalty, pair.appliesToPOS});
  }
  profile.SetFeasiblePairs(std::move(rows));
}

void CompToVar(const Profile& profile, TBLEUMod2& scorer) {
  scorer.usePunctuation = profile.usePunctuation;
  scorer.SetMaxN(profile.maxN);
  if (const int code = MatchTypeOfIndex(profile.matchIndex); code >= 0) {
    scorer.matchType = static_cast<unsigned char>(code);
  }
  scorer.logClosestRefNgrams = profile.logClosestRefNgrams;
  scorer.distanceThreshold = profile.distanceThreshold;
  scorer.replaceWithReferences = profile.replaceWithReferences;
  scorer.calcMeteor = profile.calcMeteor;
  scorer.meteorAlpha = profile.meteorAlpha;
  scorer.meteorBeta = profile.meteorBeta;
  scorer.meteorGamma = profile.meteorGamma;
  scorer.onlyRootMatchPenalty = profile.onlyRootMatchPenalty;
  scorer.useSynonyms = profile.useSynonyms;
  std::copy(std::begin(profile.relationPenalty), std::end(profile.relationPenalty), scorer.relationPenalty);
  scorer.ClearFeasiblePairs();
  for (FeasiblePair& pair : ActivePairs(profile.feasiblePairs)) scorer.AddFeasiblePair(std::move(pair));
}

void CheckProfileName(std::string_view name) {
  const auto refuse = [&](const std::string& why) {
    throw std::invalid_argument("Profile name \"" + std::string(name) + "\" is not allowed: " + why);
  };
  if (name.empty()) refuse("it is empty");
  if (name.find_first_of("/\\") != std::string_view::npos) refuse("it holds a path separator");
  if (name.find("..") != std::string_view::npos) refuse("it holds \"..\"");
  if (HasControlCharacter(name)) refuse("it holds a control character");
}

std::string ProfilePath(const std::string& programDir, std::string_view name) {
  CheckProfileName(name);
  return FileInDirectory(programDir, std::string(name) + ".prof");
}

std::vector<std::string> ListProfiles(const std::string& programDir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(programDir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path& file = it->path();
    if (file.extension() == ".prof" && it->is_regular_file(ec)) names.push_back(file.stem().string());
  }
  const auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    const std::string la = lower(a), lb = lower(b);
    return la != lb ? la < lb : a < b;
  });
  return names;
}

bool DeleteProfile(const std::string& programDir, std::string_view name) {
  const std::string path = ProfilePath(programDir, name);
  const std::string data = FileInDirectory(programDir, std::string(name) + ".data");
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return false;
  // Everything that can be checked is checked before the first removal, so
  // a refused delete leaves both files.
  const auto refuse = [](const std::string& file, const std::string& why) {
    throw FileError("Cannot delete file \"" + file + "\": " + why);
  };
  if (!std::filesystem::is_regular_file(path, ec)) refuse(path, "it is not a file");
  if (std::filesystem::exists(std::filesystem::symlink_status(data, ec)) &&
      std::filesystem::is_directory(std::filesystem::symlink_status(data, ec))) {
    refuse(data, "it is a directory");
  }
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0) refuse(path, std::strerror(errno));
  // The profile goes first: a pairs file left behind is harmless, a profile
  // without its pairs file is not.
  for (const std::string& file : {path, data}) {
    std::filesystem::remove(file, ec);
    if (ec) throw FileError("Cannot delete file \"" + file + "\": " + ec.message());
  }
  return true;
}

std::vector<ExceptSynRow> ReadExceptSynFile(const std::string& path) {
  std::vector<ExceptSynRow> rows;
  for (const auto& [line, fields] : ReadTsvTable(path, kExceptSynHeader)) {
    if (fields[0].size() > kExceptWordWidth || fields[1].size() > kExceptWordWidth) {
      throw FileError(LineError(path, line, "a word is longer than " + std::to_string(kExceptWordWidth) + " characters"));
    }
    if (fields[2].size() > kExceptPosWidth) {
      throw FileError(LineError(path, line, "the POS is longer than " + std::to_string(kExceptPosWidth) + " characters"));
    }
    rows.push_back({static_cast<int>(rows.size()) + 1, fields[0], fields[1], fields[2]});
  }
  return rows;
}

void WriteExceptSynFile(const std::string& path, const std::vector<ExceptSynRow>& rows) {
  std::vector<TsvRow> table;
  table.reserve(rows.size());
  for (const ExceptSynRow& row : rows) table.push_back({row.word1, row.word2, row.pos});
  WriteTsvTable(path, kExceptSynHeader, table);
}

}  // namespace kestar
