#pragma once

#include <string>
#include <vector>

// A host of the test program's own, run as a child process on the test's display, that quits
// while something of the plug-in's is open over the editor of one of its two instances:
// "--quitting-host <format> <what>" (VST3 or VST2; what is one of whatCanBeOpen()). It opens the
// editor the way a Linux host does in that format: a VST3 editor in JUCE's host, served by the
// host's message loop on its main thread; a VST2 editor in an X window of a thread of its own
// that makes the editor's idle calls (as a host with a thread for its plug-ins' windows does).
// A person's clicks open what is named, and the host writes "open" once it shows.
//
// Then the host quits as such a host does: its loop stops (no message is dispatched and no idle
// call made any more), the editor is closed (VST2: on the editor's thread, which then ends) and
// the instance deleted from the main thread. It writes "closed in <n> ms", for what belongs to the
// editor "left of the editor:" with the names of the plug-in's windows still there once those
// going have gone (waited for a while), "deleted in <n> ms" and "left:" likewise, deletes the
// other instance (which kept the plug-in loaded meanwhile), writes "ended" and ends with exit
// code 0. With leavesEditorOpenOption after what, a VST2 host stops
// serving the editor without closing it, and deletes the instance with its editor still open.
namespace quitting_host
{
constexpr const char* option = "--quitting-host";
constexpr const char* leavesEditorOpenOption = "leaves-editor-open";

// What the host opens over the editor before it quits.
std::vector<std::string> whatCanBeOpen();

// The child's main, given the arguments after the option.
int run (int argc, char** argv);

inline std::vector<std::string> command (const std::string& format, const std::string& what, bool leavesEditorOpen = false)
{
    std::vector<std::string> arguments { "/proc/self/exe", option, format, what };
    if (leavesEditorOpen)
        arguments.push_back (leavesEditorOpenOption);
    return arguments;
}
} // namespace quitting_host
