#include "engine/EvalLog.h"

#include <algorithm>
#include <cmath>

#include "core/NLPLib.h"
#include "core/Stemmer.h"
#include "platform/Encoding.h"
#include "platform/NumberFormat.h"

namespace kestar::evallog {

namespace {

std::string WithSeparator(std::string text, std::string_view separator) {
  const size_t point = text.find('.');
  if (point != std::string::npos && separator != ".") text.replace(point, 1, separator);
  return text;
}

// Runs of three double quotes become two; a replaced run is not scanned again.
std::string CollapseTripleQuotes(std::string_view entry) {
  std::string result;
  result.reserve(entry.size());
  for (size_t i = 0; i < entry.size();) {
    if (entry.compare(i, 3, "\"\"\"") == 0) {
      result += "\"\"";
      i += 3;
    } else {
      result += entry[i++];
    }
  }
  return result;
}

}  // namespace

// The windows' rounding rule, so a value shows the same digits everywhere.
std::string FormatFixed(double value, int decimals, std::string_view separator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  std::string pattern = "0";
  if (decimals > 0) pattern += "." + std::string(static_cast<size_t>(decimals), '0');
  return FormatFloat(pattern, value, NumberSeparators{std::string(separator), ""});
}

std::string FormatGeneral(double value, std::string_view separator) {
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<long long>(value));
  }
  return WithSeparator(ShortestNumber(value), separator);
}

std::string XmlText(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        result += "&amp;";
        break;
      case '<':
        result += "&lt;";
        break;
      case '>':
        result += "&gt;";
        break;
      default:
        result += c;
    }
  }
  return result;
}

const char* SchemeName(int matchType) {
  switch (matchType) {
    case kFineGrainedMatch:
      return "Kestar (Fine Grained Match)";
    case kOnlyRootMatch:
      return "Kestar (Only Root Match)";
    default:
      return "Standard BLEU";
  }
}

std::string DocumentTag(const DocumentValues& values, std::string_view separator) {
  std::string profile = XmlText(values.profile);
  // A double quote would end the attribute early.
  for (size_t at = profile.find('"'); at != std::string::npos; at = profile.find('"', at)) {
    profile.replace(at, 1, "&quot;");
  }
  std::string tag = "<DOCUMENT KESTAR=\"" + FormatFixed(values.score, 4, separator) + "\" ";
  if (values.withMeteor) tag += "METEOR=\"" + FormatFixed(values.meteorScore, 4, separator) + "\"";
  tag += " N=\"" + std::to_string(values.maxN) + "\" PROFILE=\"" + profile + "\" REFERENCES=\"" +
         std::to_string(values.references) + "\" SENTENCES=\"" + std::to_string(values.sentences) +
         "\" PUNCTUATION=\"" + (values.punctuation ? "YES" : "NO") + "\" SCHEME=\"" + SchemeName(values.matchType) +
         "\" TIMESTAMP=\"" + XmlText(values.timestamp) + "\">";
  return tag;
}

std::string SentenceOpen(int k) { return "<SENTENCE id=\"" + std::to_string(k) + "\">"; }

std::string Fragmentation(int chunks, int matches, std::string_view separator) {
  const std::string ratio =
      matches == 0 ? std::string("???") : FormatFixed(static_cast<double>(chunks) / matches, 2, separator);
  return "  <FRAGMENTATION> " + std::to_string(chunks) + " / " + std::to_string(matches) + " = " + ratio +
         "  </FRAGMENTATION>";
}

std::string Candidate(std::string_view markup) { return "  <CANDIDATE> " + XmlText(markup) + " </CANDIDATE>"; }

std::string Reference1(std::string_view markup) { return "  <REFERENCE1> " + XmlText(markup) + " </REFERENCE1>"; }

std::string Written(std::string_view tag, std::string_view text) {
  std::string entry = "  <" + std::string(tag) + "> ";
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(' ', start), text.size());
    const std::string_view word = text.substr(start, end - start);
    const size_t stem = word.find(kStemEnd);
    if (stem == std::string_view::npos) {
      entry += XmlText(word);
    } else {
      entry += "<STEM>" + XmlText(word.substr(0, stem)) + "</STEM>" + XmlText(word.substr(stem + 1));
    }
    if (end < text.size()) entry += ' ';
    start = end + 1;
  }
  return entry + " </" + std::string(tag) + ">";
}

std::string OrderOpen(int n) { return "  <N n=\"" + std::to_string(n) + "\">"; }

std::string FullMatch(double count, std::string_view ngram, std::string_view separator) {
  return "    <FULLMATCH c=\"" + FormatGeneral(count, separator) + "\"> " + XmlText(ngram) + " </FULLMATCH>";
}

std::string PartialMatch(double weight, std::string_view rules, std::string_view ngram, std::string_view match,
                         std::string_view separator) {
  return "    <PARTIALMATCH w=\"" + FormatFixed(weight, 2, separator) + "\" rules=\"" + XmlText(EscapeQuotes(rules)) +
         "\">\r\n      <CANDIDATE> " + XmlText(ngram) + " </CANDIDATE>\r\n      <MATCHWITH> " + XmlText(match) +
         " </MATCHWITH>\r\n   </PARTIALMATCH>";
}

std::string RepairedMatch(int distance, std::string_view ngram, std::string_view closest) {
  return "    <REPAIRED_MATCH d=\"" + std::to_string(distance) + "\" original=\"" + XmlText(EscapeQuotes(ngram)) +
         "\"> " + XmlText(EscapeQuotes(closest)) + " </REPAIRED_MATCH>";
}

std::string NoMatch(int distance, std::string_view closest, std::string_view ngram) {
  return "    <NOMATCH d=\"" + std::to_string(distance) + "\" mismatch=\"" + XmlText(EscapeQuotes(closest)) + "\"> " +
         XmlText(EscapeQuotes(ngram)) + " </NOMATCH>";
}

std::string NoMatch(std::string_view ngram) { return "    <NOMATCH> " + XmlText(ngram) + " </NOMATCH>"; }

namespace {

// Most entries are plain ASCII without a run of quotes: written as they are.
bool IsPlain(std::string_view entry) {
  return entry.find("\"\"\"") == std::string_view::npos && std::all_of(entry.begin(), entry.end(), [](char c) {
           const auto byte = static_cast<unsigned char>(c);
           return byte < 0x80 && (byte >= 0x20 || c == '\r' || c == '\n' || c == '\t');
         });
}

}  // namespace

void WriteEntry(std::ostream& out, std::string_view entry, const std::string& codeSet) {
  if (IsPlain(entry)) {
    out.write(entry.data(), static_cast<std::streamsize>(entry.size()));
  } else {
    out << ToXmlSafeUtf8(ToUtf8(CollapseTripleQuotes(entry), codeSet));
  }
  out.write("\r\n", 2);
}

void AppendEntry(std::string& out, std::string_view entry, const std::string& codeSet) {
  if (IsPlain(entry)) {
    out += entry;
  } else {
    out += ToXmlSafeUtf8(ToUtf8(CollapseTripleQuotes(entry), codeSet));
  }
  out += "\r\n";
}

}  // namespace kestar::evallog

namespace kestar {

namespace {
constexpr size_t kLogBuffer = 1 << 20;
}

// The staged file of a log: the header with the predicted DOCUMENT tag, the
// body, and the final tag put in place at the end (in place when it kept its
// length). Where the file cannot be rewritten (a device, a pipe), the body
// waits in an unnamed temporary file. Every failure throws FileError.
class LogFileWriter {
 public:
  explicit LogFileWriter(const std::string& path) : file_(path) {}
  ~LogFileWriter() {
    if (spool_) std::fclose(spool_);
  }
  LogFileWriter(const LogFileWriter&) = delete;
  LogFileWriter& operator=(const LogFileWriter&) = delete;

  // header: converted entries, the last of them the tag, from tagOffset on.
  void Start(std::string header, size_t tagOffset) {
    tagOffset_ = tagOffset;
    tagLength_ = header.size() - tagOffset;
    if (file_.rewritable()) {
      file_.Write(header);
      return;
    }
    spool_ = std::tmpfile();
    if (!spool_) throw FileError("Cannot write file \"" + file_.path() + "\": no temporary file for the log");
    header_ = std::move(header);
  }

  void Write(std::string_view bytes) {
    if (!spool_) {
      file_.Write(bytes);
    } else if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), spool_) != bytes.size()) {
      throw FileError("Cannot write file \"" + file_.path() + "\": the log's temporary file is full");
    }
  }

  // Puts the final tag (converted) in place.
  void End(std::string_view tag) {
    if (!spool_) {
      file_.Replace(tagOffset_, tagLength_, tag);
      return;
    }
    header_.replace(tagOffset_, tagLength_, tag);
    file_.Write(header_);
    std::rewind(spool_);
    std::string chunk(kLogBuffer, '\0');
    size_t n = 0;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), spool_)) > 0)
      file_.Write(std::string_view(chunk).substr(0, n));
    if (std::ferror(spool_))
      throw FileError("Cannot write file \"" + file_.path() + "\": the log's temporary file cannot be read");
  }

  void Commit() { file_.Commit(); }

 private:
  StagedFile file_;
  std::FILE* spool_ = nullptr;  // the body, when the file cannot be rewritten
  std::string header_;          // converted first entries, when spooling
  uint64_t tagOffset_ = 0;
  uint64_t tagLength_ = 0;
};

XmlLogObserver::XmlLogObserver(LogSettings settings) : settings_(std::move(settings)) {}

XmlLogObserver::XmlLogObserver(LogSettings settings, std::unique_ptr<LogFileWriter> file, std::string error)
    : file_(std::move(file)), error_(std::move(error)), settings_(std::move(settings)), convert_(true) {}

XmlLogObserver::XmlLogObserver(const XmlLogObserver& parent, PartTag)
    : settings_(parent.settings_), codeSet_(parent.codeSet_), convert_(parent.convert_) {}

XmlLogObserver::~XmlLogObserver() = default;

std::unique_ptr<SplittableCreditObserver> XmlLogObserver::NewPart() const {
  return std::unique_ptr<XmlLogObserver>(new XmlLogObserver(*this, PartTag{}));
}

void XmlLogObserver::Absorb(SplittableCreditObserver& observer) {
  auto& part = static_cast<XmlLogObserver&>(observer);
  if (!convert_) {
    for (const std::string_view entry : part.lines_) lines_.push_back(entry);
    return;
  }
  if (!file_ || !error_.empty()) return;
  try {
    file_->Write(part.bytes_);
  } catch (const std::exception& error) {
    KeepError(error);
  }
}

void XmlLogObserver::KeepError(const std::exception& error) {
  if (error_.empty()) error_ = error.what();
  file_.reset();  // the staged file goes; nothing reaches the path
  bytes_.clear();
}

void XmlLogObserver::Write(std::ostream& out) const {
  for (const std::string_view entry : lines_) evallog::WriteEntry(out, entry, codeSet_);
}

void XmlLogObserver::RunStart(const RunInfo& run) {
  values_ = evallog::DocumentValues();
  values_.withMeteor = run.params.calcMeteor;
  values_.maxN = run.params.maxN;
  values_.profile = settings_.profileName;
  values_.references = run.referenceCount;
  values_.sentences = run.sentenceCount;
  values_.punctuation = run.params.usePunctuation;
  values_.matchType = run.params.matchType;
  codeSet_ = run.codeSet;
  lines_.clear();
  bytes_.clear();
  ended_ = false;
  if (!convert_) {
    lines_.emplace_back(evallog::kXmlDeclaration);
    lines_.emplace_back(evallog::kStyleSheet);
    lines_.emplace_back(evallog::kDocumentPlaceholder);
    return;
  }
  if (!file_) {
    if (error_.empty()) error_ = "A log file takes the log of one run";
    return;
  }
  // The DOCUMENT tag as it will read but for the scores.
  values_.timestamp = settings_.timestamp ? settings_.timestamp() : std::string();
  std::string header;
  evallog::AppendEntry(header, evallog::kXmlDeclaration, codeSet_);
  evallog::AppendEntry(header, evallog::kStyleSheet, codeSet_);
  const size_t tagOffset = header.size();
  evallog::AppendEntry(header, evallog::DocumentTag(values_, settings_.decimalSeparator), codeSet_);
  try {
    file_->Start(std::move(header), tagOffset);
  } catch (const std::exception& error) {
    KeepError(error);
  }
}

void XmlLogObserver::RunEnd(const RunResult& result) {
  values_.score = result.score;
  values_.meteorScore = result.meteorScore;
  values_.sentences = result.currentSentence;
  values_.timestamp = settings_.timestamp ? settings_.timestamp() : std::string();
  const std::string tag = evallog::DocumentTag(values_, settings_.decimalSeparator);
  if (!convert_) {
    while (lines_.size() < 3) lines_.emplace_back();
    lines_.Replace(2, tag);
    lines_.emplace_back(evallog::kDocumentClose);
    ended_ = true;
    return;
  }
  if (!file_) return;
  try {
    lines_.emplace_back(evallog::kDocumentClose);
    WriteBytes();
    file_->Write(bytes_);
    bytes_.clear();
    std::string converted;
    evallog::AppendEntry(converted, tag, codeSet_);
    file_->End(converted);
    ended_ = true;
  } catch (const std::exception& error) {
    KeepError(error);
  }
}

void XmlLogObserver::RunAbort() {
  if (convert_) {
    file_.reset();
    bytes_.clear();
    lines_.clear();
  }
}

// The entries so far become the file's bytes.
void XmlLogObserver::WriteBytes() {
  for (const std::string_view entry : lines_) evallog::AppendEntry(bytes_, entry, codeSet_);
  lines_.clear();
}

void XmlLogObserver::SentenceStart(int sentence, const SentenceAlignment& alignment) {
  const std::string& separator = settings_.decimalSeparator;
  lines_.push_back(evallog::SentenceOpen(sentence));
  lines_.push_back(evallog::Fragmentation(alignment.chunks, alignment.matches, separator));
  lines_.push_back(evallog::Candidate(alignment.candidateMarkup));
  lines_.push_back(evallog::Reference1(alignment.referenceMarkup));
  const size_t i = static_cast<size_t>(sentence) - 1;
  if (i < settings_.writtenCandidates.size()) {
    lines_.push_back(evallog::Written("WRITTEN_CANDIDATE", settings_.writtenCandidates[i]));
  }
  if (i < settings_.writtenReferences.size()) {
    lines_.push_back(evallog::Written("WRITTEN_REFERENCE1", settings_.writtenReferences[i]));
  }
}

void XmlLogObserver::OrderStart(int order) { lines_.push_back(evallog::OrderOpen(order)); }

void XmlLogObserver::Credit(const CreditEvent& event) {
  const std::string& separator = settings_.decimalSeparator;
  switch (event.kind) {
    case CreditKind::kFull:
      lines_.push_back(evallog::FullMatch(event.credit, event.candidate, separator));
      break;
    case CreditKind::kPartial:
      lines_.push_back(evallog::PartialMatch(event.credit, event.rules, event.candidate, event.reference, separator));
      break;
    case CreditKind::kRepaired:
      lines_.push_back(evallog::RepairedMatch(event.distance, event.candidate, event.reference));
      break;
    case CreditKind::kNoMatch:
      lines_.push_back(event.reference.empty() ? evallog::NoMatch(event.candidate)
                                               : evallog::NoMatch(event.distance, event.reference, event.candidate));
      break;
  }
}

void XmlLogObserver::OrderEnd(int) { lines_.emplace_back(evallog::kOrderClose); }

void XmlLogObserver::SentenceEnd(int) {
  lines_.emplace_back(evallog::kSentenceClose);
  lines_.emplace_back();
  if (!convert_) return;
  // A part keeps its block's bytes for Absorb; the log itself writes them
  // in pieces of about a megabyte.
  WriteBytes();
  if (!file_ || bytes_.size() < kLogBuffer) return;
  try {
    file_->Write(bytes_);
    bytes_.clear();
  } catch (const std::exception& error) {
    KeepError(error);
  }
}

namespace {

std::unique_ptr<LogFileWriter> OpenLogFile(const std::string& path, std::string& error) {
  try {
    return std::make_unique<LogFileWriter>(path);
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
}

}  // namespace

RunLog::RunLog(std::string path, LogSettings settings) : XmlLogObserver(std::move(settings), nullptr, std::string()) {
  path_ = std::move(path);
  file_ = OpenLogFile(path_, error_);
}

RunLog::~RunLog() = default;

void RunLog::Finish() {
  if (!error_.empty()) throw FileError(error_);
  if (!file_ || !ended_) throw FileError("The log \"" + path_ + "\" is not complete: the run ended without a score");
  try {
    file_->Commit();
  } catch (const std::exception& error) {
    KeepError(error);
    throw;
  }
  file_.reset();
}

void RunLog::Abort() { file_.reset(); }

}  // namespace kestar
