#pragma once

#include "frame/PresetListBase.h"
#include "framework/gui/AudioDragAndDropTarget.h"
#include "framework/gui/SVGIcon.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vesk
{
class PresetListBase;
class PresetListListener;
class VeskHistory;

// The preset bar of the toolbar: previous, load, the current preset's name, snapshot, save and
// next, over one preset list. The name is dimmed while the state differs from the current preset.
// Every preset it loads or applies is one named step in the history found above the bar.
//
// Clicks on the snapshot button arrive as mouse events: a plain click takes a snapshot, the
// pop-up click opens the snapshot menu (with alt held, in delete mode). Dragging the bar drags
// the preset list; a preset of the product dropped on the bar is loaded.
class PresetListGUI : public juce::Component,
                      public juce::Button::Listener,
                      public juce::ChangeListener,
                      public MarduneDragAndDropTarget,
                      private juce::AsyncUpdater
{
public:
    // The bar holds the list weakly; an extra listener (may be null) is added to the list for the
    // bar's lifetime.
    PresetListGUI (PresetListBase* list, PresetListListener* extraListener);
    ~PresetListGUI() override;

    void resized() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;

    void buttonClicked (juce::Button*) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Payloads holding a tag named after the list (a preset of the product) are welcome.
    bool isInterestedInDragSource (MarduneTreeItemDragAndDropComponent* payload) override;
    using MarduneDragAndDropTarget::isInterestedInDragSource;
    // Loads the dropped preset as one undo step "load preset". Anything that is not a preset file
    // of the product (a tag naming another file, dropped files of any other kind) is not loaded:
    // one line to the log for each such file says why, and when nothing was loaded, an alert over
    // the editor says it too; files not named ".xml" are not opened.
    void itemDropped (int x, int y, MarduneTreeItemDragAndDropComponent* payload) override;
    using MarduneDragAndDropTarget::itemDropped;

    // The snapshot menu: one item per snapshot, newest first, id = index + 1, its "time" as text,
    // ticked when it holds the same state as the current preset. Every other item shows the
    // icon of what choosing it does ("snapshot", or "delete" in delete mode); the ticked one
    // shows the tick, since a menu item draws its icon in the tick's place.
    juce::PopupMenu createSnapshotMenu (bool deleteMode);

    // Where a menu opened by a click at screenPosition opens: at that point.
    static juce::PopupMenu::Options menuAt (juce::Point<int> screenPosition);

    // What choosing menu item id does (0: nothing chosen).
    void snapshotChosen (int id, bool deleteMode);

    // What the load button does with the chosen file: a preset file of this list's product is
    // loaded as one undo step "change preset"; any other file changes nothing, and the user is
    // told why over the editor (and in one line to the log). Answers whether the file was loaded.
    bool openPresetFile (const juce::File& file);

    // What the preset menu opened from the name does with a chosen file the list refused: it
    // tells the user why over the editor.
    PresetListBase::RefusalCallback refusalOfMenuChoice();

    // Tells the user over the editor that file was not notDone (opened, loaded, saved) and why.
    juce::AlertWindow* showRefusal (const juce::String& title, const juce::File& file, const juce::String& notDone,
                                    const juce::String& why);

    IconButton& getSnapshotButton() { return snapshotButton; }
    IconButton& getLoadButton() { return loadButton; }
    IconButton& getSaveButton() { return saveButton; }
    IconButton& getNextButton() { return nextButton; }
    IconButton& getPreviousButton() { return previousButton; }
    juce::TextButton& getNameButton() { return nameButton; }

private:
    void handleAsyncUpdate() override;

    PresetListBase* getList() const;
    VeskHistory* findHistory();
    // Tells the host of the editor the bar is in that its state changed; nothing outside one.
    void tellHostOfStateChange();
    void chooseFileToOpen();

    PresetListListener* extraListener = nullptr;
    IconButton snapshotButton { "snapshot", {} };
    IconButton loadButton { "load", {} };
    IconButton saveButton { "save", {} };
    IconButton nextButton { "right", {} };
    IconButton previousButton { "left", {} };
    juce::TextButton nameButton;
    juce::WeakReference<PresetListBase> list;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetListGUI)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetListGUI)
};
} // namespace vesk
