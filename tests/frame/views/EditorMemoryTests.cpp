#include "tests/frame/views/EditorFixtures.h"
#include "tests/support/MessagePump.h"
#include "tests/support/WindowSystem.h"

#include "frame/views/EditorMemory.h"
#include "frame/views/OpenGLSupport.h"
#include "frame/views/VeskFrameGUI.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <memory>
#include <vector>

using frame_test::EditorInstance;
using vesk::VeskFrameGUI;

namespace
{
// The process's resident set in MiB, as the kernel reports it.
double residentMiB()
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    const auto line = status.fromFirstOccurrenceOf ("VmRSS:", false, false).upToFirstOccurrenceOf ("\n", false, false);
    return (double) line.trim().getLargeIntValue() / 1024.0; // the figure is in kB
}

// Opens an editor on the desktop for each instance, all at once, waits until each has drawn
// itself through OpenGL, reads the resident set, closes them and waits for their memory to go.
// Answers the resident set while they were open and after.
std::pair<double, double> openTogetherAndClose (std::vector<std::unique_ptr<EditorInstance>>& instances)
{
    std::vector<std::unique_ptr<VeskFrameGUI>> editors;
    VeskFrameGUI::setOpenGLEnabled (true);
    for (auto& instance : instances)
    {
        editors.push_back (std::make_unique<VeskFrameGUI> (*instance->frame));
        editors.back()->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editors.back()->setVisible (true);
    }
    VeskFrameGUI::setOpenGLEnabled (false);

    EXPECT_TRUE (vesk::test::pumpUntil ([&] {
        return std::all_of (editors.begin(), editors.end(), [&] (auto& editor) {
            return editor->isShowing() && editor->hasSettled() && editor->isUsingOpenGL();
        });
    })) << "the editors did not come up";
    const double open = residentMiB();

    editors.clear();
    EXPECT_TRUE (vesk::test::pumpUntil ([] { return ! vesk::isEditorMemoryReleasePending(); }));
    vesk::test::pumpPending();
    return { open, residentMiB() };
}

// What an editor drew through OpenGL goes back to the system once it has closed. The C library
// keeps freed memory resident for reuse, up to the most that was ever in use, so three editors
// open at once would leave two editors' worth of the driver's compiled shaders and buffers
// behind (some 25 MiB each with the software driver of a display without graphics hardware).
TEST (EditorMemory, GoesBackToTheSystemOnceOpenGLEditorsHaveClosed)
{
    if (! vesk::test::hasDisplay() || ! vesk::canUseOpenGL())
        GTEST_SKIP() << "needs a display with GLX";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory by its own rules";
#endif

    std::vector<std::unique_ptr<EditorInstance>> first, instances;
    first.push_back (std::make_unique<EditorInstance>());
    for (int i = 0; i < 3; ++i)
        instances.push_back (std::make_unique<EditorInstance>());

    // The first editor loads what every later one shares (the driver, fonts, caches).
    const auto base = openTogetherAndClose (first).second;

    const auto [open, closed] = openTogetherAndClose (instances);
    EXPECT_LT (closed - base, (open - base) / 4)
        << "resident MiB before " << base << ", with three editors open " << open << ", after they closed " << closed;
}
} // namespace
