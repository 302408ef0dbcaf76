// The lines of the evaluation log. Values are written with "&", "<" and ">"
// as entities so that the file is well-formed XML; numbers use the decimal
// separator passed in.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/CreditEvents.h"
#include "engine/LogLines.h"
#include "platform/TextFile.h"

namespace kestar::evallog {

// value rounded half away from zero to `decimals` digits of its shortest
// exact form, as NumberFormat does.
std::string FormatFixed(double value, int decimals, std::string_view separator);
// Whole numbers without decimals, others in their shortest exact form.
std::string FormatGeneral(double value, std::string_view separator);
std::string XmlText(std::string_view text);

inline constexpr const char* kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
inline constexpr const char* kStyleSheet = "<?xml-stylesheet type=\"text/xsl\" href=\"log.xsl\"?>";
inline constexpr const char* kDocumentPlaceholder = "<DOCUMENT>";

struct DocumentValues {
  double score = 0;
  bool withMeteor = false;
  double meteorScore = 0;
  int maxN = 0;
  std::string profile;
  int references = 0;
  int sentences = 0;
  bool punctuation = false;
  int matchType = 0;
  std::string timestamp;
};
std::string DocumentTag(const DocumentValues& values, std::string_view separator);
const char* SchemeName(int matchType);

std::string SentenceOpen(int k);
std::string Fragmentation(int chunks, int matches, std::string_view separator);
std::string Candidate(std::string_view markup);
std::string Reference1(std::string_view markup);
std::string OrderOpen(int n);
inline constexpr const char* kOrderClose = "  </N>";
inline constexpr const char* kSentenceClose = "</SENTENCE>";
inline constexpr const char* kDocumentClose = "</DOCUMENT>";

std::string FullMatch(double count, std::string_view ngram, std::string_view separator);
// Four lines joined by CR LF.
std::string PartialMatch(double weight, std::string_view rules, std::string_view ngram, std::string_view match,
                         std::string_view separator);
std::string RepairedMatch(int distance, std::string_view ngram, std::string_view closest);
std::string NoMatch(int distance, std::string_view closest, std::string_view ngram);
std::string NoMatch(std::string_view ngram);

// The entry with runs of three double quotes made two, converted from
// `codeSet` to UTF-8 and followed by CR LF.
void WriteEntry(std::ostream& out, std::string_view entry, const std::string& codeSet);
// The same appended to `out`.
void AppendEntry(std::string& out, std::string_view entry, const std::string& codeSet);

}  // namespace kestar::evallog

namespace kestar {

// The XML log as an observer of a run's credit events.
class XmlLogObserver : public CreditObserver {
 public:
  // Starts a new log: declaration, style sheet and the DOCUMENT placeholder;
  // without the header for a part of a log (a block of a parallel run).
  void Start(std::string decimalSeparator, bool header = true);
  // Hands over the entries made so far and goes on with none.
  LogLines TakeLines() { return std::exchange(lines_, LogLines()); }
  void ClearLines() { lines_.clear(); }
  void Append(std::string_view entry) { lines_.push_back(entry); }
  // Completes the DOCUMENT tag and closes the document.
  void Finish(const evallog::DocumentValues& values);
  const LogLines& lines() const { return lines_; }

  void SentenceStart(int sentence, const SentenceAlignment& alignment) override;
  void OrderStart(int order) override;
  void Credit(const CreditEvent& event) override;
  void OrderEnd(int order) override;
  void SentenceEnd(int sentence) override;

 private:
  LogLines lines_;
  std::string separator_;
};

// A log written to its file while the run goes, so that memory does not
// grow with the log. The DOCUMENT tag, known only at the end, is written at
// the start as predicted and replaced when the run ends (in place when it
// kept its length). Where the file cannot be rewritten (a device, a pipe),
// the body waits in an unnamed temporary file. Nothing reaches the path
// unless Commit is called.
class LogFileWriter {
 public:
  // The first three entries of the log; the third is the predicted tag.
  LogFileWriter(const std::string& path, std::string codeSet, const LogLines& header);
  ~LogFileWriter();
  LogFileWriter(const LogFileWriter&) = delete;
  LogFileWriter& operator=(const LogFileWriter&) = delete;

  void Write(const LogLines& entries);
  // Entries already converted by evallog::AppendEntry.
  void WriteConverted(std::string_view bytes);
  // Puts the final DOCUMENT tag in place, writes the closing entries and
  // moves the file into place. Throws FileError.
  void Commit(std::string_view documentTag, const LogLines& closing);

 private:
  void Flush();
  std::string codeSet_;
  std::unique_ptr<StagedFile> file_;
  std::FILE* spool_ = nullptr;  // the body, when the file cannot be rewritten
  std::string header_;          // converted first entries, when spooling
  std::string buffer_;
  uint64_t tagOffset_ = 0;
  uint64_t tagLength_ = 0;
};

}  // namespace kestar
