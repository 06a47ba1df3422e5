/*
 * Describes the editors' shared commands from one static table and forwards commands up the
 * component tree. A derived editor lists its ids in commands. getCommandInfo and
 * performOnNextTarget hand each request to the nearest command-target parent, so an editor without
 * one reports its commands inactive.
 */
#include "framework/gui/VeskCommandTarget.h"

namespace vesk
{

namespace
{
    // One row per described command; keyCode and modifiers together form the default keypress.
    struct CommandEntry
    {
        juce::CommandID id;
        const char* name;
        const char* description;
        const char* category;
        int keyCode;
        int modifiers;
    };

    // Modifier masks shared by the table rows; a 0 in a row means the bare key.
    constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
    constexpr int shiftCtrl = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier;

    // The texts are the ones users see in key-mapping editors and menus.
    const CommandEntry commandTable[] = {
        { commandIds::remove, "remove", "removes the currently selected items", "edit", juce::KeyPress::deleteKey, 0 },
        { commandIds::selectAll, "select all", "selects all items in current editor", "edit", 'a', ctrl },
        { commandIds::save, "save", "saves content of selected editor", "file", 's', ctrl },
        { commandIds::saveAs, "save as", "saves content of selected editor, always prompting for file", "file", 's', shiftCtrl },
        { commandIds::blank, "new", "blanks the currently selected editor", "file", 'n', ctrl },
        { commandIds::open, "open", "loads content for selected editor from file", "file", 'o', ctrl },
        { commandIds::group, "group", "group selected items", "edit", 'y', ctrl },
        { commandIds::quit, "quit", "quit", "file", 'q', ctrl },
        { commandIds::preferences, "preferences", "edit preferences", "file", 'p', ctrl },
        { commandIds::togglePlayback, "toggle playback", "toggles play / pause", "transport", juce::KeyPress::spaceKey, 0 },
        { commandIds::toggleFullscreen, "toggle fullscreen", "toggles fusslcreen", "view", juce::KeyPress::F1Key, 0 },
    };
} // namespace

VeskCommandTarget::VeskCommandTarget() = default;
VeskCommandTarget::~VeskCommandTarget() = default;

void VeskCommandTarget::fillCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    // Linear scan that takes the first matching row only; an id absent from the table returns
    // without touching info.
    for (auto& entry : commandTable)
    {
        if (entry.id == id)
        {
            // Flags are 0, so a row sets no command flags of its own.
            info.setInfo (entry.name, entry.description, entry.category, 0);
            info.addDefaultKeypress (entry.keyCode, juce::ModifierKeys (entry.modifiers));
            return;
        }
    }
}

bool VeskCommandTarget::quitIfStandalone()
{
    // Inside a plug-in isStandaloneApp is false and nothing is asked, even when an application
    // instance exists.
    auto* app = juce::JUCEApplicationBase::isStandaloneApp() ? juce::JUCEApplicationBase::getInstance() : nullptr;
    if (app == nullptr)
        return false;
    app->systemRequestedQuit();
    return true;
}

juce::ApplicationCommandTarget* VeskCommandTarget::getNextCommandTarget()
{
    // Finds something only when the object is also a Component: JUCE's lookup walks the parent
    // chain for the first component that is a command target.
    return findFirstTargetParentComponent();
}

void VeskCommandTarget::getAllCommands (juce::Array<juce::CommandID>& ids)
{
    // Appends rather than replacing, so ids already in the caller's array stay ahead of these.
    ids.addArray (commands);
}

void VeskCommandTarget::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    // This target describes nothing itself; descriptions come from the parent, for example one
    // that calls fillCommandInfo.
    if (auto* next = getNextCommandTarget())
        next->getCommandInfo (id, info);
    else
        info.setActive (false);
}

bool VeskCommandTarget::performOnNextTarget (const InvocationInfo& info)
{
    if (auto* next = getNextCommandTarget())
        return next->perform (info);
    return false;
}

} // namespace vesk
