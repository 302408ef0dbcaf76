// Runs `kestar unimatch` as a user would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestUtil.h"
#include "cli/CliTestUtil.h"

namespace kestar {
namespace {

using test::RunKestar;

std::string Q(const std::string& path) { return test::Quoted(path); }

TEST(UnimatchCommand, WritesOutputSummaryAndRows) {
  test::ScratchDir dir;
  const auto decoded = dir.Write("d", "ev+lAr okul\nev+dA\n");
  const auto reference = dir.Write("r", "ev+yA\nev+dA\n");
  test::CliResult run = RunKestar("unimatch -d " + Q(decoded) + " -r " + Q(reference) + " -o " + Q(dir.File("out")) +
                                      " --threshold 2 --rows " + Q(dir.File("rows")),
                                  true);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(test::ReadAll(dir.File("out")), "ev+yA okul\r\nev+dA\r\n");
  EXPECT_NE(run.out.find("Total words       3"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Replaced          1 %33.3"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Average distance  2.000"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("d=2               1 (%33.3)"), std::string::npos) << run.out;
  const std::string rows = test::ReadAll(dir.File("rows"));
  EXPECT_EQ(rows.substr(0, rows.find("\r\n")),
            "Sentence\tStatus\tDecoded (Original)\tReplaced By (Reference Corresponding)\tDistance\t"
            "Above Threshold Match");
  EXPECT_NE(rows.find("\r\n\r\n1\tReplaced Match\tev+lAr\tev+yA\t2\t\r\n"), std::string::npos) << rows;

  // With a single substitution cost the distance is 1, so threshold 1 replaces.
  run =
      RunKestar("unimatch --single-cost -d " + Q(decoded) + " -r " + Q(reference) + " -o " + Q(dir.File("out")), true);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("d=1               1 (%33.3)"), std::string::npos) << run.out;
}

TEST(UnimatchCommand, Failures) {
  test::ScratchDir dir;
  const auto three = dir.Write("3", "a\nb\nc\n");
  const auto four = dir.Write("4", "a\nb\nc\nd\n");
  test::CliResult run = RunKestar("unimatch -d " + Q(three) + " -r " + Q(four) + " -o " + Q(dir.File("out")), true);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("File size mismatch! line counts differ: " + three + " has 3 lines, " + four + " has 4 lines"),
            std::string::npos)
      << run.out;
  EXPECT_FALSE(std::filesystem::exists(dir.File("out")));

  run = RunKestar("unimatch -d " + Q(dir.File("absent")) + " -r " + Q(four) + " -o " + Q(dir.File("out")), true);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("absent"), std::string::npos) << run.out;

  run = RunKestar("unimatch -d " + Q(four) + " -r " + Q(four) + " -o " + Q(dir.File("missing/out.txt")), true);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("out.txt"), std::string::npos) << run.out;

  run = RunKestar("unimatch -d " + Q(four) + " -r " + Q(four) + " -o " + Q(dir.File("out")) + " --threshold 11");
  EXPECT_EQ(run.exitCode, 2);
}

TEST(UnimatchCommand, ReadsPipesAndStandardInput) {
  test::ScratchDir dir;
  const auto decoded = dir.Write("d", "ev+lAr okul\nev+dA\n");
  const auto reference = dir.Write("r", "ev+yA\nev+dA\n");
  const std::string out = dir.File("out");
  // Through a pipe, as "-d <(cmd)" and "cat d |" give it.
  const std::string command = "cat " + Q(decoded) + " | " + KESTAR_CLI + " unimatch -d - -r " + Q(reference) + " -o " +
                              Q(out) + " --threshold 2 >/dev/null 2>&1";
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 0);
  EXPECT_EQ(test::ReadAll(out), "ev+yA okul\r\nev+dA\r\n");

  std::filesystem::remove(out);
  test::CliResult run = RunKestar("unimatch -d " + Q(decoded) + " -r /dev/stdin -o " + Q(out) + " < " + Q(reference));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(test::ReadAll(out), "ev+lAr okul\r\nev+dA\r\n");

  EXPECT_EQ(RunKestar("unimatch -d - -r - -o " + Q(out) + " < " + Q(reference)).exitCode, 2);
}

TEST(UnimatchCommand, RefusesWhatWouldReportSuccessOnNothing) {
  test::ScratchDir dir;
  const auto decoded = dir.Write("d", "ev+dA\n");
  const auto reference = dir.Write("r", "ev+dA\n");
  const auto empty = dir.Write("empty", "");
  test::CliResult run = RunKestar("unimatch -d " + Q(empty) + " -r " + Q(empty) + " -o " + Q(dir.File("out")), true);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("is empty"), std::string::npos) << run.out;

  // An output that is an input, also through a link, leaves the input as it was.
  std::filesystem::create_symlink(reference, dir.File("link"));
  for (const std::string& output : {decoded, dir.File("link")}) {
    run = RunKestar("unimatch -d " + Q(decoded) + " -r " + Q(reference) + " -o " + Q(output), true);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("is the input file"), std::string::npos) << run.out;
  }
  run = RunKestar(
      "unimatch -d " + Q(decoded) + " -r " + Q(reference) + " -o " + Q(dir.File("out")) + " --rows " + Q(reference),
      true);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(test::ReadAll(decoded), "ev+dA\n");
  EXPECT_EQ(test::ReadAll(reference), "ev+dA\n");

  // The summary cannot be written: not a success.
  run = RunKestar("unimatch -d " + Q(decoded) + " -r " + Q(reference) + " -o " + Q(dir.File("out")) + " >/dev/full");
  EXPECT_EQ(run.exitCode, 1);
}

}  // namespace
}  // namespace kestar
