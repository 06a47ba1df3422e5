/*
 * Builds the editor test fixtures: a product whose editor parts and preset list a test picks, an
 * EditorInstance that owns a frame and opens its editor in a plain parent, and helpers for lock
 * waits, alerts and snapshots. Every change of the product's level goes through a LevelChange
 * action in the frame's history, both from editLevel and from restoreMembers when a history is
 * given, so undo and redo restore the level. expectWaitsForLock starts a holder thread that keeps
 * the lock until the calling thread is seen blocked on it, and samples done() before letting go.
 */
#include "tests/frame/views/EditorFixtures.h"

#include "frame/views/FrameToolbar.h"
#include "frame/views/StatusBar.h"
#include "frame/VeskStudioFrame.h"
#include "tests/support/LockProbe.h"
#include "tests/support/TestOutput.h"

#include <atomic>

namespace frame_test
{
EditorTestProduct::EditorTestProduct (vesk::VeskFrame* frame, Parts partsToMake)
    : TestProduct (frame), parts (partsToMake)
{
    // The preset list is made only when asked for; its factory and user folders lie under the
    // temporary file's path, which the destructor deletes.
    if (parts.presets)
    {
        const auto root = folders.getFile();
        presetList = std::make_unique<vesk::PresetList<vesk::Preset>> (productName, this, this, &frame->getHistory(),
                                                                       root.getChildFile ("factory"),
                                                                       root.getChildFile ("user"));
    }
}

EditorTestProduct::~EditorTestProduct()
{
    // The preset list is built over those folders and over this product, so it goes before the
    // folders are deleted.
    presetList.reset();
    folders.getFile().deleteRecursively();
}

vesk::Preset* EditorTestProduct::createPreset()
{
    // Adds this product's own members to the element the base product made, so a preset carries
    // the level.
    auto* preset = Product::createPreset();
    saveMembers (&preset->getElement(), 1);
    return preset;
}

namespace
{
// The current level is captured as from when the action is built, so undo restores the value from
// just before the edit.
struct LevelChange : juce::UndoableAction
{
    LevelChange (TestProduct& p, double v) : product (p), from (p.level), to (v) {}
    bool perform() override { product.level = to; return true; }
    bool undo() override { product.level = from; return true; }
    TestProduct& product;
    double from, to;
};
} // namespace

void EditorTestProduct::restoreMembers (juce::XmlElement* own, int mode, vesk::VeskHistory* history)
{
    // Without a history or without an element, the base class restores directly and nothing is
    // recorded.
    if (history == nullptr || own == nullptr)
    {
        TestProduct::restoreMembers (own, mode, history);
        return;
    }

    // A missing level attribute falls back to the current level, so the step changes nothing but
    // still enters the history.
    history->perform (new LevelChange (*this, own->getDoubleAttribute ("level", level)));
}

void EditorTestProduct::editLevel (double newLevel, const juce::String& name)
{
    auto& history = getFrame()->getHistory();
    // Each call opens its own transaction, so two calls make two undo steps; editLevel (0.9,
    // "raise level") later shows as "undo: raise level".
    history.beginNewTransaction (name);
    history.perform (new LevelChange (*this, newLevel));
}

std::unique_ptr<juce::Component> EditorTestProduct::createGUI()
{
    // With content off the editor gets no content view; otherwise it gets an empty component of
    // contentSize, which is 0 by 0 by default.
    if (! parts.content)
        return nullptr;

    auto c = std::make_unique<juce::Component> ("content");
    c->setSize (parts.contentSize.getWidth(), parts.contentSize.getHeight());
    return c;
}

std::unique_ptr<juce::Component> EditorTestProduct::createStatusBar()
{
    // A part that is off returns null, so the editor is built without it.
    return parts.helpBar ? Product::createStatusBar() : nullptr;
}

std::unique_ptr<juce::Component> EditorTestProduct::createToolbar()
{
    return parts.toolbar ? Product::createToolbar() : nullptr;
}

// frame is declared before product, so it already exists when the product is given frame.get().
EditorInstance::EditorInstance (EditorTestProduct::Parts parts)
    : frame (std::make_unique<vesk::VeskStudioFrame>()),
      product (new EditorTestProduct (frame.get(), parts))
{
    // These editors are never on screen; the windowed tests switch OpenGL back on.
    vesk::VeskFrameGUI::setOpenGLEnabled (false);
}

// The editor is destroyed before the frame it was built on.
EditorInstance::~EditorInstance()
{
    editor.reset();
    frame.reset();
}

vesk::VeskFrameGUI& EditorInstance::open()
{
    // A second call builds a new editor on the same frame, and the assignment then destroys the
    // old one; the parent takes the new editor's size.
    editor = std::make_unique<vesk::VeskFrameGUI> (*frame);
    parent.setSize (editor->getWidth(), editor->getHeight());
    parent.addAndMakeVisible (*editor);
    return *editor;
}

void expectWaitsForLock (juce::CriticalSection& lock, const std::function<void()>& action,
                         const std::function<bool()>& done)
{
    // The id of the thread that runs the action, so the holder can tell when that thread is
    // blocked on a lock.
    const auto messageThread = vesk::test::currentThreadId();
    std::atomic<bool> held { false }, acting { false }, release { false };
    std::atomic<bool> doneWhileHeld { false };

    std::thread holder ([&] {
        const juce::ScopedLock sl (lock);
        held = true;
        // Until the action has reached the lock and waits there; it must not get past it
        // meanwhile. An action that never waits ends the wait at its limit.
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        while (! (acting && vesk::test::isWaitingOnLock (messageThread)) && juce::Time::getMillisecondCounter() < end)
            juce::Thread::yield();
        doneWhileHeld = done();
        release = true;
    });

    // The action must not start before the holder owns the lock, or it could take the lock first
    // and the check would prove nothing.
    while (! held)
        juce::Thread::yield();

    // Set just before the action, so a wait on a lock from earlier on this thread cannot end the
    // holder's wait.
    acting = true;
    action();
    holder.join();

    EXPECT_TRUE (release.load());
    EXPECT_FALSE (doneWhileHeld.load()) << "the action went ahead while the lock was held";
    // Read after the join, when the lock is free and the action has returned.
    EXPECT_TRUE (done()) << "the action did not happen";
}

bool answerAlert (int result)
{
    // Only an AlertWindow counts; any other modal component, or none, gives false and is left
    // untouched.
    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    if (alert == nullptr)
        return false;

    alert->exitModalState (result);
    // Pumps until no modal component is left and then the pending messages, so the answer's
    // callback has run when this returns.
    vesk::test::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
    vesk::test::pumpPending();
    return true;
}

juce::Image savePicture (juce::Component& component, const juce::String& name)
{
    auto picture = component.createComponentSnapshot (component.getLocalBounds());
    vesk::test::writePng (picture, name);
    return picture;
}
} // namespace frame_test
