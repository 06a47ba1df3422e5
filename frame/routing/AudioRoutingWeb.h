#pragma once

#include "frame/routing/RoutingWebRenderer.h"

namespace vesk
{
// The web of the studio frame: one output node, whose audio output feeds the host, and a render
// list holding exactly the nodes that feed it, each after all of its upstream nodes.
//
// Per block, under the frame lock on the audio thread: prepareBlock (n), then render(). Off the
// audio thread (prepareToPlay): rebuildRenderList(), then prepareToRender (maximum block size).
class AudioRoutingWeb : public RoutingWebRenderer
{
public:
    explicit AudioRoutingWeb (RoutingNode* outputNode = nullptr);
    ~AudioRoutingWeb() override;

    void setOutputNode (RoutingNode* node) noexcept { outputNode = node; }
    RoutingNode* getOutputNode() const noexcept { return outputNode; }

    void rebuildRenderList() override;

private:
    RoutingNode* outputNode;
};
} // namespace vesk
