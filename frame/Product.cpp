/*
 * Implements the product base. The constructor hands the product to its frame and loads the
 * product folder's language file into the shared text table. Presets carry the frame's host
 * parameter list and then the product's own members as XML in preset mode. Saving the default
 * state runs on the message thread: saveDefault asks through an async menu when the file exists,
 * writeDefaultFile checks the path, serialises the state under the state lock and writes it, and
 * saveDefaultAndSayWhyNot logs and alerts on failure. The frame is held weakly, so methods reach
 * it through getFrame and skip its part once it is gone.
 */
#include "frame/Product.h"

#include "frame/Preset.h"
#include "frame/Translate.h"
#include "frame/VeskFrame.h"
#include "framework/gui/EditorAlert.h"
#include "framework/objects/BoundedFile.h"

#include <cerrno>
#include <sys/stat.h>

namespace vesk
{
Product::Product (VeskFrame* frameToUse, const juce::String& name)
    : helpDelay ("helpDelay", 0.0, 2.0, 0.2),
      frame (frameToUse)
{
    jassert (frameToUse != nullptr);

    setName (name);

    // The assert is active only in debug builds, so a null frame is checked again here; without
    // one no frame takes ownership of the product.
    if (frameToUse != nullptr)
        frameToUse->setProduct (this);

    // getProductFolder is built from getName, so setName must come first; a path already read or
    // tried by an earlier product is skipped, and the table stays as it is.
    Translate::getInstance()->loadLanguageFileOnce (getProductFolder().getChildFile (Translate::languageFileName));

    helpDelay.setDisplayName ("help delay");
    // Looked up after the load above, so this product's language file can supply the text; a
    // missing key yields the marker "!! shared.helpDelay !!".
    helpDelay.setDescription (Translate::getText ("shared", "helpDelay"));
}

Product::~Product()
{
    // Cleared first so the settings button and any pending overwrite-menu callback see null while
    // the rest of the product is destroyed.
    masterReference.clear();
}

float Product::getVersion()
{
    return (float) getVersionNumber();
}

Parameter* Product::getParameter (int) { return nullptr; }
int Product::getNumParameters() { return 0; }

juce::String Product::getInfoText()
{
    Translate::Variables facts;
    facts.set ("product", getName());
    facts.set ("version", juce::String (getVersionNumber()));
    facts.set ("build", getBuildId());
    // An empty section reads the default section; $product$, $version$ and $build$ in that text
    // take the values set above.
    return Translate::getText ("", "info", facts);
}

juce::String Product::getGlobalSettingsName() { return "global settings"; }

Preset* Product::createPreset()
{
    // The unique_ptr owns the preset until release hands it to the caller.
    auto preset = std::make_unique<Preset> (getName(), (double) getVersion());

    // Without a frame the preset holds no parameters.
    if (auto* f = getFrame())
        f->getPluginParameters().createXml (&preset->getElement(), xmlMode::preset);

    return preset.release();
}

juce::CriticalSection* Product::getStateLock()
{
    auto* f = getFrame();
    return f != nullptr ? &f->getStateLock() : nullptr;
}

void Product::applyPreset (PresetListBase*, juce::XmlElement* preset, VeskHistory* history)
{
    if (preset == nullptr)
        return;

    if (auto* f = getFrame())
        f->getPluginParameters().restoreFromXml (preset, xmlMode::preset, history);

    restoreMembers (preset, xmlMode::preset, history);
}

VeskFrame* Product::getFrame() const
{
    return frame.get();
}

juce::File Product::getProductFolder()
{
    return getCommonDataFolder().getChildFile (getName());
}

juce::File Product::getDefaultFile()
{
    return getUserDataFolder().getChildFile (getName()).getChildFile ("default.xml");
}

void Product::saveDefault()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! getDefaultFile().existsAsFile())
    {
        // Without an existing file there is nothing to overwrite, so it is written at once.
        saveDefaultAndSayWhyNot();
        return;
    }

    juce::PopupMenu menu;
    menu.addItem (1, "overwrite current settings?");

    // The menu answers later, when the product may already be gone; the weak reference makes the
    // callback do nothing then.
    juce::WeakReference<Product> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options(), [self] (int result) {
        // A dismissed menu gives 0, so only choosing item 1 writes.
        if (result == 1 && self != nullptr)
            self->saveDefaultAndSayWhyNot();
    });
}

void Product::saveDefaultAndSayWhyNot()
{
    const auto written = writeDefaultFile();
    if (written.wasOk())
        return;

    const auto path = getDefaultFile().getFullPathName();
    writeLogLine ("Quelix: the current state could not be saved as the default state in " + quoteForLog (path) + ": "
                  + written.getErrorMessage() + ".");
    showKeptAlert (alert,
                   juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::WarningIcon)
                       .withTitle ("save current state as default")
                       .withMessage ("The current state could not be saved as the default state in \"" + path
                                     + "\": " + written.getErrorMessage() + ".")
                       .withButton ("OK"),
                   nullptr);
}

juce::Result Product::writeDefaultFile()
{
    const auto file = getDefaultFile();

    // What stands at the path may not take a file: the state written beside it could not be put
    // in its place.
    struct stat info {};
    // stat follows links, so a looping chain fails with ELOOP; any other failure, such as a
    // missing file, falls through to be created below.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 && errno == ELOOP)
        return juce::Result::fail ("it is a link that leads back to itself");
    if (file.isDirectory())
        return juce::Result::fail ("it is a folder");

    if (! file.existsAsFile())
        if (const auto made = file.create(); made.failed())
            return juce::Result::fail ("it could not be made (" + made.getErrorMessage() + ")");

    // Only the serialisation runs under the lock; the disk write follows outside it.
    std::unique_ptr<juce::XmlElement> root (createElement());
    {
        // Read whole while no restore on another thread changes it; the file is written after.
        const ScopedStateLock sl (*this);
        addToXml (root.get(), xmlMode::preset);
    }
    return root->writeTo (file) ? juce::Result::ok() : juce::Result::fail ("it could not be written");
}

void Product::loadDefault()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto root = readPresetXml (getDefaultFile()))
        restoreFromParent (root.get(), xmlMode::preset, nullptr);
}

Product::SafeDefaultButton::SafeDefaultButton (Product* productToSave)
    : juce::ButtonPropertyComponent ("save current state as default", false),
      product (productToSave)
{
}

Product::SafeDefaultButton::~SafeDefaultButton() = default;

juce::String Product::SafeDefaultButton::getButtonText() const { return "save"; }

void Product::SafeDefaultButton::buttonClicked()
{
    // A click after the product is destroyed does nothing.
    if (auto* p = product.get())
        p->saveDefault();
}
} // namespace vesk
