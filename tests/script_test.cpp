// The script reader: set-up lines, what makes a line bad, and how it reads
// what it is given.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "sim/script.h"

namespace rovanta {
namespace {

std::optional<Script> Parse(const std::string& text, ScriptError& error) {
  std::istringstream in(text);
  return ParseScript(in, error);
}

TEST(ScriptSetup, ClientShapeAndStateFolderAreRead) {
  ScriptError error;
  const auto script = Parse(
      "pane-limit 4096\n"
      "im-build 250\n"
      "state-dir \"/tmp/r\\\\ c\\\"d\"\n"
      "1 end\n",
      error);
  ASSERT_TRUE(script) << error.line << ": " << error.what;
  EXPECT_EQ(script->setup.pane_limit, std::optional<std::size_t>(4096));
  EXPECT_EQ(script->setup.im_build, 250);
  EXPECT_EQ(script->setup.state_dir, std::optional<std::string>("/tmp/r\\ c\"d"));
}

TEST(ScriptSetup, WithoutTheLinesNothingIsCappedDelayedOrStored) {
  ScriptError error;
  const auto script = Parse("1 end\n", error);
  ASSERT_TRUE(script);
  EXPECT_FALSE(script->setup.pane_limit);
  EXPECT_EQ(script->setup.im_build, 0);
  EXPECT_FALSE(script->setup.state_dir);
}

TEST(ScriptSetup, BadFormsMakeTheLineBad) {
  const char* const lines[] = {
      "pane-limit 0",        "pane-limit",           "pane-limit -5",   "pane-limit +5",
      "pane-limit 1.5",      "pane-limit \"10\"",    "pane-limit 10 20", "pane-limit x",
      "pane-limit 99999999999999999999999",          "im-build",        "im-build -1",
      "im-build 0.5",        "im-build \"5\"",       "im-build 1s",     "im-build 5 5",
      "state-dir",           "state-dir /tmp/x",     "state-dir \"\"",  "state-dir \"a\" \"b\"",
      "state-dir \"a\\x00b\"", "state-dir \"open",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    ScriptError error;
    EXPECT_FALSE(Parse(std::string("# set-up\n") + line + "\n1 end\n", error));
    EXPECT_EQ(error.line, 2u);
    EXPECT_FALSE(error.what.empty());
  }
}

TEST(ScriptSetup, TheNewLinesAreSetUpLinesOnly) {
  for (const char* line : {"pane-limit 10", "im-build 10", "state-dir \"x\""}) {
    SCOPED_TRACE(line);
    ScriptError error;
    EXPECT_FALSE(Parse(std::string("1 menu red\n") + line + "\n", error));
    EXPECT_EQ(error.line, 2u);
  }
}

}  // namespace
}  // namespace rovanta
