#include "OwnXServer.h"

#include <csignal>

bool OwnXServer::start (bool withGlx)
{
    // The server writes its display number to the descriptor -displayfd names, once it accepts
    // connections: its standard output here.
    std::vector<std::string> arguments { QUELIX_XVFB, "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp" };
    if (! withGlx)
    {
        arguments.push_back ("-extension");
        arguments.push_back ("GLX");
    }

    if (! server.start (arguments, {}, vesk::test::SpawnedProcess::Errors::discarded) || ! server.waitForOutput ("\n", 60000))
        return false;

    const auto& written = server.output();
    name = ":" + written.substr (0, written.find ('\n'));
    return name.size() > 1;
}

void OwnXServer::kill()
{
    server.sendSignal (SIGKILL);
    server.waitForEnd (10000);
}
