#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "framework/objects/DraggableObject.h"

namespace vesk
{
class TaggedItemBase;
class TaggedItemHandler;
class VeskHistory;

// The descriptions drags carry (compared ignoring case). Every drag this program starts is a
// "veskdndsource" drag; its content is in the payload below.
namespace dragDescriptions
{
    inline const juce::String source { "veskdndsource" };
    inline const juce::String object { "veskdndobject" };
    inline const juce::String treeItem { "frubeltreeitem" };
    inline const juce::String chainElement { "pluginchainelement" };
    inline const juce::String browserFiles { "browserfiles" };
} // namespace dragDescriptions

// The one drag payload of the process: the dragged objects (held weakly: an object deleted
// meanwhile simply drops out), file paths, the undo history of the place the drag came from and
// the mouse modifiers at its start. As a component it draws the drag image.
class MarduneTreeItemDragAndDropComponent : public juce::Component,
                                            public juce::DeletedAtShutdown
{
public:
    // Side of one entry of the drag image.
    static constexpr int imageCellSize = 64;

    // The instance, emptied of objects and files (history and modifiers stay), to be filled for
    // a new drag.
    static MarduneTreeItemDragAndDropComponent* beginNewPayload();

    void addDraggableObject (DraggableObject* object) { addObject (object); }
    void addObject (DraggableObject* object);
    void addFile (const juce::String& path);
    void setHistory (VeskHistory* history);
    VeskHistory* getHistory() const;
    void setModifiers (juce::ModifierKeys m) noexcept { modifiers = m; }
    juce::ModifierKeys getModifiers() const noexcept { return modifiers; }

    juce::StringArray getFiles() const { return files; }
    juce::StringArray getAllFiles() const { return files; }
    // The dragged objects still alive, in the order added.
    juce::Array<DraggableObject*> getObjects() const;
    // The dragged objects that are tagged items, in the order added.
    juce::Array<TaggedItemBase*> getTaggedItems() const;

    // The tag queries take the first tagged item, in the order added, whose tag type equals the
    // given one ignoring case.
    bool hasTagNamed (const juce::String& type) const;
    juce::String getTagValue (const juce::String& type) const;
    // That item's value read as an XML document; null when there is none or it is no XML.
    std::unique_ptr<juce::XmlElement> createXmlOfTag (const juce::String& type) const;

    // Whether the handler is interested in any of the tagged items.
    bool hasTagAcceptedBy (TaggedItemHandler* handler) const;
    // Tells the first tagged item that its drop is finished.
    void notifyFirstTag();
    // Forgets objects and files.
    void clear();

    // Starts a drag of the payload in the outermost drag container above source. False (and the
    // payload kept as it is) without a container, during another drag, or with nothing to drag.
    bool startDrag (juce::Component* source);
    // The drag image: one cell per file and object; objects show their icons, files nothing.
    juce::Image createDragImage();

    void paint (juce::Graphics&) override;

    // Made and deleted through the singleton (getInstance, JUCE's shutdown) only.
    MarduneTreeItemDragAndDropComponent();
    ~MarduneTreeItemDragAndDropComponent() override;

    JUCE_DECLARE_SINGLETON (MarduneTreeItemDragAndDropComponent, false)

private:
    TaggedItemBase* findTag (const juce::String& type) const;

    juce::CriticalSection lock;
    juce::ModifierKeys modifiers;
    juce::Array<juce::WeakReference<DraggableObject>> objects;
    juce::StringArray files;
    juce::WeakReference<VeskHistory> history;

    JUCE_DECLARE_NON_COPYABLE (MarduneTreeItemDragAndDropComponent)
};

} // namespace vesk
