#pragma once

#include "frame/DataFolders.h"
#include "framework/objects/PresetSource.h"
#include "framework/objects/PropertySource.h"
#include "framework/objects/SimpleNamableObject.h"
#include "framework/objects/XmlAble.h"
#include "parameters/ParameterSource.h"
#include "parameters/SimpleParameter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vesk
{
class Preset;
class PresetListBase;
class VeskFrame;
class VeskHistory;

// The base of every product built on the framework: the layer through which the frame and the
// editor reach the instrument without knowing it. It owns the "helpDelay" parameter, offers the
// global settings page with its "save current state as default" button, writes and reads
// "default.xml", knows the product's data folders and loads the language file into the text
// table.
//
// The concrete product supplies its name (through the constructor), prepare and release, and its
// own XML form (the XmlAble operations), which the frame writes into the host state.
class Product : public virtual XmlAble,
                public ParameterSource,
                public juce::MouseListener,
                public PresetSource,
                public virtual PropertySource,
                public virtual SimpleNamableObject
{
public:
    // Attaches the product to frame (which must not be null and owns it from then on) and reads
    // the language file into the shared text table, unless an earlier product of the process
    // already read it.
    Product (VeskFrame* frame, const juce::String& name);
    ~Product() override;

    virtual float getVersion();

    // The editor's parts the product provides, each owned by the caller: its content view (by
    // default a panel with one slider per parameter the product offers), the help bar (a
    // StatusBar) and the toolbar (a FrameToolbar on the product's frame).
    virtual std::unique_ptr<juce::Component> createGUI();
    virtual std::unique_ptr<juce::Component> createStatusBar();
    virtual std::unique_ptr<juce::Component> createToolbar();

    virtual void prepareToPlay (double sampleRate, int blockSize) = 0;
    virtual void releaseResources() = 0;
    virtual void reset() {}

    // The host's reset: forget what the audio road carries from one block to the next (filter
    // memory, tails). Called under the frame lock; must not allocate or touch files.
    virtual void resetAudio() {}

    // ParameterSource: the product offers no parameters of its own by default.
    Parameter* getParameter (int index) override;
    int getNumParameters() override;

    // A text built from the text table with product facts filled in.
    virtual juce::String getInfoText();

    // The settings page: the section "global settings" with the "save" button and the
    // "help delay" row. The caller owns the components.
    virtual juce::Array<juce::PropertyComponent*> getGlobalPropertyComponents();
    virtual juce::String getGlobalSettingsName();

    juce::String getPropertySectionName() override { return getGlobalSettingsName(); }
    juce::Array<juce::PropertyComponent*> getPropertyComponents() override { return getGlobalPropertyComponents(); }

    // PresetSource: a new preset of the product's name and version holding the host parameter
    // list (preset mode).
    Preset* createPreset() override;

    // The frame's state lock (none once the frame has begun its destruction).
    juce::CriticalSection* getStateLock() override;

    // PresetListListener: restores the host parameter list and then the product's own members
    // from the preset element (preset mode), recording into history when one is given.
    void applyPreset (PresetListBase* sender, juce::XmlElement* preset, VeskHistory* history) override;

    // After a host state has been applied (through the preset it holds): takes on the ids the
    // state carries for the product's own objects, so that an unchanged instance saves the
    // state it was given. Nothing by default.
    virtual void adoptStateIds (const juce::XmlElement& /*state*/) {}

    // The frame the product belongs to; null once the frame has begun its destruction.
    VeskFrame* getFrame() const;

    // The product's preset list; none by default.
    virtual PresetListBase* getPresetList() { return nullptr; }

    // Saves the current state as "default.xml" in the user's product folder; when the file
    // exists, asks first (one menu item) and writes only when the user confirms. A state that
    // cannot be saved there (a folder or a loop of links stands at the path, say) is said in one
    // line and in an alert.
    virtual void saveDefault();

    // Restores the state saved by saveDefault; a missing or unreadable file changes nothing.
    virtual void loadDefault();

    // Writes "default.xml" without asking; answers why not when the file was not written.
    juce::Result writeDefaultFile();

    // The product's folder under the common maker folder (factory files, the language file) and
    // its "default.xml".
    juce::File getProductFolder();
    juce::File getDefaultFile();

    SimpleParameter& getHelpDelay() noexcept { return helpDelay; }

    // The settings page's button that saves the current state as the default state.
    class SafeDefaultButton : public juce::ButtonPropertyComponent
    {
    public:
        explicit SafeDefaultButton (Product* product);
        ~SafeDefaultButton() override;

        juce::String getButtonText() const override;
        void buttonClicked() override;

    private:
        juce::WeakReference<Product> product;
    };

private:
    void saveDefaultAndSayWhyNot();

    SimpleParameter helpDelay;
    juce::WeakReference<VeskFrame> frame;
    // The alert saying a default state was not saved, while it is open: it closes with the
    // product.
    std::unique_ptr<juce::AlertWindow> alert;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Product)
    JUCE_DECLARE_NON_COPYABLE (Product)
};
} // namespace vesk
