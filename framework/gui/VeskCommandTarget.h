#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

// The application commands the framework's editors share.
namespace commandIds
{
    enum : juce::CommandID
    {
        remove = 3,
        selectAll = 4,
        save = 5,
        saveAs = 6,
        blank = 7,  // "new"
        open = 8,
        undo = 9,
        redo = 10,
        group = 11,
        quit = 12,
        preferences = 13,
        togglePlayback = 14,
        toggleFullscreen = 15,
        panelUndo = 200,
        panelRedo = 201
    };
} // namespace commandIds

// Base of the editor components that answer commands: lists the ids its component answers, and
// passes what it does not handle to the next command target up the component tree.
class VeskCommandTarget : public juce::ApplicationCommandTarget
{
public:
    VeskCommandTarget();
    ~VeskCommandTarget() override;

    // Name, description, category and default key of the shared commands 3 to 8 and 11 to 15;
    // any other id (undo and redo are described by the editor) leaves the info as it is.
    static void fillCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info);

    // Asks the program to end as the system asks it (JUCEApplicationBase::systemRequestedQuit), so
    // that it keeps what it keeps when its window is closed; but only when it is the stand-alone
    // application: inside a host the message loop is the host's, and a plug-in never stops it.
    // True when it asked.
    static bool quitIfStandalone();

    // The first command target among the component's parents; null when this is no component
    // or none is above it.
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    // Appends this target's own ids, in their order.
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    // Asks the next target; with none the command is inactive.
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override;

    // Hands the invocation to the next target; false when there is none.
    bool performOnNextTarget (const InvocationInfo& info);

protected:
    juce::Array<juce::CommandID> commands;

private:
    JUCE_DECLARE_NON_COPYABLE (VeskCommandTarget)
};

} // namespace vesk
