// Runs `kestar unimatch` as a user would.
#include <gtest/gtest.h>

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
                         " --threshold 2 --rows " + Q(dir.File("rows")), true);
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
  run = RunKestar("unimatch --single-cost -d " + Q(decoded) + " -r " + Q(reference) + " -o " +
                  Q(dir.File("out")), true);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("d=1               1 (%33.3)"), std::string::npos) << run.out;
}

TEST(UnimatchCommand, Failures) {
  test::ScratchDir dir;
  const auto three = dir.Write("3", "a\nb\nc\n");
  const auto four = dir.Write("4", "a\nb\nc\nd\n");
  test::CliResult run = RunKestar("unimatch -d " + Q(three) + " -r " + Q(four) + " -o " + Q(dir.File("out")), true);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("File size mismatch!"), std::string::npos) << run.out;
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

}  // namespace
}  // namespace kestar
