/*
 * Tests the shared command table that VeskCommandTarget::fillCommandInfo fills, how targets built
 * on VeskCommandTarget hand commands and info requests up the component tree, and what
 * quitIfStandalone does in a test process. The table test calls the static fill for each id and
 * compares the result field by field. The tree test nests two targets inside a third and follows
 * perform and getCommandInfo up through the parents until the chain ends.
 */
#include "framework/gui/VeskCommandTarget.h"

#include <gtest/gtest.h>

namespace vesk
{
namespace
{

// Every case starts from an info flagged hiddenFromKeyEditor, and a filled entry resets the flags
// to 0, so a null-name case with the flag still set shows that fillCommandInfo wrote nothing.
TEST (Commands, TheSharedTable)
{
    // Kept as plain ints so that Case can hold them and "save as" can combine them with |.
    const int ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;

    struct Case
    {
        juce::CommandID id;
        // Ids 2, 9, 10, 16 and 200 use this to show that the table has no entry for them.
        const char* name;  // null: the info stays untouched
        const char* description;
        const char* category;
        int key, modifiers;
    };

    for (auto c : { Case { 2, nullptr, "", "", 0, 0 },
                    Case { 3, "remove", "removes the currently selected items", "edit", juce::KeyPress::deleteKey, 0 },
                    Case { 4, "select all", "selects all items in current editor", "edit", 97, ctrl },
                    Case { 5, "save", "saves content of selected editor", "file", 115, ctrl },
                    Case { 6, "save as", "saves content of selected editor, always prompting for file", "file", 115,
                           shift | ctrl },
                    Case { 7, "new", "blanks the currently selected editor", "file", 110, ctrl },
                    Case { 8, "open", "loads content for selected editor from file", "file", 111, ctrl },
                    Case { 9, nullptr, "", "", 0, 0 },
                    Case { 10, nullptr, "", "", 0, 0 },
                    Case { 11, "group", "group selected items", "edit", 121, ctrl },
                    Case { 12, "quit", "quit", "file", 113, ctrl },
                    Case { 13, "preferences", "edit preferences", "file", 112, ctrl },
                    Case { 14, "toggle playback", "toggles play / pause", "transport", juce::KeyPress::spaceKey, 0 },
                    Case { 15, "toggle fullscreen", "toggles fusslcreen", "view", juce::KeyPress::F1Key, 0 },
                    Case { 16, nullptr, "", "", 0, 0 },
                    Case { 200, nullptr, "", "", 0, 0 } })
    {
        juce::ApplicationCommandInfo info (c.id);
        info.flags = juce::ApplicationCommandInfo::hiddenFromKeyEditor;  // untouched ids keep it
        // Static, so it is called here without any target object.
        VeskCommandTarget::fillCommandInfo (c.id, info);

        if (c.name == nullptr)
        {
            EXPECT_TRUE (info.shortName.isEmpty()) << c.id;
            EXPECT_EQ (info.flags, juce::ApplicationCommandInfo::hiddenFromKeyEditor) << c.id;
            EXPECT_TRUE (info.defaultKeypresses.isEmpty()) << c.id;
            continue;
        }

        EXPECT_EQ (info.shortName, c.name) << c.id;
        EXPECT_EQ (info.description, c.description) << c.id;
        EXPECT_EQ (info.categoryName, c.category) << c.id;
        EXPECT_EQ (info.flags, 0) << c.id;
        // Each filled command carries exactly one default key; ASSERT stops the case before
        // indexing an empty list.
        ASSERT_EQ (info.defaultKeypresses.size(), 1) << c.id;
        EXPECT_EQ (info.defaultKeypresses[0], juce::KeyPress (c.key, juce::ModifierKeys (c.modifiers), 0)) << c.id;
    }
}

// A component that is also a command target. It takes the ids it lists in its constructor, records
// every id it is asked to perform, and succeeds only for ids in handles or when the next target up
// succeeds.
struct Target : juce::Component, VeskCommandTarget
{
    explicit Target (std::initializer_list<juce::CommandID> ids) { commands.addArray (ids); }

    bool perform (const InvocationInfo& info) override
    {
        performed.add (info.commandID);
        // || short-circuits, so a handled command is never passed on.
        return handles.contains (info.commandID) || performOnNextTarget (info);
    }

    juce::Array<juce::CommandID> performed, handles;
};

TEST (Commands, UnhandledCommandsWalkUpTheTree)
{
    // Only the editor acts on anything, and only on save; the panel lists panelUndo but handles
    // none.
    Target editor ({ commandIds::save, commandIds::quit }), panel ({ commandIds::panelUndo });
    editor.handles.add (commandIds::save);
    editor.addAndMakeVisible (panel);

    juce::Array<juce::CommandID> ids;
    // getAllCommands appends, so ids holds the panel's list followed by the editor's.
    panel.getAllCommands (ids);
    editor.getAllCommands (ids);
    EXPECT_EQ (ids, juce::Array<juce::CommandID> ({ commandIds::panelUndo, commandIds::save, commandIds::quit }));

    // The panel hands on what it does not act on; the chain ends at the top.
    EXPECT_EQ (panel.getNextCommandTarget(), &editor);
    EXPECT_EQ (editor.getNextCommandTarget(), nullptr);
    // save is passed from the panel to its parent editor, which handles it, so the forwarding call
    // returns true.
    EXPECT_TRUE (panel.perform (juce::ApplicationCommandTarget::InvocationInfo (commandIds::save)));
    // The editor records open but does not handle it and has nothing above it, so the chain
    // returns false.
    EXPECT_FALSE (panel.perform (juce::ApplicationCommandTarget::InvocationInfo (commandIds::open)));
    EXPECT_EQ (editor.performed, juce::Array<juce::CommandID> ({ commandIds::save, commandIds::open }));

    // Information comes from above; at the top the command is inactive.
    juce::ApplicationCommandInfo info (commandIds::save);
    editor.getCommandInfo (commandIds::save, info);
    // With no target above the editor to describe save, the info comes back marked disabled.
    EXPECT_TRUE ((info.flags & juce::ApplicationCommandInfo::isDisabled) != 0);

    // Fills info from the shared table. Once it is the editor's parent, a request made on the
    // panel is passed up two levels to reach it.
    struct Describing : Target
    {
        using Target::Target;
        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& i) override { fillCommandInfo (id, i); }
    } top ({});
    top.addAndMakeVisible (editor);
    juce::ApplicationCommandInfo described (commandIds::save);
    panel.getCommandInfo (commandIds::save, described);
    EXPECT_EQ (described.shortName, "save");
    // The table entry clears the flags, so isDisabled from the inactive case is not set here.
    EXPECT_EQ (described.flags, 0);

    // Not a component: nothing above.
    struct Loose : VeskCommandTarget
    {
        // Only perform is supplied; getNextCommandTarget still comes from VeskCommandTarget.
        bool perform (const InvocationInfo&) override { return false; }
    } loose;
    EXPECT_EQ (loose.getNextCommandTarget(), nullptr);
    EXPECT_FALSE (loose.performOnNextTarget (juce::ApplicationCommandTarget::InvocationInfo (commandIds::quit)));
}

TEST (Commands, QuitLeavesAHostsMessageLoopRunning)
{
    // A test process is not the standalone application, so the call refuses and sends no stop
    // message to the loop.
    EXPECT_FALSE (VeskCommandTarget::quitIfStandalone());
    EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());
}

} // namespace
} // namespace vesk
