#pragma once

#include "tests/support/SpawnedProcess.h"

#include <string>

// A virtual X server of the test's own, fresh and bare: no window manager, and none of the atoms
// a window manager would have made. Its display number is the first free one, which the server
// reports itself.
class OwnXServer
{
public:
    // Starts the server, with or without the GLX extension; false when it could not be started
    // (no Xvfb, or it did not report its display).
    bool start (bool withGlx);

    // The DISPLAY value that reaches it, such as ":7".
    const std::string& display() const { return name; }

    // The server goes away at once, as a host's display does when its session ends.
    void kill();

private:
    vesk::test::SpawnedProcess server;
    std::string name;
};
