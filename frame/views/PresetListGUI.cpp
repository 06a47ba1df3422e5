/*
 * Runs a preset bar over a PresetListBase that is held by weak reference and may be null or
 * disappear, so each handler first fetches it through getList and stops without it. The list's
 * change broadcast refreshes the step buttons' enabled states and the preset name, as does the
 * constructor's first call or its deferred async update. Steps, opened files, dropped files and
 * snapshot loads open a transaction in the history found above the bar before changing the preset.
 * Callbacks that arrive later hold a weak reference to the bar and do nothing once it is gone.
 */
#include "frame/views/PresetListGUI.h"

#include "framework/objects/AsciiNames.h"
#include "framework/objects/BoundedFile.h"
#include "frame/PresetListBase.h"
#include "frame/Translate.h"
#include "frame/VeskFrame.h"
#include "framework/gui/EditorAlert.h"
#include "framework/gui/FrubelLook.h"
#include "framework/gui/MarduneTreeItemDragAndDropComponent.h"
#include "framework/objects/PresetListListener.h"
#include "framework/objects/SavedPath.h"
#include "framework/objects/ShownNames.h"
#include "framework/objects/VeskHistory.h"

namespace vesk
{
namespace
{
// The section of the translation table that gives the buttons' tooltips.
const char* const textSection = "PresetList";
} // namespace

PresetListGUI::PresetListGUI (PresetListBase* listToShow, PresetListListener* listener)
    : MarduneDragAndDropTarget (this),
      extraListener (listener),
      list (listToShow)
{
    // A null list gets no listeners, and later refreshes return early, so the buttons keep their
    // defaults.
    if (listToShow != nullptr)
    {
        nameButton.setButtonText (onOneLine (listToShow->getCurrentPresetName()));

        // The extra listener stays on the list only while this bar lives; the destructor takes it
        // off again if the list still exists.
        if (extraListener != nullptr)
            listToShow->addListener (extraListener);

        listToShow->addChangeListener (this);
    }

    addAndMakeVisible (nextButton);
    nextButton.setTooltip (Translate::getText (textSection, "next"));
    addAndMakeVisible (previousButton);
    previousButton.setTooltip (Translate::getText (textSection, "prev"));

    addAndMakeVisible (loadButton);
    loadButton.setTooltip (Translate::getText (textSection, "load"));
    loadButton.addListener (this);
    addAndMakeVisible (saveButton);
    saveButton.setTooltip (Translate::getText (textSection, "save"));
    saveButton.addListener (this);

    addAndMakeVisible (nameButton);
    nameButton.setTooltip (Translate::getText (textSection, "choose"));
    nextButton.addListener (this);
    previousButton.addListener (this);
    nameButton.addListener (this);

    // The snapshot button has no click listener: its plain and pop-up clicks arrive here.
    nameButton.addMouseListener (this, true);
    snapshotButton.addMouseListener (this, true);
    snapshotButton.setTooltip (Translate::getText (textSection, "snapshot"));
    addAndMakeVisible (snapshotButton);

    // Whether there is a next and a previous preset is read from the preset folders, on the
    // message thread. A host may build the editor on another thread while it holds the message
    // thread's lock (a VST3 host on Linux does, before it attaches the editor to its window and
    // its run loop): the bar then shows them once the message thread has looked.
    if (juce::MessageManager::existsAndIsCurrentThread())
        changeListenerCallback (nullptr);
    else
        triggerAsyncUpdate();
}

PresetListGUI::~PresetListGUI()
{
    if (auto* l = getList())
    {
        l->removeChangeListener (this);

        if (extraListener != nullptr)
            l->removeListener (extraListener);
    }

    nameButton.removeMouseListener (this);
    snapshotButton.removeMouseListener (this);
    // Cleared before the members are destroyed, so any save, file or menu callback still pending
    // finds its weak reference null.
    masterReference.clear();
}

PresetListBase* PresetListGUI::getList() const
{
    return list.get();
}

VeskHistory* PresetListGUI::findHistory()
{
    return VeskHistory::getHistory (this);
}

void PresetListGUI::tellHostOfStateChange()
{
    if (auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>())
        if (auto* frame = dynamic_cast<VeskFrame*> (editor->getAudioProcessor()))
            frame->tellHostOfStateChange();
}

void PresetListGUI::resized()
{
    const int h = getHeight(), w = getWidth();
    int x = 0;

    // Five square buttons of side h, with the name button taking the rest. At width 144 and height
    // 18: previous at 0, load at 18, name from 36 to 90, snapshot at 90, save at 108, next at 126.
    // Below 5h the name button gets no width and the squares run past the right edge.
    for (auto* c : std::initializer_list<juce::Component*> { &previousButton, &loadButton })
    {
        c->setBounds (x, 0, h, h);
        x += h;
    }

    nameButton.setBounds (x, 0, juce::jmax (0, w - 5 * h), h);
    x += nameButton.getWidth();

    for (auto* c : std::initializer_list<juce::Component*> { &snapshotButton, &saveButton, &nextButton })
    {
        c->setBounds (x, 0, h, h);
        x += h;
    }
}

void PresetListGUI::paint (juce::Graphics& g)
{
    FrubelLook::fillBackgroundBox (g, 0.0f, 0.0f, (float) getWidth(), (float) getHeight(), -1.0f);
}

void PresetListGUI::paintOverChildren (juce::Graphics& g)
{
    // Painted over the children, so the buttons don't hide the highlight while a drag hovers.
    paintDropHighlight (g, getLocalBounds().toFloat());
}

void PresetListGUI::handleAsyncUpdate()
{
    changeListenerCallback (nullptr);
}

// The broadcaster is ignored: the constructor, the async update and the step buttons all call this
// with nullptr.
void PresetListGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* l = getList();
    if (l == nullptr)
        return;

    nextButton.setEnabledState (l->hasNextPreset());
    previousButton.setEnabledState (l->hasPreviousPreset());
    nameButton.setButtonText (onOneLine (l->getCurrentPresetName()));
    // Half alpha marks a current preset that differs from its stored form.
    nameButton.setAlpha (l->isCurrentPresetUnchanged() ? 1.0f : 0.5f);
}

void PresetListGUI::buttonClicked (juce::Button* button)
{
    auto* l = getList();
    if (l == nullptr)
        return;

    auto* history = findHistory();

    if (button == &loadButton)
    {
        chooseFileToOpen();
    }
    else if (button == &saveButton)
    {
        // The saved preset becomes the current one, whose name and file the host saves; the
        // history records nothing of it.
        juce::WeakReference<PresetListGUI> self (this);
        l->savePresetWithDialog (
            [self] (Preset* saved) {
                if (saved != nullptr && self != nullptr)
                    self->tellHostOfStateChange();
            },
            [self] (const juce::File& file, const juce::String& why) {
                if (self != nullptr)
                    self->showRefusal ("save preset", file, "saved", why);
            });
    }
    else if (button == &nextButton || button == &previousButton || button == &nameButton)
    {
        // If no history is found the step still runs, with nullptr, and leaves no undo step.
        if (history != nullptr)
            history->beginNewTransaction ("change preset");

        if (button == &nextButton)
            l->nextPreset (history);
        else if (button == &previousButton)
            l->previousPreset (history);
        else
        {
            // At the press of the click that opened it: the mouse's position now, as the system
            // reports it, may already be elsewhere.
            const auto press = juce::Desktop::getInstance().getMainMouseSource().getLastMouseDownPosition();
            l->choosePreset (history, {}, menuAt (press.roundToInt()), refusalOfMenuChoice());
        }

        // A step may have found files it passed over not to be presets after all.
        if (button != &nameButton)
            changeListenerCallback (nullptr);
    }
}

void PresetListGUI::chooseFileToOpen()
{
    auto* l = getList();
    if (l == nullptr)
        return;

    // JUCE's own browser, kept as a member while it is open; no helper process is started.
    chooser = std::make_unique<juce::FileChooser> ("open preset", l->getUserFolder(), "*.xml", false);

    juce::WeakReference<PresetListGUI> self (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [self] (const juce::FileChooser& fc) {
                              if (self == nullptr)
                                  return;

                              const auto file = fc.getResult();
                              // A cancelled browser gives an empty File; that, or a path refused
                              // by isChosenFileTooLong, opens nothing.
                              if (file != juce::File() && ! isChosenFileTooLong (file))
                                  self->openPresetFile (file);
                          });
}

// Returns true only when the preset was loaded and applied. A load failure is shown over the bar;
// if no history is found, nothing is applied and no alert appears.
bool PresetListGUI::openPresetFile (const juce::File& file)
{
    auto* l = getList();
    if (l == nullptr)
        return false;

    juce::String why;
    auto preset = l->loadPresetFile (file, &why);
    if (preset == nullptr)
    {
        showRefusal ("open preset", file, "opened", why);
        return false;
    }

    auto* history = findHistory();
    if (history == nullptr)
        return false;

    history->beginNewTransaction ("change preset");
    return PresetListBase::UndoablePresetChange::apply (*l, std::move (preset), history);
}

PresetListBase::RefusalCallback PresetListGUI::refusalOfMenuChoice()
{
    juce::WeakReference<PresetListGUI> self (this);
    // The menu may report a refused file after the bar is gone, and then nothing is shown.
    return [self] (const juce::File& file, const juce::String& why) {
        if (self != nullptr)
            self->showRefusal ("load preset", file, "loaded", why);
    };
}

juce::AlertWindow* PresetListGUI::showRefusal (const juce::String& title, const juce::File& file, const juce::String& notDone,
                                               const juce::String& why)
{
    // The alert text is the file's shown name in quotes, then "was not" with notDone, a colon, the
    // reason and a full stop; the alert is returned to the caller.
    return showAlertOver (this, title, "\"" + shownName (file.getFileName()) + "\" was not " + notDone + ": " + why + ".");
}

void PresetListGUI::mouseUp (const juce::MouseEvent& e)
{
    // The name button's events arrive here too, because this bar listens to its mouse; only the
    // snapshot button's release is handled.
    if (e.eventComponent != &snapshotButton)
        return;

    auto* l = getList();
    if (l == nullptr)
        return;

    if (! e.mods.isPopupMenu())
    {
        l->takeSnapshot();
        return;
    }

    // Holding Alt with the pop-up click makes the menu delete the chosen snapshot instead of
    // loading it; the mode is fixed at the click and passed to the callback.
    const bool deleteMode = e.mods.isAltDown();
    juce::WeakReference<PresetListGUI> self (this);
    createSnapshotMenu (deleteMode)
        .showMenuAsync (menuAt (e.getScreenPosition()),
                        [self, deleteMode] (int id) {
                            if (self != nullptr)
                                self->snapshotChosen (id, deleteMode);
                        });
}

juce::PopupMenu PresetListGUI::createSnapshotMenu (bool deleteMode)
{
    juce::PopupMenu menu;
    auto* l = getList();
    if (l == nullptr)
        return menu;

    const auto& snapshots = l->getSnapshots();
    auto* current = l->getCurrentPreset();

    // Snapshots are listed from the last one down, each with id index + 1, because id 0 is what a
    // dismissed menu returns: three snapshots give ids 3, 2, 1 from the top.
    for (int i = snapshots.size(); --i >= 0;)
    {
        auto* snapshot = snapshots.getUnchecked (i);

        juce::PopupMenu::Item item (snapshot->getElement().getStringAttribute ("time"));
        item.itemID = i + 1;
        // The snapshot equal to the current preset is ticked and gets no icon; the others show a
        // delete or a snapshot icon, depending on the mode.
        item.isTicked = current != nullptr && snapshot->isSamePreset (*current);
        if (! item.isTicked)
            item.image = SVGIcon::createDrawable (deleteMode ? "delete" : "snapshot", false);
        menu.addItem (std::move (item));
    }

    return menu;
}

juce::PopupMenu::Options PresetListGUI::menuAt (juce::Point<int> screenPosition)
{
    // A 1x1 target area at the point makes the menu open right there.
    return juce::PopupMenu::Options().withTargetScreenArea ({ screenPosition.x, screenPosition.y, 1, 1 });
}

void PresetListGUI::snapshotChosen (int id, bool deleteMode)
{
    auto* l = getList();
    // Id 0 from a dismissed menu, or an id past the end when snapshots were removed while the menu
    // was open, does nothing.
    if (l == nullptr || id <= 0 || id > l->getSnapshots().size())
        return;

    const int index = id - 1;

    if (deleteMode)
    {
        l->removeSnapshot (index);
        return;
    }

    // One step, whose undo brings back the state from before the snapshot.
    auto* history = findHistory();
    if (history == nullptr)
    {
        // Without a history the snapshot is applied with nullptr and leaves no undo step.
        l->applySnapshot (index, nullptr);
        return;
    }

    history->beginNewTransaction ("load snapshot");
    history->perform (PresetListBase::UndoablePresetChange::forSnapshot (*l, *l->getSnapshots().getUnchecked (index)));
}

void PresetListGUI::mouseDrag (const juce::MouseEvent& e)
{
    // Drags are taken from the bar itself and from the name and snapshot buttons, whose mouse
    // events this bar listens to.
    if (e.eventComponent != this && e.eventComponent != &nameButton && e.eventComponent != &snapshotButton)
        return;

    auto* l = getList();
    if (l == nullptr || e.getDistanceFromDragStart() == 0)
        return;

    // The payload carries the list itself, the history that a drop records into, and the modifiers
    // held during the drag.
    auto* payload = MarduneTreeItemDragAndDropComponent::beginNewPayload();
    payload->setHistory (findHistory());
    payload->addObject (l);
    payload->setModifiers (e.mods);
    payload->startDrag (this);
}

bool PresetListGUI::isInterestedInDragSource (MarduneTreeItemDragAndDropComponent* payload)
{
    auto* l = getList();
    // Only payloads with a tag named after the list are accepted.
    return l != nullptr && payload != nullptr && payload->hasTagNamed (l->getName());
}

void PresetListGUI::itemDropped (int, int, MarduneTreeItemDragAndDropComponent* payload)
{
    auto* l = getList();
    if (l == nullptr || payload == nullptr)
        return;

    // A tagged preset, else the first of the dropped files that is one of the product's presets.
    // Of the files dropped from outside only those named ".xml" are read (a sound file is not
    // read as XML). Each file refused says so in one line; the first refusal is shown too when
    // nothing was loaded.
    juce::Array<juce::File> candidates;
    bool dropped = false;
    const auto tagged = payload->getTagValue (l->getName());
    // A tag value that is not an absolute path is ignored and the payload's files are used
    // instead; among those, relative paths are skipped.
    if (tagged.isNotEmpty() && juce::File::isAbsolutePath (tagged))
    {
        candidates.add (juce::File (tagged));
    }
    else
    {
        dropped = true;
        for (const auto& path : payload->getFiles())
            if (juce::File::isAbsolutePath (path))
                candidates.add (juce::File (path));
    }

    juce::File refused;
    juce::String whyRefused;
    int refusals = 0;
    for (const auto& file : candidates)
    {
        juce::String why;
        std::unique_ptr<Preset> preset;
        // Only dropped files are checked by extension; a tagged path is read whatever its name. An
        // ignored file still counts as a refusal.
        if (dropped && ! ascii::hasFileExtension (file, "xml"))
        {
            why = "it is not a preset of " + l->getName();
            reportIgnored (file.getFullPathName(), why);
        }
        else
        {
            preset = l->loadPresetFile (file, &why);
        }

        // The first preset that loads ends the drop, and later candidates are never read.
        if (preset != nullptr)
        {
            auto* history = findHistory();
            if (history != nullptr)
                history->beginNewTransaction ("load preset");

            PresetListBase::UndoablePresetChange::apply (*l, std::move (preset), history);
            return;
        }

        // Every refusal is counted, but only the first file and its reason are kept for the alert.
        if (refusals++ == 0)
        {
            refused = file;
            whyRefused = why;
        }
    }

    // For example, three refusals show the first file's reason followed by ", nor is any of the
    // other 2 files dropped"; with no candidates at all, nothing is shown.
    if (refusals == 1)
        showRefusal ("load preset", refused, "loaded", whyRefused);
    else if (refusals > 1)
        showRefusal ("load preset", refused, "loaded",
                     whyRefused + ", nor is any of the other " + juce::String (refusals - 1) + " files dropped");
}
} // namespace vesk
