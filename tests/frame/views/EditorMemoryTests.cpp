#include "tests/frame/views/EditorFixtures.h"
#include "tests/support/MessagePump.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"

#include "frame/views/EditorMemory.h"
#include "frame/views/OpenGLSupport.h"
#include "frame/views/VeskFrameGUI.h"

#include <algorithm>
#include <memory>
#include <vector>

using frame_test::EditorInstance;
using vesk::VeskFrameGUI;

namespace
{
// What editors drew with goes back to the system once, a moment after the last of a run of
// editors has closed, not while any is open nor at each close: a hand-back asks the system once
// for each free block, which is worth doing once for a host closing many editors. (How much
// goes back depends on the machine and its load; bench/EditorMemoryBench.cpp measures it.)
TEST (EditorMemory, GoesBackToTheSystemOnceAfterTheLastEditorOfARunHasClosed)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "needs a display";

    std::vector<std::unique_ptr<EditorInstance>> instances;
    for (int i = 0; i < 3; ++i)
        instances.push_back (std::make_unique<EditorInstance>());

    std::vector<std::unique_ptr<VeskFrameGUI>> editors;
    VeskFrameGUI::setOpenGLEnabled (vesk::canUseOpenGL());
    for (auto& instance : instances)
    {
        editors.push_back (std::make_unique<VeskFrameGUI> (*instance->frame));
        editors.back()->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editors.back()->setVisible (true);
    }
    VeskFrameGUI::setOpenGLEnabled (false);

    ASSERT_TRUE (vesk::test::pumpUntil ([&] {
        return std::all_of (editors.begin(), editors.end(), [&] (auto& editor) {
            return editor->isShowing() && editor->hasSettled();
        });
    })) << "the editors did not come up";
    // Whatever earlier editors of this program left to hand back goes first.
    ASSERT_TRUE (vesk::test::pumpUntil ([] { return ! vesk::isEditorMemoryReleasePending(); }));
    const int before = vesk::getEditorMemoryHandBacks();

    // Closed one after the other, as a host closes a session's editors.
    editors.clear();
    EXPECT_TRUE (vesk::isEditorMemoryReleasePending());
    EXPECT_EQ (vesk::getEditorMemoryHandBacks(), before) << "handed back before the last editor had closed";

    EXPECT_TRUE (vesk::test::pumpUntil ([] { return ! vesk::isEditorMemoryReleasePending(); }));
    EXPECT_EQ (vesk::getEditorMemoryHandBacks(), before + 1);
}
} // namespace
