// SystemNames: the short names that tell a run's systems apart in tables,
// legends and headers, made from their paths.
//
// Each system is named by the fewest trailing path components that differ
// between all of them (the file name, unless two file names are equal), with
// the part that every name shares at its start and at its end taken away at a
// separator ('.', '_', '-', '/'), so that names stay whole words:
// `newstest2021.en-cs.hyp.Facebook-AI.cs` beside
// `newstest2021.en-cs.hyp.CUNI-Transformer.cs` is `Facebook-AI`, and
// `runs/a/hyp.txt` beside `runs/b/hyp.txt` is `a`. One system keeps its file
// name. Standard input ("-") is "stdin" (a "-" in a table reads as a missing
// value) and takes no part in finding the shared parts. Paths that no suffix tells apart keep the paths as given.
#pragma once

#include <string>
#include <vector>

namespace kestar {

// One name per path, in order; the names are unique when the paths are.
std::vector<std::string> SystemNames(const std::vector<std::string>& paths);

// The name standard input ("-") goes by.
inline constexpr const char* kStandardInputName = "stdin";

}  // namespace kestar
