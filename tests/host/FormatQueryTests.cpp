// Questions each plug-in format answers through its own interface, below what JUCE's hosting
// classes show: the VST2 output pins, the VST3 MIDI-controller mapping and the VST3 editor's
// size limits.
#include "FormatObjects.h"
#include "HostedPlugin.h"

#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"

namespace
{
// Asks the VST2 effect directly for each output pin's properties: pin 0 must be active, stereo and
// speaker-arranged, which marks it as the first of a stereo pair, and pin 1 active and
// speaker-arranged only.
TEST (VST2Pins, OutputsAreOneStereoPair)
{
    HostedPlugin host (hostedFormatNamed ("VST2").value());
    ASSERT_TRUE (host.found());
    auto instance = host.createInstance();
    ASSERT_NE (instance, nullptr) << host.lastError;

    auto* effect = FormatObjects (*instance).effect;
    ASSERT_NE (effect, nullptr);

    const int expected[] = { kVstPinIsActive | kVstPinIsStereo | kVstPinUseSpeaker, kVstPinIsActive | kVstPinUseSpeaker };
    // Ties the combined flags to the bits 1, 2 and 4, so a header whose constants differ fails
    // here instead of showing up as a pin mismatch below.
    EXPECT_EQ (expected[0], 1 | 2 | 4);
    for (int pin = 0; pin < 2; ++pin)
    {
        // Zero-initialised so any flag the plug-in leaves unset reads as 0 in the comparison.
        VstPinProperties properties {};
        // The dispatcher answers 1 for a pin that exists and fills in its properties.
        ASSERT_EQ (effect->dispatcher (effect, effGetOutputProperties, pin, 0, &properties, 0.0f), 1) << pin;
        EXPECT_EQ (properties.flags, expected[pin]) << "output pin " << pin;
    }
    VstPinProperties none {};
    // Index 2 lies past the stereo pair, so the plug-in must refuse it with 0.
    EXPECT_EQ (effect->dispatcher (effect, effGetOutputProperties, 2, 0, &none, 0.0f), 0);

    // JUCE's VST2 host reads the pins into buses: one stereo output bus.
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
}

// The plug-in's edit controller, made from the module's factory and connected to the hosted
// component the way a host connects them.
class ConnectedController
{
public:
    // Each step may fail and return early, leaving controller or mapping null; the tests check
    // those pointers, and the destructor releases only what was obtained.
    explicit ConnectedController (juce::AudioPluginInstance& instance)
    {
        using namespace Steinberg;
        component = FormatObjects (instance).component;
        if (component == nullptr)
            return;

        TUID controllerId {};
        if (component->getControllerClassId (controllerId) != kResultTrue)
            return;

        // The module path inside the bundle is fixed to the x86_64 Linux binary; on any other
        // layout the library fails to open and no controller is made.
        const auto bundle = juce::File (QUELIX_VST3_BUNDLE).getChildFile ("Contents/x86_64-linux/Quelix.so");
        if (! library.open (bundle.getFullPathName()))
            return;
        auto getFactory = (IPluginFactory* (*)()) library.getFunction ("GetPluginFactory");
        if (getFactory == nullptr)
            return;

        IPluginFactory* factory = getFactory();
        void* made = nullptr;
        if (factory == nullptr || factory->createInstance (controllerId, Vst::IEditController::iid, &made) != kResultOk)
            return;
        controller = static_cast<Vst::IEditController*> (made);
        // Initialised with no host context.
        controller->initialize (nullptr);

        // The component and controller are connected only if both expose a connection point; a
        // point that is found is still released in the destructor.
        component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
        controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);
        if (componentPoint != nullptr && controllerPoint != nullptr)
            controllerPoint->connect (componentPoint);

        controller->queryInterface (Vst::IMidiMapping::iid, (void**) &mapping);
        // The factory is needed only to make the controller, so it is released once the controller
        // exists.
        factory->release();
    }

    // Teardown runs opposite to setup: disconnect before the points are released, and terminate
    // the controller before releasing it. The library member is destroyed after this body, so the
    // module stays loaded until the controller is gone.
    ~ConnectedController()
    {
        if (mapping != nullptr)
            mapping->release();
        if (controllerPoint != nullptr)
        {
            controllerPoint->disconnect (componentPoint);
            controllerPoint->release();
        }
        if (componentPoint != nullptr)
            componentPoint->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
    }

    // Null when the controller does not offer MIDI mapping or was never made.
    Steinberg::Vst::IMidiMapping* mapping = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;

private:
    juce::DynamicLibrary library;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
};

// Controller 1 on bus 0 must map on all 16 channels, and the set's size of 16 proves that no two
// channels share a parameter.
TEST (VST3MidiMapping, MapsControllerOneOnEveryChannelAndNothingOutsideTheTable)
{
    using namespace Steinberg;
    HostedPlugin host (hostedFormatNamed ("VST3").value());
    ASSERT_TRUE (host.found());
    auto instance = host.createInstance();
    ASSERT_NE (instance, nullptr) << host.lastError;

    ConnectedController connected (*instance);
    auto* mapping = connected.mapping;
    ASSERT_NE (mapping, nullptr);

    std::set<Vst::ParamID> ids;
    for (int16 channel = 0; channel < 16; ++channel)
    {
        Vst::ParamID id = 0;
        ASSERT_EQ (mapping->getMidiControllerAssignment (0, channel, 1, id), kResultTrue) << "channel " << channel;
        ids.insert (id);
    }
    EXPECT_EQ (ids.size(), 16u) << "each channel's controller 1 has a parameter of its own";

    struct Case
    {
        int32 bus;
        int16 channel;
        Vst::CtrlNumber controller;
    };
    // Each case lies outside the table: controller numbers past 129 or negative, channels past 15
    // or negative, and buses other than 0.
    const Case outside[] = {
        { 0, 0, 130 }, { 0, 0, 1000 }, { 0, 0, 32767 }, { 0, 0, -1 },
        { 0, 16, 1 }, { 0, -1, 1 }, { 0, 32767, 1 },
        { 1, 0, 1 }, { -1, 0, 1 },
    };
    for (const auto& c : outside)
    {
        // Only the result code is checked; the preset id merely shows up if the plug-in writes to
        // it.
        Vst::ParamID id = 12345;
        EXPECT_EQ (mapping->getMidiControllerAssignment (c.bus, c.channel, c.controller, id), kResultFalse)
            << "bus " << c.bus << ", channel " << c.channel << ", controller " << c.controller;
    }

    // The last entry of the table still answers.
    Vst::ParamID id = 0;
    // Channel 15 with controller 129 still maps, while 130 is refused above, so the table ends at
    // controller 129.
    EXPECT_EQ (mapping->getMidiControllerAssignment (0, 15, 129, id), kResultTrue);
}

// A VST3 host learns the editor's size limits only by asking: it proposes a size and the view
// answers the nearest size it accepts. The editor accepts anything from 200 x 100 up, below the
// size it opened at too.
TEST (VST3EditorView, AnswersTheSizeConstraintQueryWithTheEditorsLimits)
{
    using namespace Steinberg;
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the editor needs a display";

    HostedPlugin host (hostedFormatNamed ("VST3").value());
    ASSERT_TRUE (host.found());
    auto instance = host.createInstance();
    ASSERT_NE (instance, nullptr) << host.lastError;

    ConnectedController connected (*instance);
    ASSERT_NE (connected.controller, nullptr);
    // Asking the controller for its own view also covers the path a VST3 host takes, apart from
    // JUCE's hosting classes.
    IPlugView* view = connected.controller->createView (Vst::ViewType::kEditor);
    ASSERT_NE (view, nullptr);

    EXPECT_EQ (view->canResize(), kResultTrue);
    ViewRect opened;
    ASSERT_EQ (view->getSize (&opened), kResultTrue);
    EXPECT_EQ (opened.getWidth(), 800);
    EXPECT_EQ (opened.getHeight(), 600);

    struct Case
    {
        int32 width, height, acceptedWidth, acceptedHeight;
    };
    // Width and height are clamped independently: 199 x 600 becomes 200 x 600 and 800 x 99 becomes
    // 800 x 100. Sizes at or above the minimum come back unchanged, including 2400 x 1600, which
    // is larger than the opened 800 x 600.
    const Case cases[] = {
        { 150, 80, 200, 100 },   { 0, 0, 200, 100 },       { 199, 600, 200, 600 }, { 800, 99, 800, 100 },
        { 200, 100, 200, 100 },  { 300, 200, 300, 200 },   { 640, 480, 640, 480 }, { 2400, 1600, 2400, 1600 },
    };
    for (const auto& c : cases)
    {
        // The rectangle starts at 10, 20 so the test can check that the view moves only the right
        // and bottom edges.
        ViewRect rect (10, 20, 10 + c.width, 20 + c.height);
        EXPECT_EQ (view->checkSizeConstraint (&rect), kResultTrue);
        EXPECT_EQ (rect.left, 10);
        EXPECT_EQ (rect.top, 20);
        EXPECT_EQ (rect.getWidth(), c.acceptedWidth) << c.width << " x " << c.height;
        EXPECT_EQ (rect.getHeight(), c.acceptedHeight) << c.width << " x " << c.height;
    }

    // A size below the opened one is taken when the host sets it.
    ViewRect smaller (0, 0, 300, 200);
    // 300 x 200 is below the opened 800 x 600 and must still be taken, as getSize then reports.
    EXPECT_EQ (view->onSize (&smaller), kResultTrue);
    ViewRect now;
    ASSERT_EQ (view->getSize (&now), kResultTrue);
    EXPECT_EQ (now.getWidth(), 300);
    EXPECT_EQ (now.getHeight(), 200);

    // The view is released while the controller is still alive, before the ConnectedController
    // destructor terminates the controller.
    view->release();
}
} // namespace
