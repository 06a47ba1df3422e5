#pragma once

#include "frame/AudioProcessorLight.h"
#include "framework/gui/FrubelLook.h"
#include "framework/gui/LayoutStore.h"
#include "framework/objects/IdObject.h"
#include "framework/objects/PropertySource.h"
#include "framework/objects/VeskHistory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace vesk
{
class Product;

// The plug-in's processor base: what stands between the host's plug-in wrapper and the product.
// It owns the product and everything that belongs to one plug-in instance rather than to the
// product: the undo history, the frame lock, the command manager with its key mappings, the menu
// bar model, the layout store, a counted reference to the shared look, the editor size and the
// bypass and full-screen flags. It answers the host's name and program questions from the
// product, forwards prepare and release, and writes and reads the host state.
//
// The product attaches itself (setProduct) in its own constructor, before the host uses the
// frame.
//
// The host is told of every edit, undo and redo recorded in the history, and of the changes a
// person makes that the history does not record (bypass, a reset, the editor's size), as a
// change of state that is not a parameter, so that it knows there is something to save.
class VeskFrame : public AudioProcessorLight,
                  public virtual juce::ChangeBroadcaster,
                  public juce::ChangeListener,
                  public juce::ApplicationCommandManager,
                  public juce::MenuBarModel,
                  public virtual IdObject,
                  public PropertySource,
                  public LayoutStore
{
public:
    // Editor sizes a state may set; anything outside is clamped into this range.
    static constexpr int minimumEditorSize = 100;
    static constexpr int maximumEditorSize = 8192;

    VeskFrame();
    ~VeskFrame() override;

    // Attaches the product; the frame owns it from then on. Attaching a different product
    // deletes the one attached before.
    void setProduct (Product* newProduct);
    Product* getProduct() const noexcept { return product.get(); }

    juce::CriticalSection& getLock() noexcept { return lock; }

    // The state lock: held around a whole restore of a state, around writing the state for the
    // host, and around every read of the whole state made on the message thread for a
    // comparison or a copy, so that a restore on a thread of the host's never changes the state
    // while it is read whole. It is taken before the frame lock and every other lock, and never
    // by a thread that holds one of them; the audio thread never takes it. The message thread
    // holds it only while it reads the state: never around file work, menus, dialogs or
    // listener calls that may run them.
    juce::CriticalSection& getStateLock() noexcept { return stateLock; }
    VeskHistory& getHistory() noexcept { return history; }
    LayoutStore& getLayoutStore() noexcept { return *this; }
    FrubelLook* getLook() const noexcept { return look.get(); }

    bool isBypassed() const noexcept { return bypassed.load(); }

    // Stores the flag and tells listeners asynchronously; a flag that changes is reported to the
    // host as a change of state. Takes no lock: the audio road reads the flag once at the start
    // of each block.
    void setBypassed (bool shouldBeBypassed);

    // Resets the product and empties the history, with a synchronous change message before and
    // after, and tells the host the state changed. Always true.
    bool resetAll();

    // Tells the host, soon and on the message thread, that the state it saves has changed in a
    // way the history does not record. Callable from any thread and under any lock; several
    // calls before the message is delivered make one report, and a state the host restores
    // meanwhile cancels it (that state is the host's own).
    void tellHostOfStateChange();

    // The editor writes its size here while it is resized on the message thread, and a host's
    // state calls read and write it on the host's thread: each number is atomic.
    int getEditorWidth() const noexcept { return editorWidth.load(); }
    int getEditorHeight() const noexcept { return editorHeight.load(); }
    void setEditorSize (int width, int height);

    bool isFullScreen() const noexcept { return fullScreen; }
    void setFullScreen (bool shouldBeFullScreen) noexcept { fullScreen = shouldBeFullScreen; }

    // How many host input channels the studio frame's audio-in endpoint takes.
    int getInputChannelCount() const noexcept { return inputChannelCount; }

    virtual bool wantsHistoryPanel() { return historyPanel; }

    // AudioProcessor
    const juce::String getName() const override;
    const juce::String getProgramName (int index) override;
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;

    // AudioProcessorLight
    bool isParameterFlagClear (int index) override;
    void restoreStateFromXml (juce::XmlElement& state) override;
    std::unique_ptr<juce::XmlElement> createStateXml() override;

    // ChangeListener: products may listen through the frame; the frame itself acts on none.
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    // MenuBarModel: the command manager's categories and their commands.
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int menuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

private:
    // Hears the history's change messages on the message thread.
    struct HistoryWatcher : juce::ChangeListener
    {
        explicit HistoryWatcher (VeskFrame& f);
        ~HistoryWatcher() override;
        void changeListenerCallback (juce::ChangeBroadcaster*) override;
        VeskFrame& frame;
    };

    void tellHostOfHistoryChange();

    // Delivers tellHostOfStateChange's report outside every lock of the caller.
    struct HostTeller : juce::AsyncUpdater
    {
        explicit HostTeller (VeskFrame& f) : frame (f) {}
        ~HostTeller() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override;
        VeskFrame& frame;
    };

    void reportStateChangeToHost();
    // Applies a state whose root is the product's (the body of restoreStateFromXml).
    void applyState (juce::XmlElement& state);

    FrubelLook::Ptr look;
    std::atomic<int> editorHeight { 500 };
    std::atomic<int> editorWidth { 900 };
    int inputChannelCount = 2;
    bool fullScreen = false;
    std::unique_ptr<Product> product;
    VeskHistory history;
    juce::CriticalSection lock;
    juce::CriticalSection stateLock;
    std::atomic<bool> bypassed { false };
    bool historyPanel = true;
    HistoryWatcher historyWatcher { *this };
    HostTeller hostTeller { *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (VeskFrame)
    JUCE_DECLARE_NON_COPYABLE (VeskFrame)
};
} // namespace vesk
