#include "cli/ScorerOptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <span>
#include <string_view>

#include "core/ParamTable.h"
#include "core/Stemmer.h"
#include "platform/IniFile.h"

namespace kestar {

namespace {

const ScorerParams kDefaults;

std::string Shown(double value) { return FormatIniFloat(value, '.'); }
std::string Shown(int value) { return std::to_string(value); }

// --name and --no-name set one switch.
void AddSwitch(CLI::App& command, ScorerOptions& options, const ParamInfo& row) {
  const std::string name = std::string(row.option.flag).substr(2);
  const std::string shownDefault =
      std::string(" (default: ") + (ParamValue(kDefaults, row.id) != 0 ? "on" : "off") + ")";
  const ParamId id = row.id;
  for (const bool value : {true, false}) {
    const std::string flag = (value ? "--" : "--no-") + name;
    command.add_flag_callback(
        flag,
        [&options, id, value, flag] {
          options.edits.push_back([id, value](ScorerParams& p) { SetParamValue(p, id, value ? 1 : 0); });
          options.given.push_back(flag);
        },
        value ? row.option.help + shownDefault : "Turn off --" + name);
  }
}

std::string ShownValue(const ParamInfo& row, double value) {
  return row.kind == ParamKind::kInteger ? Shown(static_cast<int>(value)) : Shown(value);
}

// One numeric option over the rows that share its flag: one value for one
// row, a comma-separated list for several.
template <typename T>
void AddNumbers(CLI::App& command, ScorerOptions& options, std::span<const ParamInfo> rows) {
  const ParamInfo& row = rows.front();
  const std::string flag = row.option.flag;
  const ParamRange range = row.range;
  std::vector<ParamId> ids;
  std::string shownDefault;
  for (const ParamInfo& each : rows) {
    ids.push_back(each.id);
    shownDefault += (shownDefault.empty() ? "" : ",") + ShownValue(each, ParamValue(kDefaults, each.id));
  }
  const std::string shownRange = ShownValue(row, range.low) + ".." + ShownValue(row, range.high);
  const auto record = [&options, flag, ids](const std::vector<T>& values) {
    options.edits.push_back([ids, values](ScorerParams& p) {
      for (size_t k = 0; k < ids.size(); ++k) SetParamValue(p, ids[k], static_cast<double>(values[k]));
    });
    options.given.push_back(flag);
  };
  CLI::Option* option = nullptr;
  if (ids.size() == 1) {
    option = command.add_option_function<T>(
        flag, [record](const T& v) { record({v}); }, std::string(row.option.help) + " (" + shownRange + ")");
  } else {
    option = command
                 .add_option_function<std::vector<T>>(flag, record,
                                                      std::string(row.option.help) + " (each " + shownRange + ")")
                 ->delimiter(',')
                 ->expected(static_cast<int>(ids.size()));
  }
  if (row.option.typeName) option->type_name(row.option.typeName);
  option->transform(DecimalRange(range.low, range.high, row.kind == ParamKind::kInteger, shownRange))
      ->default_str(shownDefault);
}

const std::map<std::string, int> kSchemes{
    {"surface", kSurfaceMatch}, {"root", kOnlyRootMatch}, {"fine", kFineGrainedMatch}};

void AddScheme(CLI::App& command, ScorerOptions& options, const ParamInfo& row) {
  const std::string flag = row.option.flag;
  command
      .add_option_function<std::string>(
          flag,
          [&options, flag](const std::string& name) {
            const double code = kSchemes.at(name);
            options.edits.push_back([code](ScorerParams& p) { SetParamValue(p, ParamId::kMatchType, code); });
            options.given.push_back(flag);
          },
          row.option.help)
      ->check(CLI::Validator(
          [](std::string& name) -> std::string {
            return kSchemes.count(name) ? std::string() : "unknown scheme \"" + name + "\": use surface, root or fine";
          },
          "", ""))
      ->type_name(row.option.typeName)
      ->default_str(SchemeShortName(kDefaults.matchType));
}

void AddPairs(CLI::App& command, ScorerOptions& options, const ParamInfo& row) {
  const std::string flag = row.option.flag;
  command.add_option_function<std::string>(
      flag,
      [&options, flag](const std::string& file) {
        options.pairsFile = file;
        options.given.push_back(flag);
      },
      row.option.help);
}

void AddLengthTies(CLI::App& command, ScorerOptions& options, const ParamInfo& row) {
  const std::string flag = row.option.flag;
  const std::string earlier = LengthTiesName(LengthTies::kEarlier), shorter = LengthTiesName(LengthTies::kShorter);
  command
      .add_option_function<std::string>(
          flag,
          [&options, flag, shorter](const std::string& name) {
            const double value = name == shorter ? 1 : 0;
            options.edits.push_back([value](ScorerParams& p) { SetParamValue(p, ParamId::kLengthTies, value); });
            options.given.push_back(flag);
          },
          row.option.help)
      ->check(CLI::IsMember({earlier, shorter}).description(""))
      ->type_name(row.option.typeName)
      ->default_str(LengthTiesName(kDefaults.lengthTies));
}

void AddRoots(CLI::App& command, ScorerOptions& options, const ParamInfo& row) {
  const std::string flag = row.option.flag;
  command
      .add_option_function<std::string>(
          flag,
          [&options, flag](const std::string& roots) {
            options.edits.push_back([roots](ScorerParams& p) { p.roots = roots == "none" ? "" : roots; });
            options.given.push_back(flag);
          },
          row.option.help)
      ->check(CLI::Validator(
          [](std::string& roots) -> std::string {
            if (roots == "none" || StemmerLanguageOf(roots)) return {};
            return "unknown roots \"" + roots + "\": use stem:LANG with a language of --list-stemmers, or none";
          },
          "", ""))
      ->type_name(row.option.typeName)
      ->default_str("none");
}

// Whether `text` is [+-]digits, or with `whole` false also a point and an exponent.
bool IsDecimal(std::string_view text, bool whole) {
  size_t i = 0;
  const auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissa = digits();
  if (!whole && i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (!whole && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

}  // namespace

CLI::Validator DecimalRange(long double low, long double high, bool whole, const std::string& shownRange) {
  return CLI::Validator(
      [low, high, whole, shownRange](std::string& text) -> std::string {
        const std::string kind = whole ? "a whole number" : "a decimal number";
        if (!IsDecimal(text, whole)) return "not " + kind + ": " + text;
        long double value = 0;
        if (whole) {
          const bool negative = text[0] == '-';
          const char* begin = text.data() + (text[0] == '+' || negative ? 1 : 0);
          uint64_t magnitude = 0;
          const auto [end, error] = std::from_chars(begin, text.data() + text.size(), magnitude);
          if (error != std::errc() || end != text.data() + text.size()) return "outside " + shownRange + ": " + text;
          value = negative ? -static_cast<long double>(magnitude) : static_cast<long double>(magnitude);
          if (value < low || value > high) return "outside " + shownRange + ": " + text;
          text = negative && magnitude != 0 ? "-" + std::to_string(magnitude) : std::to_string(magnitude);
          return {};
        }
        double real = 0;
        const auto [end, error] =
            std::from_chars(text.data() + (text[0] == '+' ? 1 : 0), text.data() + text.size(), real);
        if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(real)) {
          return "not " + kind + " a double can hold: " + text;
        }
        if (real < low || real > high) return "outside " + shownRange + ": " + text;
        return {};
      },
      "", "");
}

void AddScorerOptions(CLI::App& command, ScorerOptions& options) {
  const std::span<const ParamInfo> table = ParamTable();
  for (size_t i = 0; i < table.size();) {
    const ParamInfo& row = table[i];
    size_t end = i + 1;
    while (end < table.size() && std::string_view(table[end].option.flag) == row.option.flag) ++end;
    switch (row.kind) {
      case ParamKind::kSwitch:
        AddSwitch(command, options, row);
        break;
      case ParamKind::kInteger:
        AddNumbers<int>(command, options, table.subspan(i, end - i));
        break;
      case ParamKind::kReal:
        AddNumbers<double>(command, options, table.subspan(i, end - i));
        break;
      case ParamKind::kScheme:
        AddScheme(command, options, row);
        break;
      case ParamKind::kPairs:
        AddPairs(command, options, row);
        break;
      case ParamKind::kLengthTies:
        AddLengthTies(command, options, row);
        break;
      case ParamKind::kRoots:
        AddRoots(command, options, row);
        break;
    }
    i = end;
  }
}

void ScorerOptions::Load() {
  if (!pairsFile.empty()) pairRows = ReadPairsFile(pairsFile);
}

bool ScorerOptions::Given(const std::string& name) const {
  return std::find(given.begin(), given.end(), name) != given.end();
}

void ScorerOptions::ApplyTo(ScorerParams& params) const {
  for (const auto& edit : presetEdits) edit(params);
  for (const auto& edit : edits) edit(params);
  if (!pairsFile.empty()) params.feasiblePairs = ActivePairs(pairRows);
}

}  // namespace kestar
