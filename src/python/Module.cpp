// The kestar Python module: the metrics of the command line over the one
// evaluation pipeline, shaped like the field's metric API
// (BLEU().corpus_score(hypotheses, [references])). Texts are joined into one
// buffer per stream and scored with the GIL released; no scoring here.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "analysis/Version.h"
#include "platform/OutOfMemory.h"
#include "platform/TextFile.h"
#include "platform/UsageError.h"
#include "python/Metrics.h"

namespace py = pybind11;
using namespace kestar;
using namespace kestar::python;

namespace {

// One segment's UTF-8 bytes: a str, or bytes taken as they are.
std::string_view SegmentBytes(py::handle item, const std::string& what, size_t index) {
  if (PyUnicode_Check(item.ptr())) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(item.ptr(), &size);
    if (!data) throw py::error_already_set();  // a lone surrogate: UnicodeEncodeError
    return {data, static_cast<size_t>(size)};
  }
  if (PyBytes_Check(item.ptr())) {
    return {PyBytes_AS_STRING(item.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(item.ptr()))};
  }
  throw py::type_error(what + ", segment " + std::to_string(index + 1) + ": expected str or bytes, not " +
                       std::string(Py_TYPE(item.ptr())->tp_name));
}

void CheckStream(py::handle stream, const std::string& what) {
  if (PyUnicode_Check(stream.ptr()) || PyBytes_Check(stream.ptr())) {
    throw py::type_error(what + ": expected a list (or any iterable) of segments, not a single " +
                         std::string(Py_TYPE(stream.ptr())->tp_name));
  }
}

// A segment is one line of the joined text.
void CheckSegment(std::string_view segment, const std::string& what, size_t index) {
  if (std::memchr(segment.data(), '\n', segment.size()) || std::memchr(segment.data(), '\r', segment.size())) {
    throw py::value_error(what + ", segment " + std::to_string(index + 1) + ": holds a line break");
  }
}

void AppendSegment(std::string& joined, std::string_view segment, const std::string& what, size_t index) {
  CheckSegment(segment, what, index);
  joined.append(segment);
  joined.push_back('\n');
}

// The UTF-8 size of a str; a lone surrogate raises UnicodeEncodeError. The
// text is encoded straight into the joined buffer (EncodeUtf8), which spares
// the UTF-8 copy Python would make and keep in every str object.
// The UTF-8 form a str already keeps (after an earlier encode), if any.
std::optional<std::string_view> KeptUtf8(PyObject* text) {
  if (PyUnicode_IS_ASCII(text) || !PyUnicode_IS_COMPACT(text)) return std::nullopt;
  const auto* compact = reinterpret_cast<const PyCompactUnicodeObject*>(text);
  if (!compact->utf8) return std::nullopt;
  return std::string_view(compact->utf8, static_cast<size_t>(compact->utf8_length));
}

size_t Utf8Size(PyObject* text) {
  const size_t length = static_cast<size_t>(PyUnicode_GET_LENGTH(text));
  if (PyUnicode_IS_ASCII(text)) return length;
  if (const auto kept = KeptUtf8(text)) return kept->size();
  const int kind = PyUnicode_KIND(text);
  const void* data = PyUnicode_DATA(text);
  size_t size = 0;
  if (kind == PyUnicode_1BYTE_KIND) {
    const Py_UCS1* units = static_cast<const Py_UCS1*>(data);
    for (size_t i = 0; i < length; ++i) size += 1 + (units[i] >> 7);
    return size;
  }
  for (size_t i = 0; i < length; ++i) {
    const Py_UCS4 c = PyUnicode_READ(kind, data, i);
    if (c >= 0xD800 && c <= 0xDFFF) {
      PyUnicode_AsUTF8AndSize(text, nullptr);  // raises the interpreter's own error
      throw py::error_already_set();
    }
    size += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  }
  return size;
}

char* EncodeUtf8(PyObject* text, char* out) {
  const size_t length = static_cast<size_t>(PyUnicode_GET_LENGTH(text));
  if (PyUnicode_IS_ASCII(text)) {
    std::memcpy(out, PyUnicode_DATA(text), length);
    return out + length;
  }
  if (const auto kept = KeptUtf8(text)) {
    std::memcpy(out, kept->data(), kept->size());
    return out + kept->size();
  }
  const int kind = PyUnicode_KIND(text);
  const void* data = PyUnicode_DATA(text);
  if (kind == PyUnicode_1BYTE_KIND) {  // Latin-1: one or two bytes each
    const Py_UCS1* units = static_cast<const Py_UCS1*>(data);
    for (size_t i = 0; i < length; ++i) {
      const Py_UCS1 c = units[i];
      if (c < 0x80) {
        *out++ = static_cast<char>(c);
      } else {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return out;
  }
  for (size_t i = 0; i < length; ++i) {
    const Py_UCS4 c = PyUnicode_READ(kind, data, i);
    if (c < 0x80) {
      *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *out++ = static_cast<char>(0xC0 | (c >> 6));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *out++ = static_cast<char>(0xE0 | (c >> 12));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out++ = static_cast<char>(0xF0 | (c >> 18));
      *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Whether a str holds a line feed or a carriage return.
bool HoldsLineBreak(PyObject* text) {
  const size_t length = static_cast<size_t>(PyUnicode_GET_LENGTH(text));
  const int kind = PyUnicode_KIND(text);
  const void* data = PyUnicode_DATA(text);
  if (kind == PyUnicode_1BYTE_KIND) {
    const char* units = static_cast<const char*>(data);
    return std::memchr(units, '\n', length) || std::memchr(units, '\r', length);
  }
  for (size_t i = 0; i < length; ++i) {
    const Py_UCS4 c = PyUnicode_READ(kind, data, i);
    if (c == '\n' || c == '\r') return true;
  }
  return false;
}

// The segments of an iterable, each followed by a line feed.
std::string Joined(py::handle stream, const std::string& what) {
  CheckStream(stream, what);
  std::vector<py::object> items;  // held, for an iterable that makes its items
  size_t size = 0;
  for (py::handle item : stream) {
    const size_t index = items.size();
    if (PyUnicode_Check(item.ptr())) {
      if (HoldsLineBreak(item.ptr())) CheckSegment("\n", what, index);
      size += Utf8Size(item.ptr()) + 1;
    } else {
      const std::string_view bytes = SegmentBytes(item, what, index);
      CheckSegment(bytes, what, index);
      size += bytes.size() + 1;
    }
    items.push_back(py::reinterpret_borrow<py::object>(item));
  }
  std::string joined(size, '\n');
  char* out = joined.data();
  for (const py::object& item : items) {
    if (PyUnicode_Check(item.ptr())) {
      out = EncodeUtf8(item.ptr(), out);
    } else {
      const std::string_view bytes = SegmentBytes(item, what, 0);
      std::memcpy(out, bytes.data(), bytes.size());
      out += bytes.size();
    }
    ++out;  // the line feed
  }
  return joined;
}

std::vector<std::string> JoinedReferences(py::handle references) {
  CheckStream(references, "references");
  std::vector<std::string> streams;
  for (py::handle stream : references) {
    const std::string what = "reference stream " + std::to_string(streams.size() + 1);
    if (PyUnicode_Check(stream.ptr()) || PyBytes_Check(stream.ptr())) {
      throw py::type_error("references: expected a list of reference streams (lists of str), as in [refs]; " + what +
                           " is a single str");
    }
    streams.push_back(Joined(stream, what));
  }
  if (streams.empty()) throw py::value_error("references: no reference stream given");
  return streams;
}

std::vector<std::string> SentenceReferences(py::handle references) {
  CheckStream(references, "references");
  std::vector<std::string> streams;
  size_t index = 0;
  for (py::handle item : references) {
    std::string one;
    AppendSegment(one, SegmentBytes(item, "references", index), "references", index);
    streams.push_back(std::move(one));
    ++index;
  }
  if (streams.empty()) throw py::value_error("references: no reference given");
  return streams;
}

// A metric object of the module.
struct PyMetric {
  MetricSpec spec;
  int jobs = 0;

  int Jobs(std::optional<int> given) const {
    const int j = given.value_or(jobs);
    if (j < 0) throw py::value_error("jobs: " + std::to_string(j) + " is below 0 (0: every core)");
    return j;
  }
  Score Corpus(py::handle hypotheses, py::handle references, bool confidence, int samples, uint64_t seed,
               std::optional<int> jobsGiven) const {
    std::vector<std::string> systems{Joined(hypotheses, "hypotheses")};
    std::vector<std::string> refs = JoinedReferences(references);
    RunOptions options;
    options.jobs = Jobs(jobsGiven);
    if (confidence) options.confidence = samples;
    options.seed = seed;
    py::gil_scoped_release release;
    return RunMetric(spec, std::move(systems), std::move(refs), options).front().front();
  }
  Score Sentence(py::handle hypothesis, py::handle references, std::optional<int> jobsGiven) const {
    if (!PyUnicode_Check(hypothesis.ptr()) && !PyBytes_Check(hypothesis.ptr())) {
      throw py::type_error("hypothesis: expected str or bytes, not " + std::string(Py_TYPE(hypothesis.ptr())->tp_name));
    }
    std::string hyp;
    AppendSegment(hyp, SegmentBytes(hypothesis, "hypothesis", 0), "hypothesis", 0);
    std::vector<std::string> refs = SentenceReferences(references);
    const int jobs = Jobs(jobsGiven);
    py::gil_scoped_release release;
    return SentenceScores(spec, std::move(hyp), std::move(refs), jobs).front();
  }
};

// The module's classes, one C++ type each.
struct PyBleu : PyMetric {};
struct PyChrf : PyMetric {};
struct PyTer : PyMetric {};
struct PyKestar : PyMetric {};

void Warn(const std::vector<std::string>& warnings) {
  for (const std::string& warning : warnings) PyErr_WarnEx(PyExc_UserWarning, warning.c_str(), 1);
}

// A keyword argument's value as the parameter table reads it.
std::string OptionText(py::handle value) {
  if (PyBool_Check(value.ptr())) return value.ptr() == Py_True ? "1" : "0";
  if (PyUnicode_Check(value.ptr())) return value.cast<std::string>();
  if (PyLong_Check(value.ptr()) || PyFloat_Check(value.ptr())) return py::str(value).cast<std::string>();
  if (PyList_Check(value.ptr()) || PyTuple_Check(value.ptr())) {
    std::string text;
    for (py::handle part : value) text += (text.empty() ? "" : ",") + OptionText(part);
    return text;
  }
  if (py::isinstance(value, py::module_::import("os").attr("PathLike"))) {
    return py::str(py::module_::import("os").attr("fspath")(value)).cast<std::string>();
  }
  throw py::type_error("expected a bool, number, str or list, not " + std::string(Py_TYPE(value.ptr())->tp_name));
}

std::string OptionalText(py::handle value) {
  if (value.is_none()) return {};
  if (PyUnicode_Check(value.ptr())) return value.cast<std::string>();
  return py::str(py::module_::import("os").attr("fspath")(value)).cast<std::string>();
}

// lowercase=True, or the ICU locale of the lower case ("tr").
std::pair<bool, std::string> LowerCase(py::handle value) {
  if (PyUnicode_Check(value.ptr())) return {true, value.cast<std::string>()};
  if (value.is_none()) return {false, {}};
  return {py::bool_(py::reinterpret_borrow<py::object>(value)).cast<bool>(), {}};
}

py::object ScoreRepr(const Score& s) { return py::str(s.Text(true)); }

}  // namespace

PYBIND11_MODULE(kestar, m) {
  m.doc() =
      "Kestar: BLEU, chrF, and BLEU with partial credit for related roots and feasible suffix pairs "
      "(the Kestar score) with METEOR, over the same engine as the kestar command.";
  m.attr("__version__") = std::string(kVersion);

  py::register_exception_translator([](std::exception_ptr error) {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const UsageError& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const FileError& e) {
      PyErr_SetString(PyExc_OSError, e.what());
    } catch (const OutOfMemoryError& e) {
      PyErr_SetString(PyExc_MemoryError, e.what());
    } catch (const std::invalid_argument& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    }
  });

  py::class_<Score>(m, "Score", "A corpus or sentence figure, as the field's metric API reports it.")
      .def_readonly("name", &Score::name)
      .def_property_readonly("score", &Score::Value, "0..100")
      .def_readonly("fraction", &Score::fraction, "0..1")
      .def_readonly("counts", &Score::counts, "matches (credit) per n-gram order")
      .def_readonly("totals", &Score::totals, "candidate n-grams per order")
      .def_readonly("precisions", &Score::precisions, "0..100 per order")
      .def_readonly("bp", &Score::bp)
      .def_readonly("sys_len", &Score::sysLen)
      .def_readonly("ref_len", &Score::refLen)
      .def_property_readonly("ratio",
                             [](const Score& s) {
                               return s.refLen > 0 ? static_cast<double>(s.sysLen) / static_cast<double>(s.refLen)
                                                   : 0.0;
                             })
      .def_readonly("meteor", &Score::meteor, "METEOR 0..1 of a Kestar run with METEOR; None otherwise")
      .def_readonly("num_edits", &Score::numEdits, "TER: the fewest edits, summed over the segments")
      .def_readonly("ref_length", &Score::refLength, "TER: the mean reference length, summed over the segments")
      .def_property_readonly(
          "mean", [](const Score& s) { return s.confidence ? std::optional(s.confidence->mean * 100) : std::nullopt; },
          "mean of the bootstrap scores, 0..100, when computed")
      .def_property_readonly(
          "ci",
          [](const Score& s) { return s.confidence ? std::optional(s.confidence->halfWidth * 100) : std::nullopt; },
          "half-width of the 95% interval, 0..100, when computed")
      .def_readonly("p_value", &Score::pValue)
      .def_readonly("signature", &Score::signature)
      .def("format", &Score::Text, py::arg("signature") = true)
      .def("__str__", &ScoreRepr)
      .def("__repr__", [](const Score& s) { return "<kestar.Score " + s.Text(false) + ">"; });

  py::class_<PyMetric>(m, "Metric", "A metric: corpus_score, sentence_score, get_signature.")
      .def(
          "corpus_score",
          [](const PyMetric& metric, py::handle hypotheses, py::handle references, bool confidence, int n,
             uint64_t seed,
             std::optional<int> jobs) { return metric.Corpus(hypotheses, references, confidence, n, seed, jobs); },
          py::arg("hypotheses"), py::arg("references"), py::arg("confidence") = false, py::arg("n_bootstrap") = 1000,
          py::arg("seed") = kDefaultSeed, py::arg("jobs") = py::none(),
          "The corpus score of `hypotheses` (an iterable of str) against `references`, a list of reference "
          "streams; confidence=True adds the bootstrap mean and 95% interval.")
      .def(
          "sentence_score",
          [](const PyMetric& metric, py::handle hypothesis, py::handle references, std::optional<int> jobs) {
            return metric.Sentence(hypothesis, references, jobs);
          },
          py::arg("hypothesis"), py::arg("references"), py::arg("jobs") = py::none(),
          "The score of one segment against its references (a list of str).")
      .def(
          "get_signature",
          [](const PyMetric& metric, int references) { return SpecSignature(metric.spec, references); },
          py::arg("references") = 1, "The signature of corpus figures against that many reference streams.");

  py::class_<PyBleu, PyMetric>(m, "BLEU").def(
      py::init([](const std::string& tokenize, py::object lowercase, const std::string& smooth, int order, int jobs) {
        const auto [lower, locale] = LowerCase(lowercase);
        return PyBleu{{BleuSpec(tokenize, lower, smooth, order, locale), jobs}};
      }),
      py::arg("tokenize") = "13a", py::arg("lowercase") = false, py::arg("smooth_method") = "exp",
      py::arg("max_ngram_order") = 4, py::arg("jobs") = 0,
      "BLEU with the field's conventions: punctuation counted, the shorter of two equally close "
      "reference lengths, exp smoothing of the corpus score.");

  py::class_<PyChrf, PyMetric>(m, "CHRF").def(
      py::init([](int wordOrder, py::object lowercase, int jobs) {
        const auto [lower, locale] = LowerCase(lowercase);
        return PyChrf{{ChrfSpec(wordOrder, lower, locale), jobs}};
      }),
      py::arg("word_order") = 0, py::arg("lowercase") = false, py::arg("jobs") = 0,
      "chrF (word_order=0) or chrF++ (word_order=2), beta 2, character order 6.");

  py::class_<PyTer, PyMetric>(m, "TER").def(
      py::init([](bool normalized, bool noPunct, bool asianSupport, bool caseSensitive, int jobs) {
        return PyTer{{TerSpec(TerOptions{normalized, noPunct, asianSupport, caseSensitive}), jobs}};
      }),
      py::arg("normalized") = false, py::arg("no_punct") = false, py::arg("asian_support") = false,
      py::arg("case_sensitive") = false, py::arg("jobs") = 0,
      "TER as the field computes it (shifts with its beam and limits), lower is better.");

  py::class_<PyKestar, PyMetric>(m, "Kestar")
      .def(py::init([](py::object profile, py::object home, py::object wordnet, const std::string& inputFormat,
                       const std::string& tokenize, py::object lowercase, int jobs, py::kwargs params) {
             KestarOptions options;
             options.profile = OptionalText(profile);
             options.home = OptionalText(home);
             options.wordnet = OptionalText(wordnet);
             options.inputFormat = inputFormat;
             options.tokenize = tokenize;
             std::tie(options.lowercase, options.locale) = LowerCase(lowercase);
             for (const auto& [key, value] : params) options.values[key.cast<std::string>()] = OptionText(value);
             PyKestar metric{{KestarSpec(options), jobs}};
             Warn(metric.spec.warnings);
             return metric;
           }),
           py::arg("profile") = py::none(), py::arg("home") = py::none(), py::arg("wordnet") = py::none(),
           py::arg("input_format") = "kestar", py::arg("tokenize") = "none", py::arg("lowercase") = false,
           py::arg("jobs") = 0,
           "The Kestar scorer: the defaults or a saved profile, then any scorer option of `kestar evaluate` by "
           "name (scheme='fine', pairs='pairs.data', synonyms=True, repair=True, meteor=True, max_n=4, "
           "hypernym_penalties=(1, 0.5, 0.25), roots='stem:turkish', ...); input_format='sak' or 'oflazer' reads "
           "analyser output, lowercase='tr' lowers with a locale's rules. corpus_score returns the Kestar score (BLEU "
           "under the "
           "surface scheme) with .meteor.");

  m.def(
      "paired_test",
      [](py::handle baseline, py::handle systems, py::handle references, py::handle metrics, const std::string& method,
         int n, uint64_t seed, int jobs) {
        if (method != "bs" && method != "ar") throw py::value_error("method: \"" + method + "\" is not bs or ar");
        if (n < 1 || n > kMaxResamples) {
          throw py::value_error("n: " + std::to_string(n) + " is not in 1.." + std::to_string(kMaxResamples));
        }
        if (jobs < 0) throw py::value_error("jobs: " + std::to_string(jobs) + " is below 0 (0: every core)");
        std::vector<std::string> texts{Joined(baseline, "baseline")};
        CheckStream(systems, "systems");
        for (py::handle system : systems) {
          texts.push_back(Joined(system, "system " + std::to_string(texts.size())));
        }
        if (texts.size() < 2) throw py::value_error("systems: no system to compare with the baseline");
        const std::vector<std::string> refs = JoinedReferences(references);
        std::vector<const PyMetric*> list;
        if (py::isinstance<PyMetric>(metrics)) {
          list.push_back(&metrics.cast<const PyMetric&>());
        } else {
          for (py::handle metric : metrics) list.push_back(&metric.cast<const PyMetric&>());
        }
        RunOptions options;
        options.jobs = jobs;
        options.seed = seed;
        (method == "bs" ? options.pairedBootstrap : options.pairedRandomization) = n;
        std::vector<std::vector<std::vector<Score>>> runs;
        {
          py::gil_scoped_release release;
          for (const PyMetric* metric : list) runs.push_back(RunMetric(metric->spec, texts, refs, options));
        }
        py::list results;
        for (size_t k = 0; k < texts.size(); ++k) {
          py::dict scores;
          for (const auto& run : runs) {
            for (const Score& score : run[k]) scores[py::str(score.name)] = score;
          }
          results.append(scores);
        }
        return results;
      },
      py::arg("baseline"), py::arg("systems"), py::arg("references"), py::arg("metrics"), py::arg("method") = "bs",
      py::arg("n") = 1000, py::arg("seed") = kDefaultSeed, py::arg("jobs") = 0,
      "Paired bootstrap (method='bs') or approximate randomisation ('ar') of each system against the baseline. "
      "Returns one dict per system, the baseline first, of the metrics' scores by name, each with p_value "
      "(None for the baseline) and, for 'bs', mean and ci.");
}
