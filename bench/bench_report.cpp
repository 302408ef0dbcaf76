// kestar_bench_report: writes the HTML report of real runs and times opening
// it in headless Chromium (data parsed and first view drawn, as the page
// measures it, and one sentence's detail).
//   kestar_bench_report                      96,064 sentences (32 copies of the WMT17 en-fi set), two
//                                            systems, two references, the command's defaults
//   kestar_bench_report --copies N           N copies of the set
//   kestar_bench_report --fine               the set once, fine scheme, closest reference n-grams
//   kestar_bench_report --write OUT.html     the bundled example's report, written to OUT.html
//   kestar_bench_report --write OUT.html --systems N   the same with N systems made from the example
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Chromium.h"
#include "ReportFromRun.h"
#include "report/ReportWriter.h"

namespace {

double Attribute(const std::string& dom, const std::string& name) {
  const std::regex pattern(name + "=\"([0-9.]+)\"");
  std::smatch match;
  return std::regex_search(dom, match, pattern) ? std::stod(match[1]) : -1;
}

// Ten systems as a shared task has them: the example's candidate and its
// second reference, each line changed a little per system (a word dropped,
// two swapped), written into `dir` under the task's file names.
std::vector<std::string> ManySystems(const std::string& source, const std::string& dir, int count,
                                     std::vector<std::string>& names) {
  static const char* const kNames[] = {
      "Facebook-AI",     "CUNI-DocTransformer", "Online-W", "Online-B", "UEdin",    "eTranslation",
      "Lingua-Custodia", "HuaweiTSC",           "MiSS",     "Manifold", "Online-A", "Online-G"};
  std::vector<std::string> files;
  const std::vector<std::string> bases = {source + "/examples/candidate.txt", source + "/examples/reference1.txt"};
  for (int k = 0; k < count; ++k) {
    std::ifstream in(bases[static_cast<size_t>(k % 2)]);
    const std::string file = dir + "/newstest2021.en-tr.hyp." + kNames[k % 12] + ".tr";
    std::ofstream out(file);
    std::string line;
    for (int i = 0; std::getline(in, line); ++i) {
      std::vector<std::string> words;
      std::istringstream split(line);
      for (std::string word; split >> word;) words.push_back(word);
      const size_t n = words.size();
      if (k >= 2 && n > 2) {
        const size_t at = static_cast<size_t>(k + i) % (n - 1);
        if ((k + i) % 3 == 0) {
          words.erase(words.begin() + static_cast<std::ptrdiff_t>(at));
        } else if ((k + i) % 3 == 1) {
          std::swap(words[at], words[at + 1]);
        }
      }
      for (size_t w = 0; w < words.size(); ++w) out << (w ? " " : "") << words[w];
      out << "\n";
    }
    files.push_back(file);
    names.emplace_back(kNames[k % 12]);
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestar;
  const std::string source = KESTAR_SOURCE_DIR;
  try {
    if ((argc == 3 || argc == 5) && std::string(argv[1]) == "--write") {
      const int systems = argc == 5 && std::string(argv[3]) == "--systems" ? std::stoi(argv[4]) : 0;
      ReportRunOptions options;
      options.candidates = {source + "/examples/candidate.txt", source + "/examples/reference1.txt"};
      options.references = {source + "/examples/reference0.txt"};
      options.home = source + "/examples/home";
      options.profile = "example";
      options.matchType = kFineGrainedMatch;
      options.logClosest = true;
      std::vector<std::string> names;
      const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kestar-bench-report-systems";
      if (systems > 0) {
        std::filesystem::create_directories(dir);
        options.candidates = ManySystems(source, dir.string(), systems, names);
      }
      ReportData data = ReportFromRun(options);
      if (systems > 0) {
        for (size_t k = 0; k < names.size() && k < data.systems.size(); ++k) data.systems[k].name = names[k];
      } else {
        data.systems[1].name = "reference1.txt (as a system)";
      }
      WriteReport(data, argv[2]);
      std::cout << argv[2] << "\n";
      return 0;
    }
    const std::string dir = source + "/../shared/data/wmt17-enfi";
    if (!std::filesystem::exists(dir)) {
      std::cerr << "kestar_bench_report: " << dir << " is absent\n";
      return 1;
    }
    // Default: the command's defaults (surface scheme, METEOR) on `copies`
    // copies of the set, 96,064 lines for 32; --fine: the fine scheme with
    // closest reference n-grams on the set itself.
    const bool fine = argc == 2 && std::string(argv[1]) == "--fine";
    const int copies = argc == 3 && std::string(argv[1]) == "--copies" ? std::stoi(argv[2]) : fine ? 1 : 32;
    const std::vector<std::string> names = {"hyp.HY-pbsmt-constrained.fi", "hyp.hnmt-run105-106-ens.fi",
                                            "newstest2017-enfi.ref.A.fi", "newstest2017-enfi.ref.B.fi"};
    const std::filesystem::path copiesDir = std::filesystem::temp_directory_path() / "kestar-bench-report-set";
    std::vector<std::string> files;
    for (const std::string& name : names) {
      if (copies == 1) {
        files.push_back(dir + "/" + name);
        continue;
      }
      std::filesystem::create_directories(copiesDir);
      const std::string bytes = chromium::ReadAll(dir + "/" + name);
      std::ofstream out(copiesDir / name, std::ios::binary);
      for (int k = 0; k < copies; ++k) out << bytes;
      files.push_back((copiesDir / name).string());
    }
    ReportRunOptions options;
    options.candidates = {files[0], files[1]};
    options.references = {files[2], files[3]};
    if (fine) {
      options.matchType = kFineGrainedMatch;
      options.logClosest = true;
    }
    const auto start = std::chrono::steady_clock::now();
    const ReportData data = ReportFromRun(options);
    const auto scored = std::chrono::steady_clock::now();
    const std::string path = (std::filesystem::temp_directory_path() / "kestar-bench-report.html").string();
    WriteReport(data, path);
    const auto written = std::chrono::steady_clock::now();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    size_t events = 0;
    for (const auto& system : data.systems) {
      for (const auto& sentence : system.credits.sentences) events += sentence.credits.size();
    }
    std::cout << "sentences " << data.references.size() << ", systems " << data.systems.size()
              << ", credit events kept " << events << "\n";
    std::cout << "run " << std::chrono::duration<double>(scored - start).count() << " s, report written in "
              << std::chrono::duration<double>(written - scored).count() << " s, together "
              << std::chrono::duration<double>(written - start).count() << " s; peak RSS "
              << static_cast<double>(usage.ru_maxrss) / 1024.0 << " MiB\n";
    std::cout << "file " << std::filesystem::file_size(path) << " bytes ("
              << static_cast<double>(std::filesystem::file_size(path)) / 1048576.0 << " MiB) " << path << "\n";
    const std::string browser = chromium::Find();
    if (browser.empty()) {
      std::cout << "chromium not on PATH: no timing\n";
      return 0;
    }
    for (int round = 0; round < 3; ++round) {
      const chromium::Result first = chromium::Run(browser, "--dump-dom", chromium::FileUrl(path));
      const chromium::Result detail = chromium::Run(
          browser, "--dump-dom", chromium::FileUrl(path, "#s=" + std::to_string(data.references.size() / 2) + "&o=2"));
      std::cout << "chromium: first view drawn at " << Attribute(first.out, "data-ready-ms")
                << " ms after navigation start; sentence detail " << Attribute(detail.out, "data-detail-ms")
                << " ms; browser process " << first.seconds << " s\n";
    }
  } catch (const std::exception& error) {
    std::cerr << "kestar_bench_report: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
