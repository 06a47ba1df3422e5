/*
 * Implements the missing-file dialog, its rows and the call that opens it. Each WisedFileComponent
 * mirrors one WisedFile request through change messages and passes edits in its file box back to
 * the request. The dialog's Rows model copies the list's requests each time the rows are counted,
 * and rowFor reuses or replaces the row components. The dialog listens to the WisedFileList,
 * refreshes its rows, folders and note, and closes asynchronously once no request is left.
 * parentHierarchyChanged tells the list when the dialog enters or leaves an editor.
 * WisedFileList::showSearchDialog builds the dialog and hands it to the provider's layout store as
 * the modal component.
 */
#include "instrument/views/WisedFileDialog.h"

#include "framework/gui/FrubelLook.h"
#include "framework/gui/LayoutSlotProvider.h"
#include "framework/gui/LayoutStore.h"
#include "framework/objects/SavedPath.h"
#include "instrument/files/RegularFile.h"
#include "instrument/files/WisedFileList.h"

namespace vesk
{
namespace
{
// A null request gives the default File: an empty box and no candidate.
juce::File candidateOf (const WisedFile* request)
{
    return request != nullptr ? request->getFile() : juce::File();
}

bool namesAFolder (const juce::File& file)
{
    // Having no candidate counts as a folder, so a row without a file makes the file box browse
    // for directories.
    return file == juce::File() || file.isDirectory();
}

// The row of a request: the existing row when it shows that request already; none without one.
juce::Component* rowFor (WisedFile* request, juce::Component* existing)
{
    // A row is reused only when it is a WisedFileComponent that already shows this same request;
    // any other existing component is deleted, and a null request gets no component at all.
    if (auto* shown = dynamic_cast<WisedFileComponent*> (existing))
        if (request != nullptr && shown->getRequest() == request)
            return shown;

    delete existing;
    return request != nullptr ? new WisedFileComponent (request) : nullptr;
}
} // namespace

//==============================================================================
WisedFileComponent::WisedFileComponent (WisedFile* r)
    : juce::FilenameComponent ({}, candidateOf (r), true, namesAFolder (candidateOf (r)), false, {}, {}, "wised"),
      request (r)
{
    // A null request is listened to by nothing, so the row stays empty.
    if (r != nullptr)
        r->addChangeListener (this);

    // The component listens to itself so that each edit in the box reaches
    // filenameComponentChanged and, through it, the request.
    addListener (this);
}

WisedFileComponent::~WisedFileComponent()
{
    removeListener (this);

    // The weak reference is null when the list has already deleted the request, so nothing is
    // unregistered from a freed object.
    if (auto* r = request.get())
        r->removeChangeListener (this);
}

WisedFile* WisedFileComponent::getRequest() const
{
    return request.get();
}

void WisedFileComponent::paint (juce::Graphics& g)
{
    // The row is highlighted whenever the candidate is not a regular file, and that includes a
    // gone request, whose default File is never one.
    if (! isRegularFile (candidateOf (request.get())))
        g.fillAll (colourHighlightTranslucent);
}

void WisedFileComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (auto* r = request.get())
        setCurrentFile (r->getFile(), true, juce::dontSendNotification);

    repaint();
}

void WisedFileComponent::filesDropped (const juce::StringArray& files, int x, int y)
{
    // Overlong paths are removed before JUCE turns the dropped names into files.
    juce::FilenameComponent::filesDropped (withoutTooLongPaths (files, "dropped file"), x, y);
}

void WisedFileComponent::filenameComponentChanged (juce::FilenameComponent* component)
{
    // Edits made after the request is gone are dropped.
    if (auto* r = request.get())
        r->filenameComponentChanged (component);
}

//==============================================================================
void WisedFileDialog::FolderEditor::show (const juce::FileSearchPath& folders)
{
    // The text is recorded before setPath, so the row recount that setPath causes finds the same
    // text and does not report it as an edit.
    shownFolders = folders.toString();
    setPath (folders);
}

void WisedFileDialog::FolderEditor::filesDropped (const juce::StringArray& files, int x, int y)
{
    juce::FileSearchPathListComponent::filesDropped (withoutTooLongPaths (files, "dropped folder"), x, y);
}

int WisedFileDialog::FolderEditor::getNumRows()
{
    // Compares the text forms of the paths. For example, a folder added by hand changes the text,
    // so the new text is remembered and onEdit receives the new path once; a recount with nothing
    // changed reports nothing.
    if (const auto folders = getPath().toString(); folders != shownFolders)
    {
        shownFolders = folders;
        if (onEdit != nullptr)
            onEdit (getPath());
    }
    return juce::FileSearchPathListComponent::getNumRows();
}

WisedFileDialog::Rows::Rows (WisedFileList* l)
    : list (l)
{
}

int WisedFileDialog::Rows::getNumRows()
{
    auto* l = list.get();
    // A fresh copy of the weak references is taken on every count; a deleted list gives zero rows.
    counted = l != nullptr ? l->getRequests() : juce::Array<juce::WeakReference<WisedFile>>();
    return counted.size();
}

juce::Component* WisedFileDialog::Rows::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // Reads the copy from the last count. juce::Array returns a null reference for an index
    // outside it, and rowFor turns that into no component.
    return rowFor (counted[row].get(), existing);
}

//==============================================================================
WisedFileDialog::WisedFileDialog (WisedFileList* l, const juce::FileSearchPath& folders)
    : list (l), rows (l), listBox ({}, &rows)
{
    subfoldersButton.addListener (this);
    subfoldersButton.setClickingTogglesState (true);
    addAndMakeVisible (subfoldersButton);

    searchButton.addListener (this);
    addAndMakeVisible (searchButton);

    // The initial folders are shown before onEdit is set, so opening the dialog writes nothing
    // back to the list.
    folderEditor.show (folders);
    // Captures the weak list, so edits made after the list is deleted go nowhere.
    folderEditor.onEdit = [this] (const juce::FileSearchPath& edited) {
        if (auto* owner = list.get())
            owner->setSearchFolders (edited);
    };
    addAndMakeVisible (folderEditor);
    addAndMakeVisible (searchNote);

    for (auto* b : { &okButton, &cancelButton })
    {
        b->addListener (this);
        addAndMakeVisible (*b);
    }

    addAndMakeVisible (listBox);
    // Counts the rows once now; after this, each list change recounts them.
    listBox.updateContent();

    if (l != nullptr)
        l->addChangeListener (this);
}

WisedFileDialog::~WisedFileDialog()
{
    // Cleared first, so a recount during destruction can no longer write folders to the list.
    folderEditor.onEdit = nullptr;
    if (auto* l = list.get())
    {
        l->removeChangeListener (this);
        // dialogClosed is sent only when this dialog was counted as shown, so that dialogOpened
        // and dialogClosed stay balanced.
        if (shown)
            l->dialogClosed();
    }

    // Rows go while the requests they show still exist.
    listBox.setModel (nullptr);
}

void WisedFileDialog::parentHierarchyChanged()
{
    // The store that owns the dialog keeps it while no editor is open, and shows it again in the
    // next: only a dialog in an editor counts.
    const bool inEditor = getParentComponent() != nullptr;
    // An unchanged state returns early, so repeated hierarchy changes never count the same dialog
    // twice.
    if (inEditor == shown)
        return;

    if (auto* l = list.get())
    {
        // shown changes only while the list exists; without a list nothing is counted and nothing
        // needs undoing.
        shown = inEditor;
        if (inEditor)
            l->dialogOpened();
        else
            l->dialogClosed();
    }
}

void WisedFileDialog::paint (juce::Graphics& g)
{
    g.fillAll (colourBaseDark);
}

void WisedFileDialog::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Three buttons take a quarter of the width each, and cancel takes what is left. For a width
    // of 401 that gives 100, 100, 100 and 101.
    const auto buttonWidth = w / 4;

    // The list of rows takes the top 60 percent. The buttons take the bottom row, the note takes
    // the noteRows rows just above them, and the folder editor fills the gap between the list and
    // the note.
    listBox.setBounds (0, 0, w, (int) (h * 0.6));
    searchButton.setBounds (0, h - rowHeight, buttonWidth, rowHeight);
    subfoldersButton.setBounds (searchButton.getRight(), h - rowHeight, buttonWidth, rowHeight);
    okButton.setBounds (subfoldersButton.getRight(), h - rowHeight, buttonWidth, rowHeight);
    cancelButton.setBounds (okButton.getRight(), h - rowHeight, w - okButton.getRight(), rowHeight);
    searchNote.setBounds (0, h - (noteRows + 1) * rowHeight, w, noteRows * rowHeight);
    folderEditor.setBounds (0, listBox.getBottom(), w, searchNote.getY() - listBox.getBottom());
}

juce::String WisedFileDialog::describe (const WisedFileList::SearchResult& result)
{
    // For example, found 2, searched 5 and checking 1 gives "found 2 of 5 missing files, still
    // checking 1"; the tail about checking is left out when checking is 0.
    const auto counted = "found " + juce::String (result.found) + " of " + juce::String (result.searched)
                         + " missing files" + (result.checking > 0 ? ", still checking " + juce::String (result.checking) : juce::String());

    // An incomplete search always reports its counts, with a prefix, even when it found nothing.
    if (! result.complete)
        return "the search stopped at its limits, " + counted;

    // "nothing found" is used only for a complete search with nothing found and nothing still
    // being read.
    return result.found == 0 && result.checking == 0 ? juce::String ("nothing found") : counted;
}

juce::String WisedFileDialog::describeState() const
{
    auto* l = list.get();
    if (l == nullptr)
        return {};

    juce::StringArray lines;
    // The lines come in a fixed order: the save failure, then the last search, then each request's
    // note.
    if (l->getSaveFailure().isNotEmpty())
        lines.add (l->getSaveFailure());
    // A search run from another dialog is not reported here until "search" is clicked in this one.
    if (searchedHere && l->hasSearched())
        lines.add (describe (l->getLastSearch()));
    // Requests that are gone, and notes that are empty, add no line.
    for (const auto& request : l->getRequests())
        if (auto* r = request.get(); r != nullptr && r->getNote().isNotEmpty())
            lines.add (r->getNote());
    return lines.joinIntoString ("\n");
}

void WisedFileDialog::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Rows are refreshed first, so that no row keeps showing a request the list is about to
    // delete.
    listBox.updateContent();
    if (auto* l = list.get())
        folderEditor.show (l->getSearchFolders());

    const auto note = describeState();
    searchNote.setText (note, juce::dontSendNotification);
    searchNote.setTooltip (note);

    // Closing waits for the async update: during a replacement the old request is dropped before
    // its successor is filed, and the count can be zero for a moment.
    if (auto* l = list.get(); l != nullptr && l->getNumRequests() == 0)
        triggerAsyncUpdate();
}

void WisedFileDialog::handleAsyncUpdate()
{
    // Checked again after the change has finished: a successor filed in the meantime keeps the
    // dialog open.
    if (auto* l = list.get(); l != nullptr && l->getNumRequests() == 0)
        close();
}

void WisedFileDialog::buttonClicked (juce::Button* button)
{
    auto* l = list.get();

    if (button == &searchButton)
    {
        // A click with no pending request does nothing and leaves searchedHere unchanged.
        if (l != nullptr && l->getNumRequests() > 0)
        {
            // The subfolder toggle decides whether the search goes into subfolders.
            searchedHere = true;
            l->search (folderEditor.getPath(), subfoldersButton.getToggleState());
            // The note is updated at once, without waiting for a change message from the list.
            searchNote.setText (describeState(), juce::dontSendNotification);
        }
    }
    else if (button == &okButton)
    {
        // "ok" hands the results to the waiting clients, and "cancel" drops every request; in both
        // cases the dialog then closes even when the list is gone.
        if (l != nullptr)
            l->handOver();
        close();
    }
    else if (button == &cancelButton)
    {
        if (l != nullptr)
            l->dropAll();
        close();
    }
}

void WisedFileDialog::close()
{
    // The guard matters because close can be reached twice, for example from "ok" and then from
    // the async update once the requests are gone.
    if (closing)
        return;
    closing = true;
    // The dialog hides at once; the store deletes it later.
    setVisible (false);

    // Closing the modal display takes the backdrop away with the dialog; the store deletes the
    // dialog once this click is over. What another owner shows meanwhile stays.
    if (auto* provider = LayoutSlotProvider::findFor (this))
        if (auto* store = provider->getLayoutStore(); store != nullptr && store->getModalComponent() == this)
            provider->showModal (nullptr, nullptr, {}, {});
}

//==============================================================================
void WisedFileList::showSearchDialog (LayoutSlotProvider* provider)
{
    // Nothing opens without a provider or while no request is pending.
    if (provider == nullptr || getNumRequests() == 0)
        return;

    auto* store = provider->getLayoutStore();
    auto* editor = provider->getComponent();
    if (store == nullptr || editor == nullptr)
        return;

    // The list's dialog shows already (a call from its owner would close it): it lists new
    // requests itself.
    if (provider->getModalOwner() == this && store->getModalComponent() != nullptr)
        return;

    // One placement wherever the dialog is opened from: over the editor's content area, clear of
    // its tool bar and help line, less a margin. An editor without that slot has it over the whole.
    auto dialog = std::make_unique<WisedFileDialog> (this, getSearchFolders());
    // A margin of contentMargin pixels on every side.
    const juce::BorderSize<int> margin (WisedFileDialog::contentMargin);

    // Editors that have a content slot place the dialog in it; any other editor shows it over its
    // whole area.
    if (provider->hasSlot (LayoutSlotProvider::contentSlot))
        provider->showModalInSlot (dialog.get(), this, LayoutSlotProvider::contentSlot, margin);
    else
        provider->showModal (dialog.get(), this, {}, margin);

    // The store owns what it shows.
    if (store->getModalComponent() == dialog.get())
        juce::ignoreUnused (dialog.release());
}

juce::Component* WisedFileList::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // The list's own rows are built the same way as the dialog's, from the requests copied at its
    // last count.
    return rowFor (rowsCounted[row].get(), existing);
}
} // namespace vesk
