#include "instrument/views/AudioPartGUI.h"

#include "frame/Translate.h"
#include "framework/gui/AudioFormatManagerEx.h"
#include "framework/gui/FrubelLook.h"
#include "framework/gui/LayoutSlotProvider.h"
#include "framework/gui/MarduneTreeItemDragAndDropComponent.h"
#include "framework/gui/MenuPlacement.h"
#include "framework/objects/VeskHistory.h"
#include "instrument/files/WisedFileList.h"
#include "instrument/sample/AudioDataOverviewImage.h"
#include "instrument/sample/AudioDataPart.h"
#include "instrument/sample/AudioPart.h"
#include "instrument/sample/SampleFileReader.h"
#include "framework/objects/BoundedFile.h"

namespace vesk
{
namespace
{
constexpr int loadSampleItem = 1;
constexpr int noteMilliseconds = 4000;

juce::StringArray audioFilesOf (const juce::StringArray& paths)
{
    auto* formats = AudioFormatManagerEx::getInstance();
    return formats != nullptr ? formats->filterAudioFiles (paths) : juce::StringArray();
}

// Gives the client the file as an undo step "load sample" in the history (a step only when the
// file could be loaded), or at once without a history. Answers whether it was loaded.
bool loadAsStep (const juce::File& file, AudioPart& client, VeskHistory* history)
{
    auto action = std::make_unique<LoadFileToSound> (file, &client);
    if (history == nullptr)
        return action->perform();

    history->beginNewTransaction ("load sample");
    return history->perform (action.release());
}
} // namespace

AudioPartGUI::AudioPartGUI (AudioPart* p)
    : MarduneDragAndDropTarget (this),
      waveView (p != nullptr ? p->getOverview() : nullptr),
      part (p)
{
    addAndMakeVisible (waveView);
    setInterceptsMouseClicks (true, true);
    setTooltip (Translate::getText ("AudioPartGUI", "help"));

    if (p != nullptr)
        p->addChangeListener (this);

    if (auto* list = WisedFileList::getInstance())
        list->addChangeListener (this);
}

AudioPartGUI::~AudioPartGUI()
{
    if (auto* list = WisedFileList::getInstanceWithoutCreating())
        list->removeChangeListener (this);

    if (auto* p = part.get())
        p->removeChangeListener (this);
}

void AudioPartGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (auto* list = WisedFileList::getInstanceWithoutCreating())
        list->showSearchDialog (LayoutSlotProvider::findFor (this));

    // A part that has lost its sample (an undone first load) shows no waveform any more.
    if (auto* p = part.get())
        waveView.setOverview (p->getOverview());
}

void AudioPartGUI::resized()
{
    waveView.setBounds (getLocalBounds());
}

void AudioPartGUI::paintOverChildren (juce::Graphics& g)
{
    if (note.isNotEmpty())
    {
        // On the part of the view that is on screen, however far it is zoomed and scrolled.
        auto visible = waveView.getVisibleArea();
        const auto area = (visible.isEmpty() ? getLocalBounds() : visible).removeFromTop (rowHeight);
        g.setColour (colourBaseDarkTranslucent);
        g.fillRect (area);
        g.setColour (colourWhite);
        g.setFont ((float) rowHeight * 0.7f);
        g.drawText (note, area.reduced (4, 0), juce::Justification::centredLeft, true);
    }

    paintDropHighlight (g, getLocalBounds().toFloat());
}

void AudioPartGUI::mouseUp (const juce::MouseEvent& e)
{
    // A right click that moved is the loop view's range selection, not a menu.
    if (! e.mods.isPopupMenu())
        return;
    if (e.getDistanceFromDragStart() != 0)
        return;

    juce::PopupMenu menu;
    menu.addItem (loadSampleItem, "load sample", true, false);

    juce::Component::SafePointer<AudioPartGUI> self (this);
    menu.showMenuAsync (menuAtClick (e), [self] (int chosen) {
        auto* formats = AudioFormatManagerEx::getInstance();
        if (chosen != loadSampleItem || self == nullptr || formats == nullptr)
            return;

        // The view keeps the chooser: it closes with the view, never calling back into one gone.
        self->chooser = formats->browseForAudioFile ([self] (const juce::File& file) {
            if (self != nullptr && file.existsAsFile())
                self->loadFirstReadable (juce::StringArray (file.getFullPathName()));
        });
    });
}

bool AudioPartGUI::isInterestedInDragSource (MarduneTreeItemDragAndDropComponent* payload)
{
    return payload != nullptr && ! audioFilesOf (payload->getFiles()).isEmpty();
}

void AudioPartGUI::itemDropped (int, int, MarduneTreeItemDragAndDropComponent* payload)
{
    if (payload != nullptr)
        loadFirstReadable (payload->getFiles());
}

bool AudioPartGUI::loadFirstReadable (const juce::StringArray& paths)
{
    auto* p = part.get();
    if (p == nullptr || paths.isEmpty())
        return false;

    // Every file not taken is said in a line of the log, and the first one's reason on the view.
    const auto audioFiles = audioFilesOf (paths);
    if (audioFiles.isEmpty())
    {
        reportIgnored (paths.size() == 1 ? paths[0] : paths[0] + " and " + juce::String (paths.size() - 1) + " more dropped files",
                       "no audio format this plug-in reads has files of such a name");
        showNote (Translate::getText ("AudioPartGUI", "notAudio"));
        return false;
    }

    auto* history = VeskHistory::getHistory (this);
    juce::String firstRefused, reason;
    for (const auto& path : audioFiles)
    {
        const juce::File file (path);
        if (const auto why = SampleFileReader::whyNotRead (file); why.isNotEmpty())
        {
            reportIgnored (path, why);
            if (firstRefused.isEmpty())
            {
                firstRefused = path;
                reason = why;
            }
            continue;
        }

        if (loadAsStep (file, *p, history))
        {
            showNote ({});
            return true;
        }

        if (firstRefused.isEmpty())
            firstRefused = path;
    }

    Translate::Variables name;
    name.set ("file", juce::File (firstRefused).getFileName());
    name.set ("reason", reason.isNotEmpty() ? reason : juce::String ("it could not be read"));
    showNote (Translate::getText ("AudioPartGUI", "cantRead", name));
    return false;
}

void AudioPartGUI::showNote (const juce::String& text)
{
    note = text;
    repaint();

    // The view's own timer, so that nothing of the note outlives the view.
    if (text.isEmpty())
        stopTimer();
    else
        startTimer (noteMilliseconds);
}
} // namespace vesk
