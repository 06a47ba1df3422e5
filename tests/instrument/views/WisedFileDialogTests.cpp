#include "framework/gui/FrubelLook.h"
#include "framework/gui/LayoutSlotProvider.h"
#include "framework/gui/LayoutStore.h"
#include "instrument/AudioFixtures.h"
#include "instrument/files/WisedFileList.h"
#include "instrument/views/WisedFileDialog.h"
#include "tests/instrument/views/ViewTestSupport.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestOutput.h"

#include <gtest/gtest.h>

namespace vesk
{
namespace
{
using namespace vesk::testing;

// A client waiting for files: takes every candidate and keeps what it is handed.
struct WaitingClient : FileReciever
{
    void receive (const juce::File& f) override { handed.add (f.getFullPathName()); }
    juce::StringArray handed;
};

// An editor of 800 x 600 with its own layout store, as the plug-in's editor has.
struct Editor : juce::Component, LayoutSlotProvider
{
    explicit Editor (LayoutStore& store) : LayoutSlotProvider (&store, this)
    {
        setSize (800, 600);
        setVisible (true);
    }
};

struct MissingFileDialog : ::testing::Test
{
    ~MissingFileDialog() override
    {
        editor.reset();
        test::pumpPending();
    }

    WisedFile* request (const juce::String& missingPath, FileReciever* receiver)
    {
        auto* r = new WisedFile (receiver);
        r->setFile (juce::File (missingPath));
        list->addFile (r);
        return r;
    }

    // The dialog the store shows, if it is the list's.
    WisedFileDialog* shownDialog() const { return dynamic_cast<WisedFileDialog*> (store.getModalComponent()); }

    // The row's highlight shows in the corner its rounded file box leaves free.
    static int cornerAlpha (WisedFileComponent& row) { return test::snapshot (row).getPixelAt (0, 0).getAlpha(); }

    static void click (juce::Button& button)
    {
        button.triggerClick();
        test::pumpPending();
    }

    TempFolder temp;
    juce::File pathFile = temp.file ("Vesk/path.xml");
    std::unique_ptr<WisedFileList> list = std::make_unique<WisedFileList> (juce::Array<juce::File> { pathFile }, pathFile);
    LayoutStore store;
    std::unique_ptr<Editor> editor = std::make_unique<Editor> (store);
    WaitingClient client;
};

TEST_F (MissingFileDialog, ShowsOnceInsideTheEditorAndListsLaterRequestsItself)
{
    list->showSearchDialog (editor.get());
    EXPECT_EQ (store.getModalComponent(), nullptr) << "nothing pending";

    request ("/gone/kick.wav", &client);
    list->showSearchDialog (nullptr);
    EXPECT_EQ (store.getModalComponent(), nullptr) << "no editor";

    list->showSearchDialog (editor.get());
    juce::Component::SafePointer<WisedFileDialog> dialog (shownDialog());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getBounds().getWidth(), 400);
    EXPECT_EQ (dialog->getBounds().getHeight(), 560) << "the editor less a margin";
    EXPECT_TRUE (editor->getLocalBounds().contains (editor->getLocalArea (dialog, dialog->getLocalBounds())));

    // A second request while the dialog shows: the same dialog stays and gains a row.
    request ("/gone/snare.wav", &client);
    list->dispatchPendingMessages(); // what the sample view hears, and the dialog too
    list->showSearchDialog (editor.get());
    EXPECT_EQ (shownDialog(), dialog.getComponent());
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_EQ (editor->getBackdrop().getNumChildComponents(), 1);

    auto& rows = dialog->getListBox();
    ASSERT_EQ (rows.getModel()->getNumRows(), 2);
    auto* second = dynamic_cast<WisedFileComponent*> (rows.getComponentForRowNumber (1));
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getCurrentFile(), juce::File ("/gone/snare.wav"));

    // Rows are kept while they show the same request.
    rows.updateContent();
    EXPECT_EQ (rows.getComponentForRowNumber (1), second);

    // Layout: rows over 60 % of the height, the folders below, four buttons along the bottom.
    struct Case
    {
        juce::Component& child;
        juce::Rectangle<int> bounds;
    };
    for (auto c : { Case { rows, { 0, 0, 400, 336 } },
                    Case { dialog->getFolderEditor(), { 0, 336, 400, 206 } },
                    Case { dialog->getSearchButton(), { 0, 542, 100, 18 } },
                    Case { dialog->getSubfoldersButton(), { 100, 542, 100, 18 } },
                    Case { dialog->getOkButton(), { 200, 542, 100, 18 } },
                    Case { dialog->getCancelButton(), { 300, 542, 100, 18 } } })
        EXPECT_EQ (c.child.getBounds(), c.bounds) << c.child.getName();

    // A missing candidate is highlighted.
    const auto image = test::snapshot (*dialog);
    test::writePng (image, "missing-file-dialog");
    EXPECT_GT (cornerAlpha (*second), 40);
}

TEST_F (MissingFileDialog, SearchThenOkHandsTheFilesOverAndCloses)
{
    const auto found = temp.file ("samples/drums/kick.wav");
    ASSERT_TRUE (found.create());
    request ("/gone/kick.wav", &client);
    request ("/gone/nowhere.wav", &client);
    list->showSearchDialog (editor.get());
    juce::Component::SafePointer<WisedFileDialog> dialog (shownDialog());
    ASSERT_NE (dialog, nullptr);

    // The file lies one folder down: found only with "include subfolders".
    juce::FileSearchPath folders;
    folders.add (temp.file ("samples"));
    dialog->getFolderEditor().setPath (folders);
    click (dialog->getSearchButton());
    EXPECT_EQ (list->getRequest (0)->getFile(), juce::File ("/gone/kick.wav"));

    click (dialog->getSubfoldersButton());
    EXPECT_TRUE (dialog->getSubfoldersButton().getToggleState());
    click (dialog->getSearchButton());
    ASSERT_EQ (list->getRequest (0)->getFile(), found);

    // The row follows its request and loses its highlight.
    auto* row = dynamic_cast<WisedFileComponent*> (dialog->getListBox().getComponentForRowNumber (0));
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getCurrentFile(), found);
    EXPECT_LT (cornerAlpha (*row), 20);

    click (dialog->getOkButton());
    EXPECT_EQ (client.handed, juce::StringArray (juce::String ("/gone/nowhere.wav"), found.getFullPathName())) << "last first";
    EXPECT_EQ (list->getNumRequests(), 0);
    EXPECT_EQ (dialog, nullptr) << "closed and deleted";
    EXPECT_EQ (store.getModalComponent(), nullptr);
    EXPECT_EQ (list->getSearchFolders().toString(), folders.toString()) << "the folders edited in the dialog";

    // A later missing file opens a new dialog.
    request ("/gone/hat.wav", &client);
    list->showSearchDialog (editor.get());
    EXPECT_NE (shownDialog(), nullptr);
}

TEST_F (MissingFileDialog, CancelDropsTheRequestsWithoutHandingAnything)
{
    request ("/gone/kick.wav", &client);
    request ("/gone/snare.wav", nullptr);
    list->showSearchDialog (editor.get());
    juce::Component::SafePointer<WisedFileDialog> dialog (shownDialog());
    ASSERT_NE (dialog, nullptr);
    ASSERT_NE (dialog->getListBox().getComponentForRowNumber (1), nullptr);

    click (dialog->getCancelButton());
    EXPECT_TRUE (client.handed.isEmpty());
    EXPECT_EQ (list->getNumRequests(), 0);
    EXPECT_EQ (dialog, nullptr);
}

TEST_F (MissingFileDialog, ADialogWhoseListIsGoneOnlyCloses)
{
    request ("/gone/kick.wav", &client);
    list->showSearchDialog (editor.get());
    juce::Component::SafePointer<WisedFileDialog> dialog (shownDialog());
    ASSERT_NE (dialog, nullptr);

    list.reset();
    dialog->getListBox().updateContent();
    EXPECT_EQ (dialog->getListBox().getComponentForRowNumber (0), nullptr) << "no rows without the list";
    click (dialog->getSearchButton());
    ASSERT_NE (dialog, nullptr);
    click (dialog->getOkButton());
    EXPECT_EQ (dialog, nullptr);
    EXPECT_TRUE (client.handed.isEmpty());
}
} // namespace
} // namespace vesk
