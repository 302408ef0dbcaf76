// The lines of the evaluation log. Values are written with "&", "<" and ">"
// as entities so that the file is well-formed XML; numbers use the decimal
// separator passed in.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/CreditEvents.h"
#include "engine/LogLines.h"
#include "platform/Encoding.h"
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
// A sentence as the file wrote it, beside the converted one the scorer read:
// `tag` is WRITTEN_CANDIDATE or WRITTEN_REFERENCE1; a word's stem, ended by
// kStemEnd (core/Stemmer.h), becomes <STEM>ev</STEM>lerimizde.
std::string Written(std::string_view tag, std::string_view text);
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

// What the log writes as the user's locale has it, and the profile it names;
// the defaults are the user's. The log is UTF-8, converted from the run's
// character set (RunInfo::codeSet, the scorer's).
struct LogSettings {
  std::string profileName;                                // written into the DOCUMENT tag
  std::string decimalSeparator = UserDecimalSeparator();  // of every number in the log
  std::function<std::string()> timestamp = [] { return UserDateTime(std::time(nullptr)); };  // local date and time
  // The sentences as the files wrote them, when the scorer reads them
  // converted (an analyser's format, stems): [i] is sentence i + 1. Each
  // sentence then has WRITTEN_CANDIDATE and WRITTEN_REFERENCE1 after its
  // REFERENCE1; empty: neither, the log as always.
  std::span<const std::string> writtenCandidates = {};
  std::span<const std::string> writtenReferences = {};  // of the first reference
};

class LogFileWriter;

// The XML log as an observer of a run's credit events, kept in memory (this
// class) or streamed to a staged file (RunLog). The caller owns it and adds
// it to the scorer. On a parallel run its parts format the entries of each
// block on the workers (and convert them to the file's bytes when it
// streams); the log is the serial run's, byte for byte.
class XmlLogObserver : public SplittableCreditObserver {
 public:
  explicit XmlLogObserver(LogSettings settings = {});
  ~XmlLogObserver() override;
  XmlLogObserver(const XmlLogObserver&) = delete;
  XmlLogObserver& operator=(const XmlLogObserver&) = delete;

  // The log of the last run, one entry per line or group; complete once the
  // run ended with a score. Empty for a log that streams.
  const LogLines& lines() const { return lines_; }
  // The log kept in memory as its file has it: CR LF line ends, UTF-8.
  void Write(std::ostream& out) const;

  std::unique_ptr<SplittableCreditObserver> NewPart() const override;
  void Absorb(SplittableCreditObserver& part) override;

  void RunStart(const RunInfo& run) override;
  void RunEnd(const RunResult& result) override;
  void RunAbort() override;
  void SentenceStart(int sentence, const SentenceAlignment& alignment) override;
  void OrderStart(int order) override;
  void Credit(const CreditEvent& event) override;
  void OrderEnd(int order) override;
  void SentenceEnd(int sentence) override;

 protected:
  // A log that streams to `file`; what fails there is kept in error_.
  XmlLogObserver(LogSettings settings, std::unique_ptr<LogFileWriter> file, std::string error);
  void KeepError(const std::exception& error);

  std::unique_ptr<LogFileWriter> file_;
  std::string error_;   // the first failure of the file; the log stops there
  bool ended_ = false;  // RunEnd came: the file holds the whole log

 private:
  struct PartTag {};
  XmlLogObserver(const XmlLogObserver& parent, PartTag);
  void WriteBytes();

  LogSettings settings_;
  std::string codeSet_ = "UTF-8";  // of the run's texts
  LogLines lines_;
  bool convert_ = false;  // entries become the file's bytes at the end of each sentence
  std::string bytes_;     // converted entries not yet written
  evallog::DocumentValues values_;
};

// RunLog: the XML log of one run streamed to a staged file, so that memory
// does not grow with the log. The file is made when the RunLog is; the
// DOCUMENT tag, known only at the end, is written at the start as predicted
// and replaced when the run ends. Nothing reaches the path until Finish. A
// log that cannot be written costs the log, never the run: the failure is
// kept (error()) and Finish throws it.
//
//   RunLog log(path, LogSettings{.profileName = profile});
//   scorer.AddObserver(&log);
//   const RunResult result = scorer.Evaluate(...);
//   scorer.ClearObservers();
//   if (result.HasScore()) log.Finish();  // throws FileError
class RunLog : public XmlLogObserver {
 public:
  explicit RunLog(std::string path, LogSettings settings = {});
  ~RunLog() override;  // an unfinished file is removed

  const std::string& path() const { return path_; }
  // Why the log cannot be written; empty while it can.
  const std::string& error() const { return error_; }
  // After a run that ended with a score: moves the file into place. Throws
  // FileError: the log's first failure, or a run that did not end with a score.
  void Finish();
  // Removes the file.
  void Abort();

 private:
  std::string path_;
};

}  // namespace kestar
