// A tool, a data folder or a display that a test needs and this machine
// lacks: the test skips here, and fails where CI is set, since a CI machine
// that lacks it would pass without testing anything.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#define WEAVE_SKIP_OR_FAIL_IN_CI(what)                      \
  do {                                                      \
    if (std::getenv("CI")) FAIL() << what << " (CI is set)"; \
    GTEST_SKIP() << what;                                   \
  } while (0)

// A drawing that needs OpenGL: it runs again under Xvfb with Mesa, which
// sets WEAVE_REQUIRE_OPENGL, and there a missing context is a failure.
#define WEAVE_SKIP_WITHOUT_OPENGL()                                                                        \
  do {                                                                                                     \
    if (std::getenv("WEAVE_REQUIRE_OPENGL")) FAIL() << "no OpenGL context under this display";            \
    WEAVE_SKIP_OR_FAIL_IN_CI("no OpenGL context on this platform (its run under Xvfb draws)");            \
  } while (0)
