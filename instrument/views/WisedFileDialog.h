#pragma once

#include "instrument/files/WisedFileList.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{
class WisedFile;

// One row of the missing-file dialog: the request's current candidate in an editable file box,
// highlighted while that file does not exist. Typing or browsing hands the choice to the
// request, which takes it when its receiver would; a new candidate of the request shows here.
class WisedFileComponent : public juce::FilenameComponent,
                           public juce::ChangeListener,
                           private juce::FilenameComponentListener
{
public:
    explicit WisedFileComponent (WisedFile* request);
    ~WisedFileComponent() override;

    void paint (juce::Graphics& g) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    WisedFile* getRequest() const;

    // A file dropped on the row becomes a file inside JUCE: one whose path is longer than any
    // path to a file can be is left out (with a line saying so).
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    void filenameComponentChanged (juce::FilenameComponent*) override;

    // The list deletes requests on "ok" and "cancel"; a row never calls one that is gone.
    juce::WeakReference<WisedFile> request;

    JUCE_DECLARE_NON_COPYABLE (WisedFileComponent)
};

// The dialog that finds missing files: a row per pending request, the search folders, a few lines
// that say that the folders could not be saved (a full disk), what the last search did and what
// became of candidates (found in several places, not the same file, still being read), and the
// buttons "search" (looks for every request's file name in the folders, with their subfolders when
// "include subfolders" is on), "ok" (hands the results to the waiting clients) and "cancel" (drops
// the requests). Folder edits are the list's search folders at once, and every dialog shows the
// list's. "ok" and "cancel" close the editor's modal display that shows the dialog, and so does
// the list once nothing is missing any more. The reading of candidates stops when the last dialog
// leaves its editor.
class WisedFileDialog : public juce::Component,
                        public juce::Button::Listener,
                        public juce::ChangeListener,
                        private juce::AsyncUpdater
{
public:
    // The dialog fills the editor's content area less this margin on every side, whenever it
    // is opened, and follows the area when the editor is resized.
    static constexpr int contentMargin = 10;

    // Rows of text the note about the last search has.
    static constexpr int noteRows = 3;

    // The line shown after a search.
    static juce::String describe (const WisedFileList::SearchResult& result);

    WisedFileDialog (WisedFileList* list, const juce::FileSearchPath& folders);
    ~WisedFileDialog() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // Shown in an editor or taken off it (the editor closing): the list counts the dialogs shown.
    void parentHierarchyChanged() override;
    void buttonClicked (juce::Button* button) override;
    // The list changed: rows follow, before any request they show is deleted, and so do the note
    // and the folders; with no request left the dialog closes (once the change is over: a request
    // that is replaced is dropped before its successor is filed).
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // The note as it stands: why the search folders could not be saved (when they could not),
    // what the last search did, then the notes of the requests.
    juce::String describeState() const;

    juce::ListBox& getListBox() { return listBox; }
    juce::FileSearchPathListComponent& getFolderEditor() { return folderEditor; }
    juce::TextButton& getSearchButton() { return searchButton; }
    juce::TextButton& getSubfoldersButton() { return subfoldersButton; }
    juce::TextButton& getOkButton() { return okButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }
    juce::Label& getSearchNote() { return searchNote; }

private:
    // The list box's model: the requests as they were when the rows were last counted, one copy
    // of the list taken then (none once the list is gone: it may be deleted at shutdown before
    // the dialog). A row reads the request of that count, never one counted later.
    struct Rows : juce::ListBoxModel
    {
        explicit Rows (WisedFileList* l);
        int getNumRows() override;
        void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
        juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;

        juce::WeakReference<WisedFileList> list;
        juce::Array<juce::WeakReference<WisedFile>> counted;
    };

    void close();
    void handleAsyncUpdate() override;

    bool closing = false;
    // Whether the list counts this dialog as shown.
    bool shown = false;
    // Whether "search" was clicked here: a search of an earlier dialog says nothing here.
    bool searchedHere = false;

    juce::WeakReference<WisedFileList> list;
    Rows rows;
    juce::ListBox listBox;
    // The search folders. Folders dropped on it become files inside JUCE: those whose paths are
    // longer than any path to a file can be are left out (with a line saying so). Each edit a
    // person makes goes to onEdit at once.
    struct FolderEditor : juce::FileSearchPathListComponent
    {
        // Shows the folders as they are elsewhere (the list's): no edit.
        void show (const juce::FileSearchPath& folders);
        void filesDropped (const juce::StringArray& files, int x, int y) override;
        // JUCE's folder list tells of no edit, but every edit ends in its list box counting the
        // rows again: that is where an edit is seen.
        int getNumRows() override;

        std::function<void (const juce::FileSearchPath&)> onEdit;
        juce::String shownFolders;
    };

    FolderEditor folderEditor;
    juce::Label searchNote;
    juce::TextButton searchButton { "search" };
    juce::TextButton subfoldersButton { "include subfolders" };
    juce::TextButton okButton { "ok" };
    juce::TextButton cancelButton { "cancel" };

    JUCE_DECLARE_NON_COPYABLE (WisedFileDialog)
};
} // namespace vesk
