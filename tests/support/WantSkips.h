#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

// A test that cannot run for want of a display, or of OpenGL on it, ends with one of the macros
// below instead of GTEST_SKIP, its reason streamed after it:
//
//     if (! vesk::test::hasDisplay())
//         QUELIX_SKIP_WITHOUT_DISPLAY() << "the alert needs a display";
//
// Run by hand on a machine without them, it is skipped. Where the run says that the machine has
// them (QUELIX_REQUIRE_DISPLAY set, as the test command sets it: its machines have a display, and
// OpenGL on it unless QUELIX_EXPECT_NO_OPENGL says that the display goes without on purpose), it
// fails instead, so that a machine that lost either never passes such a test unrun. Only a test
// about OpenGL skips for want of it.
namespace vesk::test
{
inline bool wantIsRequired (bool openGL)
{
    return std::getenv ("QUELIX_REQUIRE_DISPLAY") != nullptr && ! (openGL && std::getenv ("QUELIX_EXPECT_NO_OPENGL") != nullptr);
}

inline ::testing::TestPartResult::Type resultForWantOf (bool openGL)
{
    return wantIsRequired (openGL) ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}

inline const char* reasonForWantOf (bool openGL)
{
    if (! wantIsRequired (openGL))
        return openGL ? "no OpenGL: " : "no display: ";
    return openGL ? "skipped for want of OpenGL, which this run requires (QUELIX_REQUIRE_DISPLAY without QUELIX_EXPECT_NO_OPENGL): "
                  : "skipped for want of a display, which this run requires (QUELIX_REQUIRE_DISPLAY): ";
}
} // namespace vesk::test

#define QUELIX_SKIP_FOR_WANT_OF_(openGL) \
    return GTEST_MESSAGE_AT_ (__FILE__, __LINE__, "", ::vesk::test::resultForWantOf (openGL)) << ::vesk::test::reasonForWantOf (openGL)

#define QUELIX_SKIP_WITHOUT_DISPLAY() QUELIX_SKIP_FOR_WANT_OF_ (false)
#define QUELIX_SKIP_WITHOUT_OPENGL() QUELIX_SKIP_FOR_WANT_OF_ (true)
