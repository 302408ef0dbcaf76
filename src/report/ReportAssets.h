// The page template, style sheet and script of the report, embedded from
// report.html, report.css, report.js, analysis.css and analysis.js when the library is built.
#pragma once

#include <string_view>

namespace kestar::report_assets {

extern const std::string_view kHtml;
extern const std::string_view kCss;
extern const std::string_view kJs;
extern const std::string_view kAnalysisCss;  // the analysis section
extern const std::string_view kAnalysisJs;

}  // namespace kestar::report_assets
