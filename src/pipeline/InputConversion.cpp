#include "pipeline/InputConversion.h"

#include "core/ParamTable.h"
#include "platform/TextFile.h"
#include "settings/WordNet.h"

namespace kestar {

InputConverter::InputConverter(const EvaluationRequest& request)
    : format_(ParseInputFormatName(request.inputFormat).value_or(InputFormat::kKestar)) {
  if (InEffect(ParamOf(ParamId::kRoots), request.params)) {
    if (const std::optional<std::string> language = StemmerLanguageOf(request.params.roots))
      stemmer_.emplace(*language);
  }
}

void InputConverter::Convert(const std::string& file, TextLines& text, WordPartsOfSpeech& pos) {
  if (!active()) return;
  std::vector<std::string> converted(text.lines.size());
  std::vector<std::string> written(text.lines.size());
  std::vector<std::string> partsOfSpeech;
  for (size_t i = 0; i < text.lines.size(); ++i) {
    if (stemmer_) {
      stemmer_->ConvertLine(text.lines[i], converted[i], &written[i]);
      continue;
    }
    partsOfSpeech.clear();
    try {
      ConvertAnalysisLine(format_, text.lines[i], converted[i], &partsOfSpeech, &written[i]);
    } catch (const TokenError& error) {
      throw FileError(file + ", line " + std::to_string(i + 1) + ": " + error.what());
    }
    const std::vector<std::string_view> words = [&] {
      std::vector<std::string_view> views;
      size_t start = 0;
      const std::string& line = converted[i];
      while (start <= line.size() && !line.empty()) {
        const size_t end = std::min(line.find(' ', start), line.size());
        views.push_back(std::string_view(line).substr(start, end - start));
        start = end + 1;
      }
      return views;
    }();
    for (size_t k = 0; k < words.size() && k < partsOfSpeech.size(); ++k) {
      if (partsOfSpeech[k].empty()) continue;
      std::string& known = pos[std::string(words[k])];
      if (known.empty()) {
        known = partsOfSpeech[k];
      } else if (("/" + known + "/").find("/" + partsOfSpeech[k] + "/") == std::string::npos) {
        known += "/" + partsOfSpeech[k];
      }
    }
  }
  // chrF reads the text as it was.
  if (text.chrf.empty()) {
    text.chrfOwned = std::move(text.owned);
    if (text.chrfOwned.empty()) {
      text.chrf = text.lines;
    } else {
      text.chrf.assign(text.chrfOwned.begin(), text.chrfOwned.end());
    }
  }
  text.owned = std::move(converted);
  text.lines.assign(text.owned.begin(), text.owned.end());
  text.written = std::move(written);
}

std::vector<std::string> InputWarnings(const EvaluationRequest& request, const std::vector<const TextLines*>& files) {
  if (request.params.matchType == kSurfaceMatch || !request.params.roots.empty() ||
      ParseInputFormatName(request.inputFormat) != InputFormat::kKestar) {
    return {};
  }
  // The first lines of each file tell how its words look; a long corpus costs no more.
  constexpr size_t kLinesLooked = 10000;
  InputShape shape;
  for (const TextLines* text : files) {
    for (size_t i = 0; i < text->lines.size() && i < kLinesLooked; ++i) shape.Add(text->lines[i]);
  }
  if (shape.words == 0) return {};
  if (shape.bracketed * 2 >= shape.words) {
    return {"warning: most words hold \"[\" and \"]\", as an analyser's tagged output does; the " +
            std::string(SchemeShortName(request.params.matchType)) +
            " scheme would take the tags as part of the roots: read them with --input-format sak"};
  }
  if (shape.withPlus * 20 < shape.words) {
    return {"warning: fewer than 5% of the words hold a \"+\", as plain text does; the " +
            std::string(SchemeShortName(request.params.matchType)) +
            " scheme then matches whole words only: take stems as roots with --roots stem:LANG"};
  }
  return {};
}

std::unique_ptr<WordNet> StemmedDatabase(const std::string& file, Stemmer& stemmer) {
  WordNet original(16);
  original.skipBadRows = true;  // the caller's load has reported them
  original.Load(file);
  std::string bytes = "word;senseNo;synsetID;pos;hypernymID\n";
  for (const WordNetRow& row : original.rows()) {
    bytes += stemmer.RootOfWord(row.word) + ';' + row.senseNo + ';' + row.synsetID + ';' + row.pos + ';' +
             row.hypernymID + '\n';
  }
  auto stemmed = std::make_unique<WordNet>();
  stemmed->skipBadRows = true;
  stemmed->LoadFromBytes(bytes, file);
  return stemmed;
}

}  // namespace kestar
