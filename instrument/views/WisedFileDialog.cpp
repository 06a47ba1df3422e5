#include "instrument/views/WisedFileDialog.h"

#include "framework/gui/FrubelLook.h"
#include "framework/gui/LayoutSlotProvider.h"
#include "framework/gui/LayoutStore.h"
#include "instrument/files/RegularFile.h"
#include "instrument/files/WisedFileList.h"

namespace vesk
{
namespace
{
juce::File candidateOf (const WisedFile* request)
{
    return request != nullptr ? request->getFile() : juce::File();
}

bool namesAFolder (const juce::File& file)
{
    return file == juce::File() || file.isDirectory();
}
} // namespace

//==============================================================================
WisedFileComponent::WisedFileComponent (WisedFile* r)
    : juce::FilenameComponent ({}, candidateOf (r), true, namesAFolder (candidateOf (r)), false, {}, {}, "wised"),
      request (r)
{
    if (r != nullptr)
        r->addChangeListener (this);

    addListener (this);
}

WisedFileComponent::~WisedFileComponent()
{
    removeListener (this);

    if (auto* r = request.get())
        r->removeChangeListener (this);
}

WisedFile* WisedFileComponent::getRequest() const
{
    return request.get();
}

void WisedFileComponent::paint (juce::Graphics& g)
{
    if (! isRegularFile (candidateOf (request.get())))
        g.fillAll (colourHighlightTranslucent);
}

void WisedFileComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (auto* r = request.get())
        setCurrentFile (r->getFile(), true, juce::dontSendNotification);

    repaint();
}

void WisedFileComponent::filenameComponentChanged (juce::FilenameComponent* component)
{
    if (auto* r = request.get())
        r->filenameComponentChanged (component);
}

//==============================================================================
WisedFileDialog::Rows::Rows (WisedFileList* l)
    : list (l)
{
}

int WisedFileDialog::Rows::getNumRows()
{
    auto* l = list.get();
    return l != nullptr ? l->getNumRows() : 0;
}

juce::Component* WisedFileDialog::Rows::refreshComponentForRow (int row, bool selected, juce::Component* existing)
{
    if (auto* l = list.get())
        return l->refreshComponentForRow (row, selected, existing);

    delete existing;
    return nullptr;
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

    folderEditor.setPath (folders);
    addAndMakeVisible (folderEditor);

    for (auto* b : { &okButton, &cancelButton })
    {
        b->addListener (this);
        addAndMakeVisible (*b);
    }

    addAndMakeVisible (listBox);
    listBox.updateContent();

    if (l != nullptr)
        l->addChangeListener (this);
}

WisedFileDialog::~WisedFileDialog()
{
    if (auto* l = list.get())
    {
        l->removeChangeListener (this);
        l->setSearchFolders (folderEditor.getPath());
    }

    // Rows go while the requests they show still exist.
    listBox.setModel (nullptr);
}

void WisedFileDialog::paint (juce::Graphics& g)
{
    g.fillAll (colourBaseDark);
}

void WisedFileDialog::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto buttonWidth = w / 4;

    listBox.setBounds (0, 0, w, (int) (h * 0.6));
    searchButton.setBounds (0, h - rowHeight, buttonWidth, rowHeight);
    subfoldersButton.setBounds (searchButton.getRight(), h - rowHeight, buttonWidth, rowHeight);
    okButton.setBounds (subfoldersButton.getRight(), h - rowHeight, buttonWidth, rowHeight);
    cancelButton.setBounds (okButton.getRight(), h - rowHeight, w - okButton.getRight(), rowHeight);
    folderEditor.setBounds (0, listBox.getBottom(), w, h - listBox.getHeight() - rowHeight);
}

void WisedFileDialog::changeListenerCallback (juce::ChangeBroadcaster*)
{
    listBox.updateContent();
}

void WisedFileDialog::buttonClicked (juce::Button* button)
{
    auto* l = list.get();

    if (button == &searchButton)
    {
        if (l != nullptr && l->getNumRequests() > 0)
            l->search (folderEditor.getPath(), subfoldersButton.getToggleState());
    }
    else if (button == &okButton)
    {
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
    setVisible (false);

    // Closing the modal display takes the backdrop away with the dialog; the store deletes the
    // dialog once this click is over.
    if (auto* provider = LayoutSlotProvider::findFor (this))
        provider->showModal (nullptr, nullptr, {}, {});
}

//==============================================================================
void WisedFileList::showSearchDialog (LayoutSlotProvider* provider)
{
    if (provider == nullptr || pending.isEmpty())
        return;

    auto* store = provider->getLayoutStore();
    auto* editor = provider->getComponent();
    if (store == nullptr || editor == nullptr)
        return;

    if (auto* shown = dynamic_cast<WisedFileDialog*> (store->getModalComponent()))
        if (provider->getModalOwner() == this && shown->isVisible())
            return;

    auto dialog = std::make_unique<WisedFileDialog> (this, getSearchFolders());
    const auto w = juce::jmin (WisedFileDialog::preferredWidth, editor->getWidth() - 2 * WisedFileDialog::editorMargin);
    const auto h = juce::jmin (WisedFileDialog::preferredHeight, editor->getHeight() - 2 * WisedFileDialog::editorMargin);
    if (w > 0 && h > 0)
        dialog->setSize (w, h);

    provider->showModal (dialog.release(), this, {}, {});
}

juce::Component* WisedFileList::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    auto* request = pending[row];

    if (auto* shown = dynamic_cast<WisedFileComponent*> (existing))
        if (request != nullptr && shown->getRequest() == request)
            return shown;

    delete existing;
    return request != nullptr ? new WisedFileComponent (request) : nullptr;
}
} // namespace vesk
