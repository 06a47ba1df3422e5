#include "BareServerHost.h"
#include "OwnXServer.h"

#include "tests/support/SpawnedProcess.h"
#include "tests/support/WantSkips.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <tuple>

using vesk::test::SpawnedProcess;

namespace
{
// Hosts that validators and CI machines run: the plug-in is opened on an X server of its own
// that has none of the window manager's atoms, so that JUCE's look-ups of those atoms end in
// BadAtom errors; a host counts the errors and goes on.
class HostOnABareXServer : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::string (QUELIX_XVFB).empty())
            QUELIX_SKIP_WITHOUT_DISPLAY() << "no Xvfb to start an X server of the test's own";
    }

    // The child's environment: the server's display, and a home of its own for the plug-in's
    // files.
    std::vector<std::string> childEnvironment (const std::string& display) const
    {
        return { "DISPLAY=" + display, "HOME=" + home.getFile().getFullPathName().toStdString() };
    }

    juce::TemporaryFile home;
};

class EditorOnABareXServer : public HostOnABareXServer, public testing::WithParamInterface<std::tuple<std::string, bool>>
{
};

// The editor opened and closed a hundred times in one host process, with blocks rendered beside:
// every opening makes JUCE look up atoms the server lacks (BadAtom), and in two of three the
// host's window, or the windows inside it, are taken away by another client while the editor is
// in them, so that the plug-in's own requests and round trips meet windows that are gone
// (BadWindow). The host then ends by itself, cleanly. On a display with GLX and without it.
TEST_P (EditorOnABareXServer, OpensAndClosesItAHundredTimesAmidXErrorsAndTheHostEndsCleanly)
{
    const auto& [format, withGlx] = GetParam();
    if (withGlx && std::getenv ("QUELIX_EXPECT_NO_OPENGL") != nullptr)
        QUELIX_SKIP_WITHOUT_OPENGL() << "the OpenGL driver keeps memory of its own to the end, which this build's leak check "
                                         "would count; the Release run covers the display with GLX";

    OwnXServer server;
    ASSERT_TRUE (server.start (withGlx)) << "the X server did not start";

    constexpr int cycles = 100;
    SpawnedProcess host;
    ASSERT_TRUE (host.start (bare_server_host::command (format, "cycles", { std::to_string (cycles) }), childEnvironment (server.display())));
    ASSERT_TRUE (host.endWithin (360000)) << "the host hung; its stacks are above. It wrote:\n" << host.output();

    EXPECT_EQ (host.describeEnd(), "exit code 0") << host.output();
    EXPECT_NE (host.output().find ("cycles done: " + std::to_string (cycles)), std::string::npos) << host.output();
    // The errors were provoked: the output names how many of each kind came.
    EXPECT_EQ (host.output().find ("BadAtom 0,"), std::string::npos) << host.output();
    EXPECT_EQ (host.output().find ("BadWindow 0,"), std::string::npos) << host.output();
}

INSTANTIATE_TEST_SUITE_P (Formats, EditorOnABareXServer,
                          testing::Combine (testing::Values ("VST3", "VST2"), testing::Bool()),
                          [] (const auto& info) {
                              return std::get<0> (info.param) + (std::get<1> (info.param) ? "_WithGLX" : "_WithoutGLX");
                          });

class ServerGoingAway : public HostOnABareXServer, public testing::WithParamInterface<std::tuple<std::string, std::string>>
{
};

// The X server goes away under a running host (a session that ends): with the editor being
// opened and closed, or with no editor at all while blocks are rendered beside the host's own
// window (the plug-in's message thread still serves its connection, and the host's thread its
// own, so that two threads find a connection broken at once). The host ends the way Xlib ends a
// client whose server has gone, with exit code 1, and neither aborts nor hangs.
TEST_P (ServerGoingAway, EndsTheHostAsXlibDoes)
{
    const auto& [format, what] = GetParam();
    const bool withGlx = std::getenv ("QUELIX_EXPECT_NO_OPENGL") == nullptr;

    OwnXServer server;
    ASSERT_TRUE (server.start (withGlx)) << "the X server did not start";

    SpawnedProcess host;
    ASSERT_TRUE (host.start (bare_server_host::command (format, what), childEnvironment (server.display())));
    ASSERT_TRUE (host.waitForOutput ("ready", 120000)) << "the host did not get under way: " << host.describeEnd() << "\n"
                                                      << host.output();

    server.kill();
    ASSERT_TRUE (host.endWithin (60000)) << "the host hung once its server had gone; its stacks are above";
    EXPECT_EQ (host.describeEnd(), "exit code 1");
}

INSTANTIATE_TEST_SUITE_P (Formats, ServerGoingAway,
                          testing::Combine (testing::Values ("VST3", "VST2"), testing::Values ("editor", "render")),
                          [] (const auto& info) { return std::get<0> (info.param) + "_" + std::get<1> (info.param); });

class ServerGoingAwayUnderAHandler : public HostOnABareXServer, public testing::WithParamInterface<std::string>
{
};

// The X server goes away under a host whose own handler for a broken connection saves its work
// first, taking its time: the host's thread and the plug-in's each find their connection broken,
// one of them runs the handler, and the other leaves the end to it. The work is saved and the
// process ends with the handler's own code.
TEST_P (ServerGoingAwayUnderAHandler, LeavesTheEndToTheHostsHandler)
{
    const bool withGlx = std::getenv ("QUELIX_EXPECT_NO_OPENGL") == nullptr;

    OwnXServer server;
    ASSERT_TRUE (server.start (withGlx)) << "the X server did not start";

    SpawnedProcess host;
    ASSERT_TRUE (host.start (bare_server_host::command (GetParam(), "save-and-end"), childEnvironment (server.display())));
    ASSERT_TRUE (host.waitForOutput ("ready", 120000)) << "the host did not get under way: " << host.describeEnd() << "\n"
                                                      << host.output();

    server.kill();
    ASSERT_TRUE (host.endWithin (60000)) << "the host hung once its server had gone; its stacks are above";
    EXPECT_NE (host.output().find ("saved"), std::string::npos) << host.output();
    EXPECT_EQ (host.describeEnd(), "exit code " + std::to_string (bare_server_host::savedExitCode)) << host.output();
}

INSTANTIATE_TEST_SUITE_P (Formats, ServerGoingAwayUnderAHandler, testing::Values ("VST3", "VST2"),
                          [] (const auto& info) { return info.param; });

class ServerGoingAwayAsTheEditorOpens : public HostOnABareXServer, public testing::WithParamInterface<std::tuple<std::string, bool>>
{
protected:
    // How many replies the editor's OpenGL driver waits for as the first editor opens; 0 when the
    // host could not tell.
    int countDriverReplies (const std::string& format)
    {
        OwnXServer server;
        SpawnedProcess host;
        if (! server.start (true) || ! host.start (bare_server_host::command (format, "first-editor", { "-1" }), childEnvironment (server.display()))
            || ! host.endWithin (120000) || host.describeEnd() != "exit code 0")
        {
            ADD_FAILURE() << "the host did not open the editor: " << host.describeEnd() << "\n" << host.output();
            return 0;
        }

        const std::string said = "driver replies: ";
        const auto at = host.output().find (said);
        return at == std::string::npos ? 0 : std::atoi (host.output().c_str() + at + said.size());
    }
};

// The X server goes away as the first editor opens, while the OpenGL driver sets up the editor's
// context and waits for one of the server's replies (each of them in turn, in a host of its own):
// the reply never comes. The host ends as Xlib ends a client whose server has gone, with exit code
// 1 and Xlib's message; a host that set a handler of its own for a broken connection ends as its
// handler decides, having saved its work.
TEST_P (ServerGoingAwayAsTheEditorOpens, EndsAsXlibDoesWhereverTheDriverWaits)
{
    if (std::getenv ("QUELIX_EXPECT_NO_OPENGL") != nullptr)
        QUELIX_SKIP_WITHOUT_OPENGL() << "this build's display has no GLX, so no OpenGL driver to wait in";

    const auto& [format, ownHandler] = GetParam();
    const int replies = countDriverReplies (format);
    ASSERT_GT (replies, 0) << "the editor opened without the driver waiting for a reply";

    const auto expectedEnd = "exit code " + std::to_string (ownHandler ? bare_server_host::savedExitCode : 1);

    for (int reply = 0; reply < replies; ++reply)
    {
        SCOPED_TRACE ("the server gone at the driver's reply " + std::to_string (reply) + " of " + std::to_string (replies));
        OwnXServer server;
        ASSERT_TRUE (server.start (true)) << "the X server did not start";

        std::vector<std::string> more { std::to_string (reply) };
        if (ownHandler)
            more.push_back (bare_server_host::ownHandlerOption);

        SpawnedProcess host;
        ASSERT_TRUE (host.start (bare_server_host::command (format, "first-editor", more), childEnvironment (server.display()),
                                 SpawnedProcess::Errors::read));
        ASSERT_TRUE (host.waitForOutput ("held at driver reply", 120000)) << host.describeEnd() << "\n" << host.output();

        server.kill();
        ASSERT_TRUE (host.endWithin (60000)) << "the host hung once its server had gone; its stacks are above";

        EXPECT_EQ (host.describeEnd(), expectedEnd) << host.output();
        if (ownHandler)
            EXPECT_NE (host.output().find ("saved"), std::string::npos) << host.output();
        else
            EXPECT_NE (host.output().find ("broken (explicit kill or server shutdown)"), std::string::npos) << host.output();
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, ServerGoingAwayAsTheEditorOpens,
                          testing::Combine (testing::Values ("VST3", "VST2"), testing::Bool()),
                          [] (const auto& info) {
                              return std::get<0> (info.param) + (std::get<1> (info.param) ? "_UnderTheHostsHandler" : "_UnderXlibsHandler");
                          });
} // namespace
