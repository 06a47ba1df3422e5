/*
 * Tests that the panel a product creates shows one slider per offered parameter, stacked so the
 * last offered parameter is on top in full-width rows of equal height. They also check that it
 * lays out nothing when the product offers no parameters or its frame is gone.
 */
#include "frame/views/ParameterSourceGUI.h"

#include "frame/VeskFrame.h"
#include "parameters/SimpleParameter.h"
#include "tests/frame/FrameTestProduct.h"
#include "tests/parameters/views/ViewFixtures.h"

namespace vesk
{
namespace
{
using Box = juce::Rectangle<int>;

// A product that offers the parameters the test gives it.
struct OfferingProduct : frame_test::TestProduct
{
    using TestProduct::TestProduct;

    Parameter* getParameter (int index) override { return offered[index]; }
    int getNumParameters() override { return offered.size(); }

    // The panel reads the parameters through the two overrides above, so filling this before
    // createGUI decides which sliders it builds.
    juce::Array<Parameter*> offered;
};

TEST (ParameterSourceGUI, OneRowPerParameterTheLastOnTop)
{
    frame_test::Instance<VeskFrame, OfferingProduct> instance;
    SimpleParameter a ("a", 0.0, 1.0, 0.1), b ("b", 0.0, 1.0, 0.5), c ("c", 0.0, 1.0, 0.9);
    instance.product->offered = { &a, &b, &c };

    auto gui = instance.product->createGUI();
    auto* panel = dynamic_cast<ParameterSourceGUI*> (gui.get());
    ASSERT_NE (panel, nullptr);
    panel->setSize (200, 90);

    ASSERT_EQ (panel->getNumSliders(), 3);
    const Parameter* expectedTopDown[] = { &c, &b, &a };
    for (int k = 0; k < 3; ++k)
    {
        auto* slider = dynamic_cast<ToolbarSlider*> (panel->getSlider (k));
        ASSERT_NE (slider, nullptr);
        EXPECT_EQ (slider->getParameter(), expectedTopDown[k]);
        // A height of 90 over three rows gives 30 each, so row k spans y = 30k to 30k + 30, and c
        // (k = 0) is at y = 0.
        EXPECT_EQ (slider->getBounds(), Box (0, k * 30, 200, 30));
    }

    test::paintToPng (*panel, "parameter-source-gui");
}

TEST (ParameterSourceGUI, NoParametersOrNoProductLaysOutNothing)
{
    frame_test::Instance<VeskFrame> instance;
    ParameterSourceGUI panel (instance.product);
    panel.setSize (200, 90);
    EXPECT_EQ (panel.getNumSliders(), 0);
    EXPECT_EQ (panel.getNumChildComponents(), 0);

    frame_test::Instance<VeskFrame, OfferingProduct> gone;
    SimpleParameter a ("a", 0.0, 1.0, 0.1);
    gone.product->offered = { &a };
    ParameterSourceGUI orphan (gone.product);
    orphan.setSize (200, 90);
    EXPECT_EQ (orphan.getNumSliders(), 1);

    // The frame is reset and the callback is called by hand so the panel looks again; once the
    // frame is gone it is expected to keep no slider.
    gone.frame.reset();
    orphan.changeListenerCallback (nullptr);
    EXPECT_EQ (orphan.getNumSliders(), 0);
}
} // namespace
} // namespace vesk
