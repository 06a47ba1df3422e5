#pragma once

#include <string>
#include <vector>

// A host of the test program's own, run as a child process on an X server of its own that has
// none of the window manager's atoms (tests/host/OwnXServer.h), the way validators and CI hosts
// run a plug-in: "--bare-host <format> <what>" (VST3 or VST2), where what is
//   cycles <n>       opens and closes the editor n times while X errors are provoked, then ends
//                    (exit code 0); it writes "cycles done: <n>" and the X errors it counted;
//   editor           opens and closes the editor until the server goes away;
//   render           renders blocks, with a window of its own and no editor, until the server
//                    goes away;
//   save-and-end     as render, with a handler of its own for a broken connection, set before
//                    the plug-in is loaded: it writes "saving", takes three seconds, writes
//                    "saved" and ends the process with savedExitCode;
//   first-editor <n> [own-handler]
//                    opens the first editor (and then closes it and ends, with exit code 0) while
//                    it counts the replies the OpenGL driver waits for as it chooses the editor's
//                    visual, and writes "driver replies: <count>"; with n of 0 or more, it writes
//                    "held at driver reply <n>" at the nth and waits until the server has gone
//                    before the reply is read; with own-handler, the handler of save-and-end is
//                    set;
// writing "ready" once it is under way. Like a host, it counts X errors and goes on, and has
// thousands of functions for exit() to run (its libraries' and static objects' clean-up).
namespace bare_server_host
{
constexpr const char* option = "--bare-host";
constexpr int savedExitCode = 7;
constexpr const char* ownHandlerOption = "own-handler";

// The child's main, given the arguments after the option.
int run (int argc, char** argv);

// The arguments that start the child in this program.
inline std::vector<std::string> command (const std::string& format, const std::string& what,
                                         const std::vector<std::string>& more = {})
{
    std::vector<std::string> arguments { "/proc/self/exe", option, format, what };
    arguments.insert (arguments.end(), more.begin(), more.end());
    return arguments;
}
} // namespace bare_server_host
