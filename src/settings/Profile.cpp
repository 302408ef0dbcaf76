#include "settings/Profile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <type_traits>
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
  ScorerParams& p = params;
  p.maxN = ClampedInt(p.maxN, kMaxNRange);
  if (IndexOfMatchType(p.matchType) < 0) p.matchType = kSurfaceMatch;
  p.distanceThreshold = ClampedInt(p.distanceThreshold, kThresholdRange);
  p.meteorAlpha = Clamped(p.meteorAlpha, kPenaltyRange);
  p.meteorBeta = Clamped(p.meteorBeta, kBetaRange);
  p.meteorGamma = Clamped(p.meteorGamma, kPenaltyRange);
  p.onlyRootMatchPenalty = Clamped(p.onlyRootMatchPenalty, kPenaltyRange);
  for (double& penalty : p.relationPenalty) penalty = Clamped(penalty, kPenaltyRange);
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
  ini.WriteBool(kGeneral, "Use Punctuation", profile.params.usePunctuation);
  ini.WriteFloat(kGeneral, "Max N", profile.params.maxN, sep);
  ini.WriteInteger(kGeneral, "Match Type", IndexOfMatchType(profile.params.matchType));
  ini.WriteBool(kGeneral, "Log Closest Reference N-Grams", profile.params.logClosestRefNgrams);
  ini.WriteInteger(kGeneral, "Levenshtein Distance Threshold", profile.params.distanceThreshold);
  ini.WriteBool(kGeneral, "Replace With Reference N-Grams", profile.params.replaceWithReferences);
  ini.WriteBool(kMeteor, "Calculate METEOR Score", profile.params.calcMeteor);
  ini.WriteFloat(kMeteor, "Alpha", profile.params.meteorAlpha, sep);
  ini.WriteFloat(kMeteor, "Beta", profile.params.meteorBeta, sep);
  ini.WriteFloat(kMeteor, "Gamma", profile.params.meteorGamma, sep);
  ini.WriteFloat(kRootMatch, "Root Match Penalty", profile.params.onlyRootMatchPenalty, sep);
  ini.WriteBool(kRootMatch, "Use Synonyms", profile.params.useSynonyms);
  ini.WriteString(kRootMatch, "WordNET File", profile.wordnetFile);
  ini.WriteFloat(kRootMatch, "Synonym Match Penalty", profile.params.relationPenalty[0], sep);
  ini.WriteFloat(kRootMatch, "Hypernym Level 1 Match Penalty", profile.params.relationPenalty[1], sep);
  ini.WriteFloat(kRootMatch, "Hypernym Level 2 Match Penalty", profile.params.relationPenalty[2], sep);
  ini.WriteFloat(kRootMatch, "Hypernym Level 3 Match Penalty", profile.params.relationPenalty[3], sep);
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
  LoadResult result;
  ScorerParams& p = profile.params;
  // A value that cannot be read keeps the current one, and says so.
  auto note = [&](const char* section, const std::string& key) {
    result.warnings.push_back(path + ": [" + section + "] " + key + " cannot be read; the current value is kept");
  };
  auto readInteger = [&](const char* section, const std::string& key, long long low, long long high, auto& value) {
    if (!ini.HasKey(section, key)) return;
    long long read = 0;
    if (ParseIniInteger(ini.ReadString(section, key, ""), read) && read >= low && read <= high) {
      value = static_cast<std::remove_reference_t<decltype(value)>>(read);
    } else {
      note(section, key);
    }
  };
  auto readBool = [&](const char* section, const std::string& key, bool& value) {
    constexpr long long kAny = std::numeric_limits<long long>::max();
    long long read = value ? 1 : 0;
    readInteger(section, key, -kAny, kAny, read);
    value = read != 0;
  };
  auto readFloat = [&](const char* section, const std::string& key, double& value) {
    if (!ini.HasKey(section, key)) return;
    double read = 0;
    if (ParseIniFloat(ini.ReadString(section, key, ""), sep, read) && std::isfinite(read)) {
      value = read;
    } else {
      note(section, key);
    }
  };
  readBool(kGeneral, "Use Punctuation", p.usePunctuation);
  double maxN = p.maxN;
  readFloat(kGeneral, "Max N", maxN);
  p.maxN = static_cast<int>(std::lround(Clamped(maxN, kMaxNRange)));
  int matchIndex = IndexOfMatchType(p.matchType);
  readInteger(kGeneral, "Match Type", 0, 2, matchIndex);
  p.matchType = static_cast<unsigned char>(MatchTypeOfIndex(matchIndex));
  readBool(kGeneral, "Log Closest Reference N-Grams", p.logClosestRefNgrams);
  long long threshold = p.distanceThreshold;
  readInteger(kGeneral, "Levenshtein Distance Threshold", std::numeric_limits<long long>::min(),
              std::numeric_limits<long long>::max(), threshold);
  p.distanceThreshold = ClampedInt(threshold, kThresholdRange);
  readBool(kGeneral, "Replace With Reference N-Grams", p.replaceWithReferences);
  readFloat(kRootMatch, "Root Match Penalty", p.onlyRootMatchPenalty);
  readBool(kRootMatch, "Use Synonyms", p.useSynonyms);
  profile.wordnetFile = ini.ReadString(kRootMatch, "WordNET File", profile.wordnetFile);
  readBool(kMeteor, "Calculate METEOR Score", p.calcMeteor);
  readFloat(kMeteor, "Alpha", p.meteorAlpha);
  readFloat(kMeteor, "Beta", p.meteorBeta);
  readFloat(kMeteor, "Gamma", p.meteorGamma);
  readFloat(kRootMatch, "Synonym Match Penalty", p.relationPenalty[0]);
  for (size_t level = 1; level <= 3; ++level) {
    readFloat(kRootMatch, "Hypernym Level " + std::to_string(level) + " Match Penalty", p.relationPenalty[level]);
  }
  profile.Clamp();
  Profile& pr = profile;

  result.dataFile = ini.ReadString(kFeasiblePairs, "Data File", "");
  if (!result.dataFile.empty()) {
    // Only the file name counts: a shared profile cannot point the load elsewhere.
    const std::string bareName = std::filesystem::path(result.dataFile).filename().string();
    pr.SetFeasiblePairs(ReadPairsFile(FileInDirectory(programDir, bareName)));
    result.pairsLoaded = true;
  }
  const std::string wordnetPath = ResolveWordnetFile(pr.wordnetFile, programDir);
  if (!wordnetPath.empty() && IsExistingFile(wordnetPath)) {
    if (database) {
      database->Load(wordnetPath);
      result.wordnetLoaded = true;
    }
  } else if (!wordnetPath.empty()) {
    result.wordnetMissing = true;
  }
  const std::string exceptFile = WithExtension(path, ".exs");
  pr.SetExceptSyn(IsExistingFile(exceptFile) ? ReadExceptSynFile(exceptFile) : std::vector<ExceptSynRow>{});
  return result;
}

ScorerParams ToParams(const Profile& profile) {
  ScorerParams params = profile.params;
  params.feasiblePairs = ActivePairs(profile.feasiblePairs);
  return params;
}

void FromParams(const ScorerParams& params, Profile& profile) {
  profile.params = params;
  profile.params.feasiblePairs.clear();
  profile.Clamp();
  std::vector<FeasiblePairRow> rows;
  rows.reserve(params.feasiblePairs.size());
  for (const FeasiblePair& pair : params.feasiblePairs) {
    rows.push_back({0, true, pair.pair1, pair.pair2, pair.penalty, pair.appliesToPOS});
  }
  profile.SetFeasiblePairs(std::move(rows));
}

void VarToComp(const TBLEUMod2& scorer, Profile& profile) { FromParams(scorer.params(), profile); }

void CompToVar(const Profile& profile, TBLEUMod2& scorer) { scorer.SetParams(ToParams(profile)); }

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
