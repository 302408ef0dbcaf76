// kestar_bench_report: writes the HTML report of real runs and times opening
// it in headless Chromium (data parsed and first view drawn, as the page
// measures it, and one sentence's detail).
//   kestar_bench_report                      the 3,002-sentence WMT17 en-fi set, two systems
//   kestar_bench_report --write OUT.html     the bundled example's report, written to OUT.html
#include <filesystem>
#include <iostream>
#include <regex>
#include <string>

#include "Chromium.h"
#include "ReportFromRun.h"
#include "report/ReportWriter.h"

namespace {

double Attribute(const std::string& dom, const std::string& name) {
  const std::regex pattern(name + "=\"([0-9.]+)\"");
  std::smatch match;
  return std::regex_search(dom, match, pattern) ? std::stod(match[1]) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestar;
  const std::string source = KESTAR_SOURCE_DIR;
  try {
    if (argc == 3 && std::string(argv[1]) == "--write") {
      ReportRunOptions options;
      options.candidates = {source + "/examples/candidate.txt", source + "/examples/reference1.txt"};
      options.references = {source + "/examples/reference0.txt"};
      options.home = source + "/examples/home";
      options.profile = "example";
      options.matchType = kFineGrainedMatch;
      options.logClosest = true;
      ReportData data = ReportFromRun(options);
      data.systems[1].name = "reference1.txt (as a system)";
      WriteReport(data, argv[2]);
      std::cout << argv[2] << "\n";
      return 0;
    }
    const std::string dir = source + "/../shared/data/wmt17-enfi";
    if (!std::filesystem::exists(dir)) {
      std::cerr << "kestar_bench_report: " << dir << " is absent\n";
      return 1;
    }
    ReportRunOptions options;
    options.candidates = {dir + "/hyp.HY-pbsmt-constrained.fi", dir + "/hyp.hnmt-run105-106-ens.fi"};
    options.references = {dir + "/newstest2017-enfi.ref.A.fi", dir + "/newstest2017-enfi.ref.B.fi"};
    options.matchType = kFineGrainedMatch;
    options.logClosest = true;
    const auto start = std::chrono::steady_clock::now();
    const ReportData data = ReportFromRun(options);
    const auto scored = std::chrono::steady_clock::now();
    const std::string path = (std::filesystem::temp_directory_path() / "kestar-bench-report.html").string();
    WriteReport(data, path);
    const auto written = std::chrono::steady_clock::now();
    size_t events = 0;
    for (const auto& system : data.systems) {
      for (const auto& sentence : system.credits.sentences) events += sentence.credits.size();
    }
    std::cout << "sentences " << data.references.size() << ", systems " << data.systems.size() << ", credit events "
              << events << "\n";
    std::cout << "runs " << std::chrono::duration<double>(scored - start).count() << " s, report written in "
              << std::chrono::duration<double>(written - scored).count() << " s\n";
    std::cout << "file " << std::filesystem::file_size(path) << " bytes ("
              << std::filesystem::file_size(path) / 1048576.0 << " MiB) " << path << "\n";
    const std::string browser = chromium::Find();
    if (browser.empty()) {
      std::cout << "chromium not on PATH: no timing\n";
      return 0;
    }
    for (int round = 0; round < 3; ++round) {
      const chromium::Result first = chromium::Run(browser, "--dump-dom", chromium::FileUrl(path));
      const chromium::Result detail = chromium::Run(browser, "--dump-dom", chromium::FileUrl(path, "#s=1500&o=2"));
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
