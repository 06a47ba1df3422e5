#include "frame/VeskFrame.h"

#include "framework/objects/WholeXml.h"
#include "framework/objects/WrittenXml.h"

#include "frame/Product.h"
#include "frame/PresetListBase.h"
#include "frame/routing/PitchRatioTables.h"
#include "framework/gui/AudioFormatManagerEx.h"
#include "framework/objects/BoundedFile.h"
#include "framework/objects/XmlNumbers.h"

#include <vector>

namespace vesk
{
namespace
{
// States whose text is larger than this are measured as written back once applied (see
// restoreStateFromXml); no smaller one can grow past what a state may hold.
constexpr juce::int64 measuredAfterRestoreBytes = 1024 * 1024;

// The most entries of a state's key mappings that are read. The commands have a key or two each,
// and a state records only how their keys differ from those; JUCE's reader looks through every
// key read before for each entry, so a state of 128,000 entries held the thread for 15 seconds.
constexpr int maxKeyMappingEntries = 1000;

// Hands the state's first child to the key mappings, which take it when it is "KEYMAPPINGS":
// no more than its first maxKeyMappingEntries entries, the rest refused in one line.
void restoreKeyMappings (juce::KeyPressMappingSet& mappings, const juce::XmlElement& first)
{
    if (! first.hasTagName ("KEYMAPPINGS"))
        return;

    std::vector<const juce::XmlElement*> kept;
    int count = 0;
    for (auto* entry : first.getChildIterator())
        if (++count <= maxKeyMappingEntries)
            kept.push_back (entry);

    if (count <= maxKeyMappingEntries)
    {
        mappings.restoreFromXml (first);
        return;
    }

    writeLogLine ("Quelix: the key mappings of the host's state after the first " + juce::String (maxKeyMappingEntries)
                  + " were ignored: it holds " + juce::String (count) + ", more than the plug-in reads.");

    juce::XmlElement bounded (first.getTagName());
    if (first.hasAttribute ("basedOnDefaults"))
        bounded.setAttribute ("basedOnDefaults", first.getStringAttribute ("basedOnDefaults"));
    // Put in from the last, as each one added at the end would walk the ones before it.
    for (auto entry = kept.rbegin(); entry != kept.rend(); ++entry)
        bounded.prependChildElement (new juce::XmlElement (**entry));
    mappings.restoreFromXml (bounded);
}
} // namespace

VeskFrame::VeskFrame()
    : history (&lock)
{
    // The first frame of a process fills the process-wide format list.
    if (auto* formats = AudioFormatManagerEx::getInstance())
        formats->registerBasicFormatsOnce();

    look = getSharedLookAndFeel();
    setApplicationCommandManagerToWatch (this);
    fillPitchRatioTables();
    history.clearWhileBuilding();
}

VeskFrame::~VeskFrame()
{
    pluginParameters.clearWithoutDeleting();

    // Weak references to the frame read null from here on, so the product and its preset list
    // see no frame while they are destroyed.
    masterReference.clear();

    // reset clears the pointer before it deletes, so getProduct answers null meanwhile.
    product.reset();

    releaseSharedLookAndFeel (look);
    setApplicationCommandManagerToWatch (nullptr);
}

VeskFrame::HistoryWatcher::HistoryWatcher (VeskFrame& f) : frame (f)
{
    frame.history.addChangeListener (this);
}

VeskFrame::HistoryWatcher::~HistoryWatcher()
{
    frame.history.removeChangeListener (this);
}

void VeskFrame::HistoryWatcher::changeListenerCallback (juce::ChangeBroadcaster*)
{
    frame.tellHostOfHistoryChange();
}

void VeskFrame::tellHostOfHistoryChange()
{
    // The history sends a change message when it records a step, undoes or redoes one, and
    // when it is cleared. Cleared, it holds nothing to undo or redo: that happens at
    // construction, on a reset and after a restored state, which the host made itself.
    bool edited = false;
    {
        const juce::ScopedLock sl (lock);
        edited = history.canUndo() || history.canRedo();
    }

    if (edited)
        reportStateChangeToHost();
}

void VeskFrame::reportStateChangeToHost()
{
    // Outside the frame lock: the host may take locks of its own that its audio thread holds.
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

void VeskFrame::tellHostOfStateChange()
{
    hostTeller.triggerAsyncUpdate();
}

void VeskFrame::HostTeller::handleAsyncUpdate()
{
    frame.reportStateChangeToHost();
}

void VeskFrame::setProduct (Product* newProduct)
{
    if (newProduct == product.get())
        return;

    // Stores the new product, then deletes the previous one.
    product.reset (newProduct);
}

void VeskFrame::setBypassed (bool shouldBeBypassed)
{
    // The power button calls this under the frame lock: the host hears of it later.
    if (bypassed.exchange (shouldBeBypassed) != shouldBeBypassed)
        tellHostOfStateChange();
    sendChangeMessage();
}

bool VeskFrame::resetAll()
{
    sendSynchronousChangeMessage();

    if (product != nullptr)
        product->reset();

    history.clear();
    sendSynchronousChangeMessage();

    // The state now is the product's reset one, which the host has not saved; the cleared
    // history alone tells it nothing.
    tellHostOfStateChange();
    return true;
}

void VeskFrame::setEditorSize (int width, int height)
{
    editorWidth = juce::jlimit (minimumEditorSize, maximumEditorSize, width);
    editorHeight = juce::jlimit (minimumEditorSize, maximumEditorSize, height);
}

const juce::String VeskFrame::getName() const
{
    return product != nullptr ? product->getName() : AudioProcessorLight::getName();
}

const juce::String VeskFrame::getProgramName (int)
{
    return getName();
}

void VeskFrame::prepareToPlay (double sampleRate, int blockSize)
{
    if (product != nullptr)
        product->prepareToPlay (sampleRate, blockSize);
}

void VeskFrame::releaseResources()
{
    if (product != nullptr)
        product->releaseResources();
}

void VeskFrame::reset()
{
    const juce::ScopedLock sl (getLock());
    if (product != nullptr)
        product->resetAudio();
}

bool VeskFrame::hasEditor() const { return true; }

int VeskFrame::getNumPrograms() { return 1; }
int VeskFrame::getCurrentProgram() { return 0; }
void VeskFrame::setCurrentProgram (int) {}

bool VeskFrame::isParameterFlagClear (int index)
{
    auto* p = getHostParameter (index);
    return p != nullptr && ! p->isReadOnly();
}

std::unique_ptr<juce::XmlElement> VeskFrame::createStateXml()
{
    if (product == nullptr)
        return nullptr;

    // The whole state at one moment: a restore on another thread waits until it is written.
    const juce::ScopedLock sl (stateLock);
    auto state = std::make_unique<juce::XmlElement> (XmlAble::makeValidTagName (product->getName()));

    if (auto mappings = getKeyMappings()->createXml (true))
        state->addChildElement (mappings.release());

    state->setAttribute ("instanceid", getId().toString());
    state->setAttribute ("guiw", getEditorWidth());
    state->setAttribute ("guih", getEditorHeight());
    state->setAttribute ("bypassed", isBypassed() ? 1 : 0);
    setXmlNumber (*state, "version", (double) product->getVersion());

    if (auto* presets = product->getPresetList())
        presets->addToXml (state.get(), xmlMode::hostState);

    pluginParameters.createXml (state.get(), xmlMode::hostState);
    product->saveMembers (state.get(), xmlMode::hostState);
    return state;
}

void VeskFrame::restoreStateFromXml (juce::XmlElement& state)
{
    if (product == nullptr)
        return;

    // Only a state this product wrote is applied: the host may hand over anything.
    const auto ownTag = XmlAble::makeValidTagName (product->getName());
    if (state.getTagName() != ownTag)
    {
        reportIgnored ("the host's state", "its root element is <" + quoteForLog (state.getTagName()) + ">, not <" + ownTag + ">");
        return;
    }

    // The host may restore from any thread. The state lock keeps the editor's reads of the whole
    // state (and the host's writing of it) out until the restore is done; with processing
    // suspended the host calls no block; the frame lock keeps out edits made from the editor
    // meanwhile.
    const juce::ScopedLock stateSl (stateLock);

    // A state taken on is written back whole when the host asks for it, and what it becomes may be
    // larger than what was read: its settings stand in the preset and among the product's members,
    // and some characters are written longer than they were read. A state too large to be read
    // again is never kept: a large one (a small one cannot grow that far) is measured once applied,
    // and the state before it comes back when it would be.
    std::unique_ptr<juce::XmlElement> before;
    if (writtenXmlBytes (state) > measuredAfterRestoreBytes)
        before = createStateXml();

    applyState (state);

    if (before != nullptr)
    {
        const auto written = writtenXmlBytes (*createStateXml());
        if (written > maxBinaryXmlBytes)
        {
            reportIgnored ("the host's state", "written back it would take " + juce::String (written)
                                                   + " bytes, more than the " + juce::String (maxBinaryXmlBytes) + " a state may hold");
            applyState (*before);
        }
    }
}

void VeskFrame::applyState (juce::XmlElement& state)
{
    suspendProcessing (true);
    {
        const juce::ScopedLock sl (lock);

        setEditorSize (state.getIntAttribute ("guiw", getEditorWidth()), state.getIntAttribute ("guih", getEditorHeight()));
        bypassed = state.getBoolAttribute ("bypassed", isBypassed());
        sendChangeMessage();

        // A malformed id keeps the current one rather than becoming the null id.
        juce::Uuid id;
        if (IdObject::parseId (state.getStringAttribute ("instanceid", getId().toString()), id))
            setId (id);

        if (auto* first = state.getFirstChildElement())
            restoreKeyMappings (*getKeyMappings(), *first);

        if (auto* presets = product->getPresetList())
        {
            // The preset applies the settings, as a preset file would, but keeps the objects'
            // ids; the host's state is this instance's, so its ids are taken on as well.
            presets->restoreFromParent (&state, xmlMode::hostState, nullptr);
            product->adoptStateIds (state);
        }
        else
        {
            pluginParameters.restoreFromXml (&state, xmlMode::hostState, nullptr);
            product->restoreMembers (&state, xmlMode::hostState, nullptr);
        }

        history.clear();

        // A change made from the editor that the host has not heard of yet is overwritten.
        hostTeller.cancelPendingUpdate();
    }
    suspendProcessing (false);
    sendChangeMessage();
}

juce::StringArray VeskFrame::getMenuBarNames()
{
    return getCommandCategories();
}

juce::PopupMenu VeskFrame::getMenuForIndex (int, const juce::String& menuName)
{
    juce::PopupMenu menu;
    for (auto id : getCommandsInCategory (menuName))
        menu.addCommandItem (this, id);
    return menu;
}

void VeskFrame::menuItemSelected (int, int) {}
} // namespace vesk
