#include "platform/ProgramDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "TestUtil.h"
#include "platform/TextFile.h"

namespace kestar {
namespace {

// Sets or clears an environment variable for one test and restores it.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvironmentVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ProgramDir, OptionThenVariablesInOrder) {
  EnvironmentVariable kestar("KESTAR_HOME", "/k");
  EnvironmentVariable xdg("XDG_DATA_HOME", "/xdg");
  EnvironmentVariable home("HOME", "/home/u");
  EXPECT_EQ(FindKestarHome("/opt"), "/opt");
  EXPECT_EQ(FindKestarHome(), "/k");
  {
    EnvironmentVariable empty("KESTAR_HOME", "");
    EXPECT_EQ(FindKestarHome(), "/xdg/kestar");
    EnvironmentVariable noXdg("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(FindKestarHome(), "/home/u/.local/share/kestar");
    EnvironmentVariable noHome("HOME", nullptr);
    EXPECT_THROW(FindKestarHome(), FileError);
  }
}

TEST(ProgramDir, CreatedOnlyWhenAskedAndNamesStayInside) {
  test::ScratchDir dir;
  const std::string home = dir.File("a/b/kestar");
  EXPECT_EQ(FindKestarHome(home), home);
  EXPECT_FALSE(std::filesystem::exists(home));
  CreateKestarHome(home);
  EXPECT_TRUE(std::filesystem::is_directory(home));
  CreateKestarHome(home);  // already there
  dir.Write("file", "x");
  EXPECT_THROW(CreateKestarHome(dir.File("file")), FileError);

  EXPECT_EQ(FileInDirectory("/h", "p.data"), "/h/p.data");
  EXPECT_EQ(FileInDirectory("/h/", "/p.data"), "/h/p.data");
}

}  // namespace
}  // namespace kestar
