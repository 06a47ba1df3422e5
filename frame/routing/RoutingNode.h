#pragma once

#include "framework/objects/List.h"
#include "parameters/AudioItem.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace vesk
{
class NodePort;
class PositionBroadcaster;
class RoutingNode;
class NodeConnection;

// The input or the output ports of one node, in creation order. The concrete node owns its
// ports as members; the list only points at them.
class PortList
{
public:
    explicit PortList (RoutingNode& owner);
    ~PortList();

    // The node the list belongs to, or null once it is gone.
    RoutingNode* getOwner() const noexcept;

    int size() const noexcept { return ports.size(); }
    NodePort* getPort (int index) const noexcept { return ports[index]; }
    int indexOf (const NodePort* port) const noexcept { return ports.indexOf (const_cast<NodePort*> (port)); }

    void addPort (NodePort* port);
    void removePort (NodePort* port);

private:
    juce::Array<NodePort*> ports;
    juce::WeakReference<RoutingNode> owner;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PortList)
    JUCE_DECLARE_NON_COPYABLE (PortList)
};

// A list that groups routing nodes (a concrete group supplies the list operations). A node
// recognises it in setList; while its marking switch is on, its nodes keep the in-closure mark
// the render-order builder gives them.
class RoutingNodeGroup : public virtual List
{
public:

    void setMarkingEnabled (bool shouldMark) noexcept { marking = shouldMark; }
    bool isMarkingEnabled() const noexcept { return marking; }

private:
    bool marking = false;
};

// One unit of the routing web: an audio item with input and output ports, the nodes it feeds and
// is fed by, and the counters with which the web orders the nodes (chain counter) and
// synchronises their rendering block by block (readiness counter).
class RoutingNode : public AudioItem
{
    // First of all members: the port lists take weak references to the node while it is built.
    JUCE_DECLARE_WEAK_REFERENCEABLE (RoutingNode)

public:
    static const juce::String ClassName;

    explicit RoutingNode (const juce::Uuid& id);
    ~RoutingNode() override;

    // XmlAble: the element's tag and "type" follow getClassTag; addToXml and restoreFromParent
    // use this class's members directly, so overrides further down run only where called.
    void addToXml (juce::XmlElement* parent, int mode) override;
    void restoreFromParent (juce::XmlElement* parent, int mode, VeskHistory* history) override;
    juce::String getClassTag() const override;
    void restoreMembers (juce::XmlElement* element, int mode, VeskHistory* history) override;
    void saveMembers (juce::XmlElement* element, int mode) override;

    // Lists and trash
    void movedToList (List* list) override;
    void setList (List* list);
    void onTrashed (bool undoable, VeskHistory* history) override;
    void showContextMenu (const juce::MouseEvent&) override {}
    // Also closes the node's quick editor windows.
    void setActive (bool shouldBeActive) override;
    void prepare (int blockSize, double sampleRate) override;

    // The node's own operations
    virtual bool dependsOn (const RoutingNode* other) const;
    virtual void collectConnections (juce::Array<NodeConnection*>& connections) const;
    virtual bool isRoutable() const { return true; }
    virtual juce::String getClassTypeName() const { return "routingnode"; }
    virtual bool isChainLink() { return false; }
    virtual RoutingNode* getSingleSuccessor() { return nullptr; }
    virtual void release() {}
    // Brings the node's open editor window forward, or opens one over the event's component with
    // the node's editor content; false when the node has no editor.
    virtual bool openQuickEditor (const juce::MouseEvent& e);
    virtual juce::Component* createQuickEditorComponent (juce::Component* c) { return createEditorComponent (c); }
    virtual juce::Component* createEditorComponent (juce::Component*) { return nullptr; }
    virtual NodePort* findPortById (const juce::Uuid& id) const;
    virtual void collectPorts (juce::Array<NodePort*>& ports) const;
    virtual void rebuildNodeLists();
    virtual void resetChainCounter (bool inClosure);
    virtual void finishChain();
    virtual void prepareForRender (int blockSize);
    virtual void renderNode() = 0;
    // Sizes the node's storage for blocks of up to this length, so that later blocks within it
    // allocate nothing. Called when the web is prepared, off the audio thread.
    virtual void allocateStorage (int maximumBlockSize) { juce::ignoreUnused (maximumBlockSize); }
    virtual void collectUpstreamNodes (juce::Array<RoutingNode*>& nodes) const;
    virtual void collectDownstreamNodes (juce::Array<RoutingNode*>& nodes) const;

    void finishRender() noexcept;
    void collectUpstreamClosure (juce::Array<RoutingNode*>& nodes, const RoutingNode* root);

    PortList& getInputs() noexcept { return inputs; }
    PortList& getOutputs() noexcept { return outputs; }
    const PortList& getInputs() const noexcept { return inputs; }
    const PortList& getOutputs() const noexcept { return outputs; }

    const juce::Array<RoutingNode*>& getUpstreamNodes() const noexcept { return upstreamNodes; }
    const juce::Array<RoutingNode*>& getDownstreamNodes() const noexcept { return downstreamNodes; }

    PositionBroadcaster& getPosition() noexcept { return *position; }
    RoutingNodeGroup* getGroup() const noexcept { return group; }

    bool isMinimized() const noexcept { return minimized; }
    void setMinimized (bool shouldBeMinimized) noexcept { minimized = shouldBeMinimized; }
    bool isInClosure() const noexcept { return inClosure; }

    juce::CriticalSection& getNodeLock() noexcept { return nodeLock; }

    int getReadinessCounter() const noexcept { return readinessCounter.load (std::memory_order_acquire); }
    int getChainCounter() const noexcept { return chainCounter; }

    // The name of the attribute holding the id of the port at index in the output (direction 1)
    // or input (direction 0) list.
    static juce::String getPortAttributeName (int direction, int index);

private:
    PortList inputs;
    PortList outputs;
    // Where the node's view sits; held by pointer so the model needs no graphics header.
    std::unique_ptr<PositionBroadcaster> position;
    RoutingNodeGroup* group = nullptr;
    juce::Array<RoutingNode*> upstreamNodes;
    juce::Array<RoutingNode*> downstreamNodes;
    juce::CriticalSection nodeLock;
    // Atomic so that a parallel render pass can release nodes from several threads.
    std::atomic<int> readinessCounter { 0 };
    int chainCounter = 0;
    bool minimized = false;
    bool inClosure = true;

    void closeQuickEditors();
};
} // namespace vesk
