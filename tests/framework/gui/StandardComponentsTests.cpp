/*
 * Checks that JUCE's stock components, painted under the shared look, show their texts once each
 * and readably. Each test builds a component (a label, an alert, a file chooser, an audio device
 * selector), paints it with its children into an image over an opaque colour and reads areas back
 * with the text-pixel helper, which reports lines, text colour, background and contrast. The
 * fixture provides painting, a depth-first search for visible descendants of a type, and a check
 * for one line at contrast 4.5 or more. Most tests also write their picture as a PNG for a person
 * to inspect.
 */
#include "framework/gui/FrubelLook.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestOutput.h"
#include "tests/support/TextPixels.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

#include <functional>

namespace vesk
{
namespace
{
using test::readText;

// JUCE's own components as the look draws them.
struct StandardComponents : ::testing::Test
{
    FrubelLook::Ptr look { getSharedLookAndFeel() };

    // The component and its children over an opaque background.
    static juce::Image picture (juce::Component& c, juce::Colour background = colourBase)
    {
        // The cleared image is filled first so that translucent parts blend onto a known colour;
        // passing true paints at full opacity whatever alpha the component has.
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (background);
        c.paintEntireComponent (g, true);
        return image;
    }

    // Every visible component below c (c excluded) of type T, depth first.
    template <typename T>
    static juce::Array<T*> visibleChildrenOf (juce::Component& c)
    {
        juce::Array<T*> found;
        // A std::function lets the lambda call itself; a hidden child is skipped with everything
        // beneath it, while a matching visible child is still searched, so nested matches are
        // found too.
        std::function<void (juce::Component&)> walk = [&] (juce::Component& parent) {
            for (auto* child : parent.getChildren())
            {
                if (! child->isVisible())
                    continue;
                if (auto* t = dynamic_cast<T*> (child))
                    found.add (t);
                walk (*child);
            }
        };
        walk (c);
        return found;
    }

    // One line of text, readable on its background.
    static void expectOneReadableLine (const juce::Image& image, juce::Rectangle<int> area, const juce::String& what)
    {
        const auto text = readText (image, area);
        EXPECT_EQ (text.lines.size(), 1) << what;
        // 4.5 is the WCAG AA contrast ratio for normal-sized text.
        EXPECT_GE (text.contrast, 4.5) << what << ": " << text.text.toDisplayString (false) << " on "
                                       << text.background.toDisplayString (false);
    }
};

TEST_F (StandardComponents, LabelsDrawInTheirOwnColoursAndTransparentOnesStayUnseen)
{
    juce::Label label ({}, "Kick drum");
    label.setBounds (0, 0, 120, 20);
    auto text = readText (picture (label), label.getLocalBounds());
    EXPECT_EQ (text.text, colourWhite) << "white unless the label says otherwise";
    EXPECT_EQ (text.background, colourBase) << "no background of its own";

    label.setColour (juce::Label::textColourId, colourBlack);
    label.setColour (juce::Label::backgroundColourId, colourLightGrey);
    text = readText (picture (label), label.getLocalBounds());
    EXPECT_EQ (text.background, colourLightGrey);
    // Near-equality in contrast is used rather than exact colour because the anti-aliased glyph
    // edges blend into the grey.
    EXPECT_LT (test::contrastRatio (text.text, colourBlack), 1.1) << "black, but for the edges of the glyphs";
    EXPECT_EQ (text.lines.size(), 1);

    // As JUCE keeps an alert's copy of its message for screen readers: nothing shows.
    for (auto id : { juce::Label::textColourId, juce::Label::backgroundColourId, juce::Label::outlineColourId })
        label.setColour (id, juce::Colours::transparentBlack);
    // With all three colours transparent, the label painted over transparent black must match a
    // cleared image pixel for pixel.
    juce::Image clear (juce::Image::ARGB, label.getWidth(), label.getHeight(), true);
    EXPECT_EQ (test::countDifferences (picture (label, juce::Colours::transparentBlack), clear), 0);
}

TEST_F (StandardComponents, AnAlertShowsItsTitleAndMessageOnceInReadableColours)
{
    if (! test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "an alert window is a window of its own";

    juce::AlertWindow alert ("File already exists", "There's already a file called: /home/me/kick.wav",
                             juce::MessageBoxIconType::WarningIcon);
    alert.addButton ("Overwrite", 1);
    alert.addButton ("Cancel", 0);

    const auto image = picture (alert);
    test::writePng (image, "alert");

    // buttonsTop starts at the alert's bottom and moves up to the highest button, so the text area
    // ends above the buttons.
    int buttonsTop = alert.getHeight();
    for (auto* button : visibleChildrenOf<juce::Button> (alert))
        buttonsTop = juce::jmin (buttonsTop, button->getY());

    // The area is inset 10 at each side and 6 at the top, and it ends 4 above the buttons, since 6
    // + (buttonsTop - 10) = buttonsTop - 4.
    const auto text = readText (image, { 10, 6, alert.getWidth() - 20, buttonsTop - 10 });
    EXPECT_EQ (text.lines.size(), 2) << "the title and the message, each once";
    EXPECT_GE (text.contrast, 4.5) << text.text.toDisplayString (false) << " on " << text.background.toDisplayString (false);

    // The label JUCE keeps for screen readers adds no pixel.
    auto labels = visibleChildrenOf<juce::Label> (alert);
    ASSERT_EQ (labels.size(), 1);
    // Hiding the only visible label must leave the picture unchanged, proving that the label adds
    // no pixels.
    labels[0]->setVisible (false);
    EXPECT_EQ (test::countDifferences (picture (alert), image), 0);

    for (auto* button : visibleChildrenOf<juce::Button> (alert))
        expectOneReadableLine (image, test::areaIn (alert, *button).reduced (3), button->getButtonText());
}

TEST_F (StandardComponents, AFileChooserShowsItsTextsOnceInReadableColours)
{
    const auto folder = juce::File::createTempFile ("chooser");
    // JUCE creates missing parent folders, so making this subfolder also turns the temporary file
    // name into a folder.
    ASSERT_TRUE (folder.getChildFile ("loops").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("kick.wav").replaceWithText ("k"));
    ASSERT_TRUE (folder.getChildFile ("snare.wav").replaceWithText ("s"));

    {
        // The inner scope destroys the browser and dialog before the folder they list is deleted.
        juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                            folder, nullptr, nullptr);
        juce::Component parent;
        parent.setSize (600, 500);
        juce::FileChooserDialogBox box ("open audio file", {}, browser, false,
                                        browser.findColour (juce::AlertWindow::backgroundColourId), &parent);
        box.setBounds (parent.getLocalBounds());

        auto lists = visibleChildrenOf<juce::FileListComponent> (browser);
        ASSERT_EQ (lists.size(), 1);
        auto& list = *lists[0];
        // The list fills asynchronously, so messages are pumped until it holds three rows, the
        // subfolder and the two files, and then once more so the rows' components are updated.
        ASSERT_TRUE (test::pumpUntil ([&] { return list.getModel()->getNumRows() == 3; }));
        test::pumpPending();

        auto editors = visibleChildrenOf<juce::TextEditor> (browser);
        ASSERT_EQ (editors.size(), 1);
        // Typing a name gives the file name box text to read.
        editors[0]->insertTextAtCaret ("kick.wav"); // as typed

        const auto image = picture (box);
        test::writePng (image, "file-chooser");

        // The header with the chooser's title.
        expectOneReadableLine (image, { 0, 0, box.getWidth(), test::areaIn (box, browser).getY() }, "title");

        auto paths = visibleChildrenOf<juce::ComboBox> (browser);
        ASSERT_EQ (paths.size(), 1);
        EXPECT_TRUE (paths[0]->getText().contains ("chooser"));
        expectOneReadableLine (image, test::areaIn (box, *paths[0]).reduced (3), "path box");

        expectOneReadableLine (image, test::areaIn (box, *editors[0]).reduced (3), "typed file name");

        auto labels = visibleChildrenOf<juce::Label> (browser);
        // Only the label reading "file:" is kept.
        labels.removeIf ([] (auto* label) { return label->getText() != "file:"; });
        ASSERT_EQ (labels.size(), 1);
        expectOneReadableLine (image, test::areaIn (box, *labels[0]), "file label");

        for (int row = 0; row < 3; ++row)
            if (auto* item = list.getComponentForRowNumber (row))
                expectOneReadableLine (image, test::areaIn (box, *item), "row " + juce::String (row));

        // The files' size and date columns, which JUCE places at 70 and 80 percent of a row wider
        // than 450 pixels. The folder has none.
        for (int row = 0; row < 3; ++row)
        {
            // The subfolder has no size or date to check.
            if (list.directoryContentsList.getFile (row).isDirectory())
                continue;
            auto* item = list.getComponentForRowNumber (row);
            ASSERT_NE (item, nullptr);
            const auto area = test::areaIn (box, *item);
            ASSERT_GT (area.getWidth(), 450) << "a row too narrow for the columns";
            // For a row 560 wide, the size column starts at 392 and the date column at 448, so the
            // size area is 448 - 392 - 8 = 48 wide and the date area 560 - 8 - 448 = 104.
            const auto sizeX = juce::roundToInt ((float) area.getWidth() * 0.7f);
            const auto dateX = juce::roundToInt ((float) area.getWidth() * 0.8f);
            expectOneReadableLine (image, area.withX (area.getX() + sizeX).withWidth (dateX - sizeX - 8), "size column, row " + juce::String (row));
            expectOneReadableLine (image, area.withX (area.getX() + dateX).withWidth (area.getWidth() - 8 - dateX), "date column, row " + juce::String (row));
        }

        // A disabled button ("Open" with no file chosen) is dimmed on purpose.
        for (auto* button : visibleChildrenOf<juce::TextButton> (box))
            if (button->isEnabled())
                expectOneReadableLine (image, test::areaIn (box, *button).reduced (3), button->getButtonText());
    }

    folder.deleteRecursively();
}

TEST_F (StandardComponents, TheAudioDeviceSettingsAreReadable)
{
    // As the Standalone's settings dialog shows it: on the window colour of the look.
    struct Window : juce::Component
    {
        // Fills with the look's window colour so texts are judged against the background the
        // settings dialog shows them on.
        void paint (juce::Graphics& g) override { g.fillAll (findColour (juce::ResizableWindow::backgroundColourId)); }
    } window;

    juce::AudioDeviceManager devices;
    // In JUCE's order: 0 to 2 input and 0 to 2 output channels, the MIDI input list shown, no MIDI
    // output selector, channels as stereo pairs, and the advanced options not hidden behind a
    // button.
    juce::AudioDeviceSelectorComponent selector (devices, 0, 2, 0, 2, true, false, true, false);
    window.setSize (500, 450);
    selector.setBounds (window.getLocalBounds());
    window.addAndMakeVisible (selector);

    const auto image = picture (window);
    test::writePng (image, "audio-settings");

    // The labels and the boxes' texts in the look's white, once each.
    juce::Component* midiInputs = nullptr;
    for (auto* label : visibleChildrenOf<juce::Label> (window))
    {
        // Labels without text have nothing to read.
        if (label->getText().isEmpty())
            continue;
        const auto text = readText (image, test::areaIn (window, *label));
        EXPECT_EQ (text.lines.size(), 1) << label->getText();
        EXPECT_EQ (text.text, colourWhite) << label->getText();
        // The MIDI list is found through the label attached to it, and is checked after the loop.
        if (label->getText().startsWith ("Active MIDI inputs"))
            midiInputs = label->getAttachedComponent();
    }

    // The MIDI inputs' first line: the first input, or what the list shows without any, "(No MIDI
    // inputs available)", which JUCE writes in a fixed grey straight on the window colour.
    ASSERT_NE (midiInputs, nullptr);
    const auto list = test::areaIn (window, *midiInputs);
    // The top half of the list, shrunk by 2, holds its first line.
    expectOneReadableLine (image, list.withHeight (list.getHeight() / 2).reduced (2), "the MIDI inputs' line");
}
} // namespace
} // namespace vesk
