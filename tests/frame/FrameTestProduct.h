#pragma once

#include "frame/Product.h"
#include "frame/VeskFrame.h"

#include <functional>

namespace frame_test
{
// The smallest product: it saves one attribute and one child of its own and counts what the
// frame forwards to it.
class TestProduct : public vesk::Product
{
public:
    static constexpr const char* productName = "Testrument";

    explicit TestProduct (vesk::VeskFrame* frame, const juce::String& name = productName);
    ~TestProduct() override;

    juce::String getClassTag() const override { return "testproduct"; }
    void saveMembers (juce::XmlElement* own, int mode) override;
    void restoreMembers (juce::XmlElement* own, int mode, vesk::VeskHistory* history) override;

    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override { ++releases; }
    void reset() override;

    double level = 0.5;
    juce::String note { "first" };

    double preparedRate = 0.0;
    int preparedBlockSize = 0;
    int releases = 0;
    int resets = 0;
    std::function<void()> onReset;
    std::function<void (TestProduct&)> onDestroy;
};

// A frame with a test product attached (the frame owns the product).
template <typename Frame, typename ProductType = TestProduct>
struct Instance
{
    explicit Instance (const juce::String& name = TestProduct::productName)
        : frame (std::make_unique<Frame>()), product (new ProductType (frame.get(), name)) {}

    std::unique_ptr<Frame> frame;
    ProductType* product;
};

// An undoable step that does nothing, to see whether a history was cleared.
struct Step : juce::UndoableAction
{
    bool perform() override { return true; }
    bool undo() override { return true; }
};

inline void recordOneStep (juce::UndoManager& history)
{
    history.beginNewTransaction ("step");
    history.perform (new Step());
}
} // namespace frame_test
