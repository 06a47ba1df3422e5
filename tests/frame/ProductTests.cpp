/*
 * Tests the product base class through frame_test::Instance, which each test builds to get a frame
 * and its test product. The tests cover the help-delay parameter and its language text, the
 * per-product folders, the rows of the global settings page, presets, and the default-state file,
 * including the alert shown when it cannot be written. TemporaryHome points HOME at a throwaway
 * folder so default files land there, and LogCatcher collects log lines. The message-pump helpers
 * let alerts appear and close between checks. The language table is shared by the whole process,
 * so the last test empties it again after filling it.
 */
#include "tests/frame/FrameTestProduct.h"
#include "tests/frame/TemporaryHome.h"

#include "frame/Preset.h"
#include "frame/Translate.h"
#include "parameters/views/ParameterPropertyComp.h"

#include "tests/support/LogCatcher.h"
#include "tests/support/MessagePump.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

namespace
{
using frame_test::TestProduct;
using Instance = frame_test::Instance<vesk::VeskFrame>;

TEST (Product, HelpDelayParameterAndItsTextFromTheLanguageFile)
{
    // No language file exists for this product, so its description is the missing-text marker.
    Instance instance;
    // The help delay is the product's own parameter, not a host parameter: the host list checked
    // below stays empty.
    auto& delay = instance.product->getHelpDelay();

    EXPECT_EQ (delay.getName(), "helpDelay");
    EXPECT_DOUBLE_EQ (delay.getValue(), 0.2);
    EXPECT_DOUBLE_EQ (delay.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (delay.getMaximum(), 2.0);
    EXPECT_EQ (delay.getDisplayName(), "help delay");
    EXPECT_EQ (delay.getDescription(), "!! shared.helpDelay !!");

    EXPECT_EQ (instance.product->getName(), "Testrument");
    // The version is a float, so it is compared with float tolerance; the preset test below shows
    // the same value widened to double.
    EXPECT_FLOAT_EQ (instance.product->getVersion(), 1.7f);
    EXPECT_EQ (instance.product->getFrame(), instance.frame.get());
    // A product built without a preset list answers null here rather than an empty list.
    EXPECT_EQ (instance.product->getPresetList(), nullptr);
    EXPECT_EQ (instance.product->getNumParameters(), 0);
    // Index 0 is already out of range for an empty parameter list and must give null.
    EXPECT_EQ (instance.product->getParameter (0), nullptr);
}

TEST (Product, FoldersFollowTheProductName)
{
    // The temporary home must exist before the instance, so the default file path is taken under
    // the throwaway HOME.
    const TemporaryHome home;
    Instance instance ("Other Product");

    // The product folder is a fixed system path with the product name appended, not affected by
    // HOME.
    EXPECT_EQ (instance.product->getProductFolder(), juce::File ("/opt/Vesk/Other Product"));
    EXPECT_EQ (instance.product->getDefaultFile(), home.getFolder().getChildFile (".config/Vesk/Other Product/default.xml"));
    // Asking for the default file creates no folder; .config appears only once something is saved.
    EXPECT_FALSE (home.getFolder().getChildFile (".config").exists());
}

TEST (Product, SettingsPageHoldsTheSaveButtonAndTheHelpDelayRow)
{
    Instance instance;
    auto& product = *instance.product;
    // Both names give the same text, so the settings page heading and the property section match.
    EXPECT_EQ (product.getGlobalSettingsName(), "global settings");
    EXPECT_EQ (product.getPropertySectionName(), "global settings");

    juce::OwnedArray<juce::PropertyComponent> rows;
    // rows takes ownership of the returned components and deletes them when the test ends.
    rows.addArray (product.getGlobalPropertyComponents());
    // Exactly two rows, in this order: the save button at index 0, then the help-delay row.
    ASSERT_EQ (rows.size(), 2);

    auto* delayRow = dynamic_cast<vesk::ParameterPropertyComp*> (rows[1]);
    ASSERT_NE (delayRow, nullptr);
    // The row's slider is bound to the product's own parameter object, compared by address.
    EXPECT_EQ (delayRow->getSlider().getParameter(), &product.getHelpDelay());
    EXPECT_EQ (delayRow->getName(), "help delay");

    auto* button = dynamic_cast<vesk::Product::SafeDefaultButton*> (rows[0]);
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getName(), "save current state as default");
    EXPECT_EQ (button->getButtonText(), "save");
}

TEST (Product, PresetsHoldTheHostParametersAndRestoreTheProductToo)
{
    Instance instance;
    auto& product = *instance.product;

    // The caller owns the returned preset; unique_ptr deletes it at the end.
    std::unique_ptr<vesk::Preset> preset (product.createPreset());
    ASSERT_NE (preset, nullptr);
    const auto& element = preset->getElement();
    EXPECT_EQ (element.getTagName(), "preset");
    EXPECT_EQ (element.getStringAttribute ("type"), "Testrument");
    // The float 1.7f is widened to double before writing, so the text is the float's exact value
    // 1.7000000476837158203 and not the decimal 1.7.
    EXPECT_EQ (element.getStringAttribute ("version"), "1.7000000476837158203");
    ASSERT_EQ (element.getNumChildElements(), 1);
    EXPECT_EQ (element.getChildElement (0)->getTagName(), "parameters");
    // The single child is the frame's plugin parameter list, which is empty because the test
    // product registers no host parameters.
    EXPECT_EQ (element.getChildElement (0)->getStringAttribute ("name"), "pluginParameters");
    EXPECT_EQ (element.getChildElement (0)->getNumChildElements(), 0);

    juce::XmlElement stored ("preset");
    stored.setAttribute ("level", 0.875);
    stored.createNewChildElement ("note")->setAttribute ("text", "from preset");
    // Only a stored element is passed, with no preset object; level and note are restored from its
    // attributes and its child.
    product.applyPreset (nullptr, &stored, &instance.frame->getHistory());
    EXPECT_EQ (product.level, 0.875);
    EXPECT_EQ (product.note, "from preset");

    // With no element at all nothing is restored, so level keeps 0.875.
    product.applyPreset (nullptr, nullptr, nullptr);
    EXPECT_EQ (product.level, 0.875);
}

TEST (Product, DefaultStateIsWrittenWithoutAskingAndReadBack)
{
    // The temporary home comes first, so the default file and the folders leading to it are
    // created inside it.
    const TemporaryHome home;
    Instance instance;
    auto& product = *instance.product;
    const auto file = product.getDefaultFile();

    product.level = 0.3;
    // saveDefault writes without asking for confirmation and creates the missing folders on the
    // way.
    product.saveDefault();
    ASSERT_TRUE (file.existsAsFile());

    auto root = juce::parseXML (file.loadFileAsString());
    ASSERT_NE (root, nullptr);
    // The product's element sits one level down, inside an outer element with the same tag.
    EXPECT_EQ (root->getTagName(), product.getTagName());
    ASSERT_EQ (root->getNumChildElements(), 1);
    EXPECT_EQ (root->getChildElement (0)->getTagName(), product.getTagName());
    EXPECT_EQ (root->getChildElement (0)->getDoubleAttribute ("level"), 0.3);

    product.level = 0.9;
    product.loadDefault();
    EXPECT_EQ (product.level, 0.3);

    // A file that is not XML, not ours, or cut inside a closing tag changes nothing.
    const auto saved = file.loadFileAsString();
    // Keeps the text up to the last "</" plus one more character, so the closing tag is cut after
    // its first letter; the loop below checks that such a cut is not applied.
    const auto cut = saved.substring (0, saved.lastIndexOf ("</") + 3);
    for (const juce::String& text : { juce::String ("not xml at all"), juce::String ("<other level=\"0.1\"/>"),
                                      juce::String(), cut })
    {
        ASSERT_TRUE (file.replaceWithText (text));
        product.level = 0.6;
        product.loadDefault();
        // The text is streamed into the failure message, so a failing case shows which input it
        // was.
        EXPECT_EQ (product.level, 0.6) << text;
    }

    // A missing file is not an error either: level keeps 0.6.
    file.deleteFile();
    product.loadDefault();
    EXPECT_EQ (product.level, 0.6);
}

// A default state that cannot be saved where it goes (a folder stands there, or a link that leads
// back to itself) is said in one line and in an alert, and nothing there changes.
TEST (Product, ADefaultStateThatCannotBeSavedIsSaidInALineAndOnScreen)
{
    // The alert needs a window system; without a display the test is skipped, not failed.
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the alert needs a display";

    // Each case plants something at the default path that saving cannot replace, together with the
    // reason text that both the log line and the alert must give.
    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> make;
        const char* why;
    };
    const Case cases[] = {
        { "a folder", [] (const juce::File& f) { ASSERT_TRUE (f.getChildFile ("kept").createDirectory()); }, "it is a folder" },
        { "a link to itself", [] (const juce::File& f) { ASSERT_EQ (::symlink ("default.xml", f.getFullPathName().toRawUTF8()), 0); },
          "it is a link that leads back to itself" },
        { "two links to each other", [] (const juce::File& f) {
              // default.xml links to other.xml and other.xml links back, so the two links form a
              // loop.
              ASSERT_EQ (::symlink ("other.xml", f.getFullPathName().toRawUTF8()), 0);
              ASSERT_EQ (::symlink ("default.xml", f.getSiblingFile ("other.xml").getFullPathName().toRawUTF8()), 0);
          }, "it is a link that leads back to itself" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh home for each case, so what one case plants cannot affect the next.
        const TemporaryHome home;
        Instance instance;
        auto& product = *instance.product;
        const auto file = product.getDefaultFile();
        // The parent folder must exist before a folder or link can be planted at the file's own
        // path.
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        c.make (file);

        LogCatcher log;
        product.saveDefault();
        // Exactly one log line: the failure is reported once.
        ASSERT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
        EXPECT_EQ (log.lines[0], "Quelix: the current state could not be saved as the default state in "
                                     + file.getFullPathName() + ": " + c.why + ".");

        juce::AlertWindow* alert = nullptr;
        // The alert appears asynchronously, so the message loop is pumped until it becomes the
        // modal component.
        ASSERT_TRUE (vesk::test::pumpUntil ([&alert] {
            alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            return alert != nullptr;
        }));
        EXPECT_EQ (alert->getName(), "save current state as default");
        // The title and message, as the label JUCE keeps of them for screen readers holds them.
        juce::StringArray texts;
        for (auto* child : alert->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                texts.add (label->getText());
        EXPECT_EQ (texts.joinIntoString ("|"), "save current state as default. The current state could not be saved as the default state in \"" + file.getFullPathName()
                                            + "\": " + c.why + ".");
        // The alert is closed, and the loop pumped until nothing is modal, so it does not carry
        // over into the next case.
        alert->exitModalState (1);
        vesk::test::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
        vesk::test::pumpPending();

        // Nothing was added: the parent holds one entry (the folder or the link), or two for the
        // pair of links.
        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"),
                   juce::String (c.what) == "two links to each other" ? 2 : 1);
        // In the folder case, the folder's content is untouched as well.
        EXPECT_TRUE (juce::String (c.what) != "a folder" || file.getChildFile ("kept").isDirectory());
    }
}

// The alert saying a default state was not saved, still open when the instance goes, goes with
// it: nothing of it is left, and nothing is modal any more.
TEST (Product, TheAlertOfADefaultStateNotSavedGoesWithTheInstance)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the alert needs a display";

    const TemporaryHome home;
    // Held by unique_ptr so the instance can be destroyed while its alert is still open.
    auto instance = std::make_unique<Instance>();
    const auto file = instance->product->getDefaultFile();
    // A folder created at the default file's path makes the save fail.
    ASSERT_TRUE (file.getChildFile ("kept").createDirectory());

    LogCatcher log;
    instance->product->saveDefault();
    // A SafePointer becomes null when the component it points to is deleted, which is what the
    // check after reset relies on.
    juce::Component::SafePointer<juce::Component> alert;
    ASSERT_TRUE (vesk::test::pumpUntil ([&alert] {
        alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        return alert != nullptr;
    }));

    instance.reset();
    EXPECT_EQ (alert.getComponent(), nullptr) << "the alert outlived its instance";
    // Pending messages are run so any deferred teardown has finished before checking that nothing
    // is modal.
    vesk::test::pumpPending();
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

// The language file is read by the first product of the process only: later instances cost no
// read and share the table it filled.
TEST (Product, OnlyTheFirstProductOfTheProcessReadsTheLanguageFile)
{
    Instance first;
    // The table is replaced after the first instance; if the second instance read the language
    // file again, this text would be lost.
    vesk::Translate::getInstance()->setTable (juce::JSON::parse (R"({"shared": {"helpDelay": "kept"}})"));

    Instance second;
    EXPECT_EQ (vesk::Translate::getText ("shared", "helpDelay"), "kept");
    EXPECT_EQ (second.product->getHelpDelay().getDescription(), "kept");
    // An empty table is restored so later tests in the process start with no texts.
    vesk::Translate::getInstance()->setTable ({});
}
} // namespace
