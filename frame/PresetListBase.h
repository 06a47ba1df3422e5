#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

#include "frame/Preset.h"
#include "frame/PresetFolderScan.h"
#include "framework/objects/DraggableObject.h"
#include "framework/objects/MessageThreadBatch.h"
#include "framework/objects/PresetSource.h"
#include "framework/objects/TaggedItemBase.h"
#include "framework/objects/VeskHistory.h"
#include "framework/objects/XmlAble.h"

namespace vesk
{
class Product;

/** The presets of one product: a factory and a user folder of preset files, the current preset
    and the current preset file, snapshots of the state kept in memory, and the listeners every
    preset that becomes current is handed to (the product, which applies it).

    Its element in the host state is "presetlistbase" with "type" (the list's name), "id",
    "lastfile" (the current preset file, read as savedTextToPath reads paths) and one "preset"
    child holding the current state.

    Everything here runs on the message thread, except what a host's state calls do (saveMembers
    and restoreMembers through the frame), which may run on a thread of the host's: the current
    preset, the current file and the cached state test are guarded by a lock of the list's own,
    held only to read or swap them. Every preset of the state (for the state test, a snapshot, a
    saved preset, the host state and an undo step) is built under the source's state lock, which
    a restore holds throughout; it is never held around file work or listener calls. Menus and
    file choosers are asynchronous and answer through callbacks. */
class PresetListBase : public XmlAble,
                       public juce::ChangeListener,
                       public TaggedItemSource,
                       public TaggedItemHandler,
                       public DraggableObject
{
public:
    /** Answers a chosen, loaded or saved preset; null when there was none. */
    using PresetCallback = std::function<void (Preset*)>;

    /** Answers a file that was not taken (not loaded, not written) and why, as a clause ("it is
        not a preset of Quelix"): what the view that asked shows the person. */
    using RefusalCallback = std::function<void (const juce::File& file, const juce::String& why)>;

    /** The list of a product: named after it, the product as its preset source and listener,
        listening to the product's frame history; the factory folder is "<name>/presets" under
        the common maker folder, the user folder the same under the user's maker folder. */
    explicit PresetListBase (Product& product);

    /** A list named name, whose presets of the state come from source (may be null) and are
        handed to listener (may be null). It listens to history (may be null): every change of
        the history clears the cached state test and makes the list send a change message. */
    PresetListBase (const juce::String& name,
                    PresetSource* source,
                    PresetListListener* listener,
                    VeskHistory* history,
                    const juce::File& factoryFolder,
                    const juce::File& userFolder);

    ~PresetListBase() override;

    juce::String getName() const { return name; }

    //==============================================================================
    /** Folders: the factory folder holds the shipped presets and "init.xml"; the user folder
        is where presets are saved. */
    juce::File getFactoryFolder() const { return factoryFolder; }
    juce::File getUserFolder() const { return userFolder; }
    void setPresetFolders (const juce::File& newFactoryFolder, const juce::File& newUserFolder);

    /** "init.xml" in the factory folder. */
    juce::File getInitPresetFile() const;

    /** Makes "init.xml" the current file and preset when it can be read; one that is there but
        refused is reported in the log. Nobody is told: the state is left as it is. */
    void loadInitPreset();

    //==============================================================================
    /** The current preset or null. On the message thread it stays valid until control returns
        to the message loop, even when another thread makes another preset current meanwhile. */
    Preset* getCurrentPreset() const;

    /** The current preset's name, or "(select preset)" when none is current. */
    juce::String getCurrentPresetName() const;

    /** The current preset file. While none is set and "init.xml" exists, that file becomes
        (and stays) the current file. */
    juce::File getCurrentPresetFile();

    /** Makes the preset current (taking its file as the current file) and hands its element
        to every listener that wants presets, last registered first, with the history to
        record into. Answers the preset's element, or null when a listener failed. */
    juce::XmlElement* setCurrentPreset (std::unique_ptr<Preset> preset, VeskHistory* history);

    void addListener (PresetListListener* listener);
    void removeListener (PresetListListener* listener);

    //==============================================================================
    /** Fills menu with a "factory" and a "user" sub-menu of the preset files of both folders
        and appends their full paths to files (user files first). Answers the ids used:
        firstId up to firstId + number of files + 1, end excluded. */
    juce::Range<int> buildPresetMenu (juce::PopupMenu& menu, juce::StringArray& files, int firstId);

    /** Adds the preset files below folder to menu, each under its file name without ".xml",
        sub-folders as sub-menus (only those that hold a preset file somewhere below them).
        The files are found by name (see PresetFolderScan), never opened: a file that turns out
        not to be a preset is refused when it is chosen. */
    void scanPresetFolder (juce::PopupMenu& menu, juce::StringArray& files, const juce::File& folder, int firstId);

    /** True for a readable file whose root's "type" or tag is the list's name (ignoring case). */
    bool isOwnPresetFile (const juce::File& file) const;

    /** Shows the preset menu with the given options (where it opens). A chosen file is handed
        to presetChosen. */
    void choosePreset (VeskHistory* history, PresetCallback onChosen = {},
                       juce::PopupMenu::Options where = juce::PopupMenu::Options(), RefusalCallback onRefused = {});

    /** What a choice from the preset menu does: the file is loaded; with a history it becomes
        the current preset (applied with the history) and is answered; without one it is only
        answered (it lives for the callback's duration). A file that doesn't load changes
        nothing and answers null, after onRefused (when given) has been told why (see
        loadPresetFile). */
    void presetChosen (const juce::File& file, VeskHistory* history, const PresetCallback& onChosen,
                       const RefusalCallback& onRefused = {});

    /** The preset in file, read once. Null when it can't be taken: when it does not exist, is
        not a regular file, is too large, is not UTF-8 text, does not parse (or nests too deep),
        is not a preset of the product, or would make a state too large to be read again. Then
        one line in the log says why, and whyNot (when given) holds the same reason for the
        screen. */
    std::unique_ptr<Preset> loadPresetFile (const juce::File& file, juce::String* whyNot = nullptr);

    /** The preset files of both folders in menu order: user files, then factory files. The
        folders are walked again only when one of the folders walked has changed since. */
    juce::StringArray getPresetFiles();

    /** Whether stepping would reach a preset, and the file it would reach: the nearest file in
        that direction that loads, past any number of files that don't. What each file is (a
        preset or why not) is kept while the file is unchanged, so a file is read once however
        often the question is asked; nothing is said here. */
    bool hasNextPreset();
    bool hasPreviousPreset();
    juce::File getNextPresetFile();
    juce::File getPreviousPresetFile();

    /** Steps to that file, if there is one; there is no wrap-around. Every file passed over is
        reported once in the log (with why it is not taken), not again at later steps while it
        stays as it is. Answers whether a preset was applied. */
    bool nextPreset (VeskHistory* history);
    bool previousPreset (VeskHistory* history);

    //==============================================================================
    /** Asks for a file in the user folder and saves the current state there (see
        savePresetToFile). A name without ".xml" gets it appended; when that names a file
        that exists, the user is asked before it is replaced. Answers the saved preset, or
        null when cancelled or when writing failed. A failure is said in one line to the log
        and handed to onFailed, or without one, told in an alert window. */
    void savePresetWithDialog (PresetCallback onSaved = {}, RefusalCallback onFailed = {});

    /** Where the save dialog starts: the current preset's file when it has one that exists,
        except that a file in the factory folder (shared by every user, and usually not
        writable) is offered under its name in the user folder; otherwise the user folder. */
    juce::File getSaveDialogStart() const;

    /** Writes a preset of the current state to file (".xml" appended unless it has that
        extension), named after the file; it becomes the current preset and file. Listeners
        are not told: the state already is what the preset holds. Answers null, changing
        nothing, without a preset source or when the file couldn't be written (a name longer
        than a file name may be among the reasons); whyNot (when given) then says why. */
    Preset* savePresetToFile (const juce::File& file, juce::String* whyNot = nullptr);

    /** The most bytes of UTF-8 a file's name may hold. */
    static constexpr int maxFileNameBytes = 255;

    /** The file a preset chosen under this name is written to: the name itself when it ends
        in ".xml" (any case), else the name with ".xml" appended. */
    static juce::File withPresetExtension (const juce::File& chosen);

    //==============================================================================
    /** Keeps a preset of the current state, with the time of day in "time". */
    void takeSnapshot();
    /** Hands the snapshot to the listeners; the current preset and file stay as they are. */
    void applySnapshot (int index, VeskHistory* history);
    void removeSnapshot (int index);
    const juce::OwnedArray<Preset>& getSnapshots() const noexcept { return snapshots; }

    //==============================================================================
    /** True when the current state equals the current preset file (ignoring "name",
        "version", ids and a snapshot's "time"); also true when there is no readable current
        file. Cached until the history changes or the current preset or file changes. The file
        is not read again while it is unchanged: the current preset stands for it when it was
        read from it, else the file is read once and kept. */
    bool isCurrentPresetUnchanged();

    //==============================================================================
    // XmlAble: the element is "presetlistbase" whatever the list's name.
    juce::String getClassTag() const override { return "presetlistbase"; }
    void saveMembers (juce::XmlElement* own, int mode) override;
    void restoreMembers (juce::XmlElement* own, int mode, VeskHistory* history) override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    juce::String getIconName() const override { return "save"; }

    /** A tagged item naming the current preset (its file as the value, the list's name as the
        type, the preset's name); null while no preset is current. The caller owns it. */
    TaggedItemBase* createTaggedItem() override;

    /** True for items whose tag type is the list's name, ignoring case. */
    bool isInterestedInTag (TaggedItemBase* item) override;
    bool canHandleTag (TaggedItemBase* item) { return isInterestedInTag (item); }

    /** Dropped presets are loaded by the preset bar; the list itself does nothing with them. */
    void handleTag (TaggedItemBase*) override {}

    //==============================================================================
    virtual std::unique_ptr<Preset> createPresetFromFile (const juce::File& file) = 0;
    virtual std::unique_ptr<Preset> createPresetFromXml (const juce::XmlElement& element) = 0;

    /** A preset applied as one undoable step; its undo brings back the state, the current
        preset and the current file from before it. The listeners apply the preset without a
        history, so the step is all the history records of it.

        The step keeps the preset it applies (a file is read once, when the step is made), so
        that a redo brings back what was applied, whatever became of its file since. A preset
        that couldn't be read is not performed, so no step is recorded; once recorded, a step
        never answers a redo or an undo with a failure, which would make the history drop every
        step. A snapshot is handed to the listeners without becoming the current preset. */
    class UndoablePresetChange : public juce::UndoableAction
    {
    public:
        UndoablePresetChange (PresetListBase& list, const juce::File& fileToLoad);
        UndoablePresetChange (PresetListBase& list, std::unique_ptr<Preset> presetToApply);

        /** Applying one of the list's snapshots (a copy of it is kept). */
        static UndoablePresetChange* forSnapshot (PresetListBase& list, const Preset& snapshot);

        /** Makes the preset current: with a history as one step recorded in it, else directly.
            True when it was applied. */
        static bool apply (PresetListBase& list, std::unique_ptr<Preset> preset, VeskHistory* history);

        bool perform() override;
        bool undo() override;
        int getSizeInUnits() override { return 10; }

    private:
        juce::WeakReference<PresetListBase> list;
        std::unique_ptr<Preset> preset;
        bool becomesCurrent = true;
        bool performed = false;
        std::unique_ptr<juce::XmlElement> saved;
    };

private:
    PresetSource* findPresetSource() const;
    bool isOwnPresetRoot (const juce::XmlElement& root) const;
    void setCurrentFile (const juce::File& file);
    // The walk of folder: the cached one of the user or factory folder while it is current.
    const PresetFolderScan& scanOf (const juce::File& folder);
    void addToMenu (juce::PopupMenu& menu, juce::StringArray& files, const PresetFolderEntry& entry, int firstId);
    int indexOfCurrentFile (const juce::StringArray& files);
    static std::unique_ptr<juce::Drawable> createMenuIcon (const juce::String& iconId);
    // The preset in file, or null and why not; nothing is said.
    std::unique_ptr<Preset> examinePresetFile (const juce::File& file, juce::String& whyNot);

    // What a preset file was found to be, while it stays as it was when read.
    struct Verdict
    {
        PathStamp stamp;
        bool isPreset = false;
        juce::String whyNot;
        bool said = false;
    };
    // The verdict on a file, reading it only when it is unknown or has changed; with preset,
    // the preset read when the file was read now.
    Verdict& verdictOn (const juce::String& path, std::unique_ptr<Preset>* preset = nullptr);
    juce::File neighbourPresetFile (int direction);
    // What the file holds, for the state test (see isCurrentPresetUnchanged). Message thread.
    std::shared_ptr<const Preset> presetOfFile (const juce::File& file);
    std::shared_ptr<Preset> holdCurrentPreset() const;
    // A preset of the source's whole state, built under its state lock.
    static std::unique_ptr<Preset> presetOfState (PresetSource& source);
    // The current file without looking for "init.xml" (see getCurrentPresetFile).
    juce::File currentFileAsSet() const;
    // Makes the preset current with its file's stamp and the file as the current file, in one
    // step under the lock.
    void makeCurrent (std::shared_ptr<Preset> preset, const PathStamp& stamp, const juce::File& file);
    // These two with currentLock held.
    void setCurrentFileLocked (const juce::File& file);
    void forgetStateTest();
    bool stepBy (int direction, VeskHistory* history);
    void saveChosenFile (const juce::File& file, const PresetCallback& onSaved, const RefusalCallback& onFailed);
    void notifyListeners (juce::XmlElement* element, VeskHistory* history);

    juce::OwnedArray<Preset> snapshots;
    juce::String name;

    // Guards what a host's state calls read or replace while the editor reads them: the current
    // preset and file, the stamp of the preset's file and the cached state test (with a count of
    // the changes, so that a test begun before a change is not kept after it). Never held around
    // file work or listener calls.
    juce::CriticalSection currentLock;
    int unchangedCache = -1;
    juce::uint32 stateChanges = 0;
    juce::File currentFile;
    std::shared_ptr<Preset> currentPreset;
    // Presets replaced off the message thread, on their way to be let go there.
    MessageThreadBatch<std::shared_ptr<Preset>> replacedPresets;
    PresetSource* presetSource = nullptr;
    juce::Array<PresetListListener*> listeners;
    juce::WeakReference<VeskHistory> history;
    juce::File factoryFolder, userFolder;
    PresetFolderScan factoryScan, userScan, otherScan;
    // The current preset's file as it was when the preset was read from it or written to it
    // (empty for a preset that came from anywhere else), and the current file as last read.
    PathStamp currentPresetStamp, fileContentStamp;
    std::shared_ptr<Preset> fileContent;
    // Message thread only.
    std::map<juce::String, Verdict> verdicts;
    std::unique_ptr<juce::FileChooser> chooser;
    // The question or the refusal a save shows, while it is open: it closes with the list.
    std::unique_ptr<juce::AlertWindow> alert;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetListBase)
    JUCE_DECLARE_NON_COPYABLE (PresetListBase)
};
} // namespace vesk
