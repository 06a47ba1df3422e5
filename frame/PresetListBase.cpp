/*
 * Keeps a product's current preset and the file it came from, and offers the presets of the user
 * and factory folders through a menu, next/previous stepping, saving, snapshots and undoable
 * changes. The current preset, its file stamp and the cached answer of isCurrentPresetUnchanged()
 * are guarded by currentLock. Files are read and the product's state is taken without that lock,
 * and a counter of changes shows whether the lock's fields moved meanwhile. Folder listings come
 * from PresetFolderScan caches, and stepping keeps a per-file verdict so that refused files are
 * neither read nor reported again while unchanged. saveMembers() and restoreMembers() put the list
 * into a host state and take it back out, and UndoablePresetChange uses them for undo.
 */
#include "frame/PresetListBase.h"

#include "framework/objects/AsciiNames.h"
#include "framework/objects/BoundedFile.h"
#include "framework/objects/SavedPath.h"
#include "framework/objects/ShownNames.h"
#include "frame/DataFolders.h"
#include "frame/Product.h"
#include "frame/VeskFrame.h"
#include "framework/gui/EditorAlert.h"
#include "framework/gui/SVGIcon.h"

namespace vesk
{
namespace
{
// Shown by getCurrentPresetName() while no preset is current.
const char* const noPresetName = "(select preset)";

// A path stored in a state may come from anywhere; only an absolute one can name a file here.
juce::File fileFromStoredPath (const juce::String& path)
{
    // A relative path gives an empty File, which the list treats as "no current file".
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

bool isPresetListTag (const juce::XmlElement& e)
{
    return ascii::equalsIgnoreCase (e.getTagName(), "presetlist");
}

// Text nodes are skipped; answers null when the element holds only text or nothing.
const juce::XmlElement* firstChildElement (const juce::XmlElement& e)
{
    for (auto* child : e.getChildIterator())
        if (! child->isTextElement())
            return child;
    return nullptr;
}
} // namespace

// The product acts as both source and listener. A history is followed only when the product has a
// frame. Both folders are "<product name>/presets" under the common and the user data folders.
PresetListBase::PresetListBase (Product& product)
    : PresetListBase (product.getName(),
                      &product,
                      &product,
                      product.getFrame() != nullptr ? &product.getFrame()->getHistory() : nullptr,
                      getCommonDataFolder().getChildFile (product.getName() + "/presets"),
                      getUserDataFolder().getChildFile (product.getName() + "/presets"))
{
}

PresetListBase::PresetListBase (const juce::String& listName,
                                PresetSource* source,
                                PresetListListener* listener,
                                VeskHistory* historyToFollow,
                                const juce::File& factory,
                                const juce::File& user)
    : name (listName),
      presetSource (source),
      history (historyToFollow),
      factoryFolder (factory),
      userFolder (user)
{
    // Each change of the followed history reaches changeListenerCallback(), which forgets the
    // cached unchanged test.
    if (historyToFollow != nullptr)
        historyToFollow->addChangeListener (this);

    if (listener != nullptr)
        addListener (listener);
}

PresetListBase::~PresetListBase()
{
    // Only a history still held is detached.
    if (auto* h = history.get())
        h->removeChangeListener (this);

    // Clears JUCE's weak references to this list, so a menu or file chooser callback still pending
    // finds null and does nothing.
    masterReference.clear();
}

void PresetListBase::setPresetFolders (const juce::File& newFactoryFolder, const juce::File& newUserFolder)
{
    factoryFolder = newFactoryFolder;
    userFolder = newUserFolder;

    // The folders change what the check mark rests on, so the cached test is dropped under the
    // lock.
    const juce::ScopedLock sl (currentLock);
    forgetStateTest();
}

juce::File PresetListBase::getInitPresetFile() const
{
    return factoryFolder.getChildFile ("init.xml");
}

void PresetListBase::loadInitPreset()
{
    // A missing file is passed over quietly; one that is refused (not a regular file, too
    // large, not a preset of the product) is reported once, here.
    const auto init = getInitPresetFile();
    // A missing init file returns here in silence, because loadPresetFile() logs every refusal it
    // meets.
    if (! init.exists())
        return;

    auto preset = loadPresetFile (init);
    if (preset == nullptr)
        return;

    // Stamped now, so presetOfFile() can reuse this preset as the file's content until the file
    // changes.
    makeCurrent (std::move (preset), PathStamp::of (init), init);
}

//==============================================================================
Preset* PresetListBase::getCurrentPreset() const
{
    const juce::ScopedLock sl (currentLock);
    // The lock covers only the read. A caller that must keep the preset alive uses
    // holdCurrentPreset().
    return currentPreset.get();
}

std::unique_ptr<Preset> PresetListBase::presetOfState (PresetSource& source)
{
    // The source's state stays locked while it builds the preset, so the preset shows one
    // consistent state.
    const PresetSource::ScopedStateLock sl (source);
    return std::unique_ptr<Preset> (source.createPreset());
}

juce::File PresetListBase::currentFileAsSet() const
{
    const juce::ScopedLock sl (currentLock);
    // Unlike getCurrentPresetFile(), this never falls back to init.xml.
    return currentFile;
}

std::shared_ptr<Preset> PresetListBase::holdCurrentPreset() const
{
    const juce::ScopedLock sl (currentLock);
    return currentPreset;
}

juce::String PresetListBase::getCurrentPresetName() const
{
    const juce::ScopedLock sl (currentLock);
    return currentPreset != nullptr ? currentPreset->getName() : juce::String (noPresetName);
}

juce::File PresetListBase::getCurrentPresetFile()
{
    {
        const juce::ScopedLock sl (currentLock);
        if (currentFile != juce::File())
            return currentFile;
    }

    // The file is looked at without the lock; a file set meanwhile stays.
    const auto init = getInitPresetFile();
    // The file is checked with a stat outside the lock, and the fallback is decided under it.
    const bool initReadable = isReadablePresetFile (init);

    const juce::ScopedLock sl (currentLock);
    if (currentFile == juce::File() && initReadable)
        setCurrentFileLocked (init);
    return currentFile;
}

void PresetListBase::setCurrentFile (const juce::File& file)
{
    const juce::ScopedLock sl (currentLock);
    setCurrentFileLocked (file);
}

void PresetListBase::setCurrentFileLocked (const juce::File& file)
{
    // Setting the same file again keeps the cached test. Only a real change drops it.
    if (file != currentFile)
    {
        currentFile = file;
        forgetStateTest();
    }
}

void PresetListBase::forgetStateTest()
{
    // -1 means unknown. The counter lets isCurrentPresetUnchanged() find out that a change came
    // while it was working without the lock.
    unchangedCache = -1;
    ++stateChanges;
}

void PresetListBase::makeCurrent (std::shared_ptr<Preset> preset, const PathStamp& stamp, const juce::File& file)
{
    {
        const juce::ScopedLock sl (currentLock);
        // After the swap, preset holds the preset that was replaced, and it is let go outside the
        // lock.
        std::swap (currentPreset, preset);
        currentPresetStamp = stamp;
        forgetStateTest();
        setCurrentFileLocked (file);
    }

    // The preset replaced is let go on the message thread: the editor may be reading it there
    // while a host restores a state on a thread of its own. A host restoring faster than the
    // message thread turns adds to the one message pending. (Without a message thread it goes
    // at once.)
    if (preset != nullptr && ! juce::MessageManager::existsAndIsCurrentThread())
        replacedPresets.add (std::move (preset));
}

juce::XmlElement* PresetListBase::setCurrentPreset (std::unique_ptr<Preset> preset, VeskHistory* historyToUse)
{
    if (preset == nullptr)
        return nullptr;

    // Held here too: another thread may make another preset current while the listeners apply
    // this one.
    std::shared_ptr<Preset> incoming (std::move (preset));
    const auto file = incoming->getFile();
    // Only a file that was actually read gets a stamp. A preset made from XML, or one whose file
    // failed to load, gets an empty stamp whose path matches no file, so presetOfFile() never
    // takes it for a file's content.
    makeCurrent (incoming, file != juce::File() && incoming->wasLoaded() ? PathStamp::of (file) : PathStamp(), file);

    try
    {
        // The listeners get this preset's own element, which incoming keeps alive even if another
        // preset becomes current.
        notifyListeners (&incoming->getElement(), historyToUse);
    }
    catch (...)
    {
        // The preset stays current, but no change message is sent and the caller gets null.
        return nullptr;
    }

    sendChangeMessage();
    // A listener (or another thread) may have made another preset current meanwhile.
    return getCurrentPreset() == incoming.get() ? &incoming->getElement() : nullptr;
}

void PresetListBase::notifyListeners (juce::XmlElement* element, VeskHistory* historyToUse)
{
    // Walks from the end so that a listener removing itself does not move the ones not yet
    // reached. Only listeners that want presets are told.
    const int count = listeners.size();
    for (int i = count; --i >= 0;)
    {
        // A listener may remove others while it applies.
        if (i >= listeners.size())
            continue;

        auto* l = listeners.getUnchecked (i);
        if (l->wantsPresets())
            l->applyPreset (this, element, historyToUse);
    }
}

void PresetListBase::addListener (PresetListListener* listener)
{
    // Null is ignored and a listener is added only once.
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void PresetListBase::removeListener (PresetListListener* listener)
{
    listeners.removeAllInstancesOf (listener);
}

PresetSource* PresetListBase::findPresetSource() const
{
    if (presetSource != nullptr)
        return presetSource;

    // Without a source of its own, the list uses its first listener when that listener is also a
    // PresetSource.
    if (! listeners.isEmpty())
        return dynamic_cast<PresetSource*> (listeners.getFirst());

    return nullptr;
}

//==============================================================================
bool PresetListBase::isOwnPresetRoot (const juce::XmlElement& root) const
{
    // Example: for a list named "Quelix", both <preset type="quelix"> and a root tagged <QUELIX>
    // count, since both tests ignore ASCII case.
    return ascii::equalsIgnoreCase (root.getStringAttribute ("type"), name) || ascii::equalsIgnoreCase (root.getTagName(), name);
}

bool PresetListBase::isOwnPresetFile (const juce::File& file) const
{
    // Only the root's tag and attributes are parsed, which is enough for isOwnPresetRoot().
    auto outer = readPresetXml (file, true);
    return outer != nullptr && isOwnPresetRoot (*outer);
}

const PresetFolderScan& PresetListBase::scanOf (const juce::File& folder)
{
    // There is one cache each for the user and factory folders; any other folder shares a third
    // cache, so alternating between two other folders walks again each time.
    auto& scan = folder == userFolder ? userScan : folder == factoryFolder ? factoryScan : otherScan;
    if (! scan.isCurrent (folder, {}))
        scan = PresetFolderScan::walk (folder);
    return scan;
}

void PresetListBase::addToMenu (juce::PopupMenu& menu, juce::StringArray& files, const PresetFolderEntry& entry, int firstId)
{
    const bool unchanged = isCurrentPresetUnchanged();
    // getCurrentPresetFile() may settle on init.xml, so the init preset is marked even before any
    // file was chosen.
    const auto current = getCurrentPreset() != nullptr ? getCurrentPresetFile() : juce::File();

    for (const auto& child : entry.children)
    {
        if (child.isFolder)
        {
            juce::PopupMenu sub;
            addToMenu (sub, files, child, firstId);
            menu.addSubMenu (onOneLine (child.text), std::move (sub));
            continue;
        }

        // A name may hold a line break; the menu shows it on one line.
        juce::PopupMenu::Item item (onOneLine (child.text));
        // The id is firstId plus the number of paths already listed, and the path is appended just
        // after. Example: with firstId 1 and three paths before it, the id is 4 and the path is
        // files[3]. Because one files array is shared by every sub-menu and both folders, ids
        // never repeat.
        item.setID (firstId + files.size());
        if (current != juce::File() && child.file == current)
            item.setImage (createMenuIcon (unchanged ? "checked" : "semiChecked"));
        menu.addItem (std::move (item));
        files.add (child.file.getFullPathName());
    }
}

void PresetListBase::scanPresetFolder (juce::PopupMenu& menu, juce::StringArray& files, const juce::File& folder, int firstId)
{
    addToMenu (menu, files, scanOf (folder).getRoot(), firstId);
}

juce::Range<int> PresetListBase::buildPresetMenu (juce::PopupMenu& menu, juce::StringArray& files, int firstId)
{
    juce::PopupMenu user, factory;
    // The user folder is listed first, so its presets take the lower ids, though the factory
    // sub-menu is placed above it.
    scanPresetFolder (user, files, userFolder, firstId);
    scanPresetFolder (factory, files, factoryFolder, firstId);

    menu.addSubMenu ("factory", std::move (factory), true, createMenuIcon ("logo"));
    menu.addSubMenu ("user", std::move (user), true, createMenuIcon ("user"));
    return { firstId, firstId + files.size() + 1 };
}

void PresetListBase::choosePreset (VeskHistory* historyToUse, PresetCallback onChosen, juce::PopupMenu::Options where,
                                   RefusalCallback onRefused)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::PopupMenu menu;
    juce::StringArray files;
    // Ids start at 1, because 0 is what JUCE passes when the menu is dismissed.
    const auto ids = buildPresetMenu (menu, files, 1);

    juce::WeakReference<PresetListBase> self (this);
    juce::WeakReference<VeskHistory> weakHistory (historyToUse);
    // Remembered apart from the weak reference, so that a history that has gone is told apart from
    // having none.
    const bool withHistory = historyToUse != nullptr;

    menu.showMenuAsync (where,
                        [self, weakHistory, withHistory, files, ids, onChosen, onRefused] (int result) {
                            auto* list = self.get();
                            // Maps the id back to its path, as it was assigned in addToMenu(); an
                            // id outside the list is ignored.
                            const int index = result - ids.getStart();
                            if (list == nullptr || result == 0 || ! juce::isPositiveAndBelow (index, files.size()))
                                return;
                            // The history may have gone with its editor while the menu was open.
                            if (withHistory && weakHistory == nullptr)
                                return;
                            list->presetChosen (juce::File (files[index]), weakHistory.get(), onChosen, onRefused);
                        });
}

void PresetListBase::presetChosen (const juce::File& file, VeskHistory* historyToUse, const PresetCallback& onChosen,
                                   const RefusalCallback& onRefused)
{
    juce::String why;
    // A refusal has already been logged by loadPresetFile(); why holds the reason for onRefused.
    auto preset = loadPresetFile (file, &why);
    if (preset == nullptr)
    {
        if (onRefused)
            onRefused (file, why);
        if (onChosen)
            onChosen (nullptr);
        return;
    }

    sendChangeMessage();

    // Without a history, the preset is only handed to onChosen and never made current. The pointer
    // is valid only during that call, because the preset is freed on return.
    if (historyToUse == nullptr)
    {
        if (onChosen)
            onChosen (preset.get());
        return;
    }

    // The step runs through the history. onChosen then gets whatever is current, which is the
    // previous preset when the step could not be applied.
    UndoablePresetChange::apply (*this, std::move (preset), historyToUse);
    if (onChosen)
        onChosen (getCurrentPreset());
}

std::unique_ptr<juce::Drawable> PresetListBase::createMenuIcon (const juce::String& iconId)
{
    return SVGIcon::createDrawable (iconId, false);
}

//==============================================================================
juce::StringArray PresetListBase::getPresetFiles()
{
    juce::StringArray files;
    // The same order as the ids that buildPresetMenu() gives, so stepping follows the menu.
    for (const auto& folder : { userFolder, factoryFolder })
        scanOf (folder).collectFiles (files);
    return files;
}

int PresetListBase::indexOfCurrentFile (const juce::StringArray& files)
{
    // Paths compare exactly, letter case included.
    return files.indexOf (getCurrentPresetFile().getFullPathName(), false);
}

bool PresetListBase::hasNextPreset()
{
    return getNextPresetFile() != juce::File();
}

bool PresetListBase::hasPreviousPreset()
{
    return getPreviousPresetFile() != juce::File();
}

juce::File PresetListBase::getNextPresetFile()
{
    return neighbourPresetFile (1);
}

juce::File PresetListBase::getPreviousPresetFile()
{
    return neighbourPresetFile (-1);
}

juce::File PresetListBase::neighbourPresetFile (int direction)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto files = getPresetFiles();
    const int index = indexOfCurrentFile (files);
    // When the current file is not among the listed presets, it has no neighbours.
    if (index == -1)
        return {};

    // Walks outward until the list ends; the cached verdicts spare reading files that are known
    // and unchanged.
    for (int i = index + direction; juce::isPositiveAndBelow (i, files.size()); i += direction)
        if (verdictOn (files[i]).isPreset)
            return juce::File (files[i]);
    return {};
}

std::unique_ptr<Preset> PresetListBase::examinePresetFile (const juce::File& file, juce::String& whyNot)
{
    whyNot = {};
    auto root = readPresetXml (file, false, &whyNot);
    if (root == nullptr)
    {
        // readPresetXml() leaves the reason empty only for a file that is missing.
        if (whyNot.isEmpty())
            whyNot = "it does not exist";
        return nullptr;
    }

    if (! isOwnPresetRoot (*root))
    {
        whyNot = "it is not a preset of " + name;
        return nullptr;
    }

    auto preset = createPresetFromXml (*root);
    if (preset == nullptr)
    {
        whyNot = "it could not be read";
        return nullptr;
    }
    // The preset is made from a copy of the root element, so the file is set afterwards.
    preset->setFile (file);
    return preset;
}

std::unique_ptr<Preset> PresetListBase::loadPresetFile (const juce::File& file, juce::String* whyNot)
{
    juce::String why;
    auto preset = examinePresetFile (file, why);
    if (preset == nullptr)
    {
        // Every refusal is logged; the reason also goes to whyNot when it is asked for.
        reportIgnored (file.getFullPathName(), why);
        if (whyNot != nullptr)
            *whyNot = why;
    }
    return preset;
}

PresetListBase::Verdict& PresetListBase::verdictOn (const juce::String& path, std::unique_ptr<Preset>* preset)
{
    // First use creates an empty verdict. Its stamp has an empty path, so it is never taken as
    // current.
    auto& verdict = verdicts[path];
    // The cache answers only when the caller does not need the preset itself and the file has kept
    // its stamp.
    if (preset == nullptr && verdict.stamp.path == path && verdict.stamp.isCurrent())
        return verdict;

    // Stamped before reading: a file that changes meanwhile is read again next time.
    const auto stamp = PathStamp::of (path);
    juce::String why;
    auto read = examinePresetFile (juce::File (path), why);

    // The same file found the same way again has been said already.
    const bool unchanged = verdict.stamp == stamp && verdict.whyNot == why;
    // said survives only for the same file with the same reason. A file that changed, or that
    // fails for another reason, is reported again.
    verdict.said = unchanged && verdict.said;
    verdict.stamp = stamp;
    verdict.isPreset = read != nullptr;
    verdict.whyNot = why;

    if (preset != nullptr)
        *preset = std::move (read);
    return verdict;
}

bool PresetListBase::stepBy (int direction, VeskHistory* historyToUse)
{
    const auto files = getPresetFiles();
    const int index = indexOfCurrentFile (files);
    if (index == -1)
        return false;

    for (int i = index + direction; juce::isPositiveAndBelow (i, files.size()); i += direction)
    {
        // A file known to be no preset is passed over without reading it again; one that is a
        // preset is read now, to be applied.
        auto* verdict = &verdictOn (files[i]);
        std::unique_ptr<Preset> preset;
        if (verdict->isPreset)
            verdict = &verdictOn (files[i], &preset);

        if (preset != nullptr)
        {
            UndoablePresetChange::apply (*this, std::move (preset), historyToUse);
            return true;
        }

        // Each refusal is reported once for as long as the file stays as it is.
        if (! verdict->said)
        {
            reportIgnored (files[i], verdict->whyNot);
            verdict->said = true;
        }
    }
    return false;
}

bool PresetListBase::nextPreset (VeskHistory* historyToUse)
{
    JUCE_ASSERT_MESSAGE_THREAD
    return stepBy (1, historyToUse);
}

bool PresetListBase::previousPreset (VeskHistory* historyToUse)
{
    JUCE_ASSERT_MESSAGE_THREAD
    return stepBy (-1, historyToUse);
}

//==============================================================================
juce::File PresetListBase::withPresetExtension (const juce::File& chosen)
{
    if (ascii::hasFileExtension (chosen, "xml"))
        return chosen;
    // Example: "bass" becomes "bass.xml", and "bass.txt" becomes "bass.txt.xml".
    return chosen.getSiblingFile (chosen.getFileName() + ".xml");
}

Preset* PresetListBase::savePresetToFile (const juce::File& file, juce::String* whyNot)
{
    const auto fail = [whyNot] (const juce::String& why) -> Preset* {
        if (whyNot != nullptr)
            *whyNot = why;
        return nullptr;
    };

    auto* source = findPresetSource();
    if (source == nullptr || file == juce::File())
        return fail ("there is no state to save");

    const auto target = withPresetExtension (file);
    const auto nameBytes = (int) target.getFileName().getNumBytesAsUTF8();
    // The limit is on the UTF-8 bytes of the final name, extension included.
    if (nameBytes > maxFileNameBytes)
        return fail ("its file name would take " + juce::String (nameBytes) + " bytes, and a file name may take at most "
                     + juce::String (maxFileNameBytes));

    auto preset = presetOfState (*source);
    if (preset == nullptr)
        return fail ("there is no state to save");

    preset->setFile (target);
    // The preset is named after its file: ".../Lead.xml" gives "Lead".
    preset->setName (target.getFileNameWithoutExtension());

    // An existing folder is not a failure.
    if (const auto made = target.getParentDirectory().createDirectory(); made.failed())
        return fail ("its folder could not be made (" + made.getErrorMessage() + ")");
    if (const auto written = writePresetXml (preset->getElement(), target); written.failed())
        return fail ("it could not be written (" + written.getErrorMessage() + ")");

    auto* saved = preset.get();
    // Stamped after writing, so the written preset counts as the file's content and the state
    // compares as unchanged.
    makeCurrent (std::move (preset), PathStamp::of (target), target);
    sendChangeMessage();
    return saved;
}

juce::File PresetListBase::getSaveDialogStart() const
{
    const auto current = holdCurrentPreset();
    // A factory preset opens the dialog on the same name in the user folder, so saving does not
    // write into the factory folder unless the user picks it.
    if (current == nullptr || ! current->getFile().existsAsFile())
        return userFolder;

    const auto file = current->getFile();
    return file.isAChildOf (factoryFolder) ? userFolder.getChildFile (file.getFileName()) : file;
}

void PresetListBase::savePresetWithDialog (PresetCallback onSaved, RefusalCallback onFailed)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (findPresetSource() == nullptr)
    {
        if (onSaved)
            onSaved (nullptr);
        return;
    }

    // Made first, so that the dialog can open in it.
    userFolder.createDirectory();

    // JUCE's own browser, as for opening a preset: no helper process is started.
    chooser = std::make_unique<juce::FileChooser> ("save preset", getSaveDialogStart(), "*.xml", false);
    juce::WeakReference<PresetListBase> self (this);
    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                     | juce::FileBrowserComponent::warnAboutOverwriting;

    chooser->launchAsync (flags, [self, onSaved, onFailed] (const juce::FileChooser& fc) {
        auto* list = self.get();
        const auto chosen = fc.getResult();
        if (list == nullptr || chosen == juce::File() || isChosenFileTooLong (chosen))
        {
            if (onSaved)
                onSaved (nullptr);
            return;
        }

        const auto target = withPresetExtension (chosen);
        // The dialog already asked about overwriting the name that was typed. A second question is
        // needed only when the extension added leads to another file that exists.
        if (target == chosen || ! target.exists())
        {
            list->saveChosenFile (target, onSaved, onFailed);
            return;
        }

        // The dialog confirmed the name typed, not the file the extension leads to.
        auto options = juce::MessageBoxOptions()
                           .withIconType (juce::MessageBoxIconType::QuestionIcon)
                           .withTitle ("save preset")
                           .withMessage ("\"" + target.getFileName() + "\" already exists. Replace it?")
                           .withButton ("replace")
                           .withButton ("cancel");
        showKeptAlert (list->alert, options, [list, target, onSaved, onFailed] (int button) {
            // Button 1 replaces the file. Any other answer reports to onSaved that nothing was
            // saved.
            if (button == 1)
                list->saveChosenFile (target, onSaved, onFailed);
            else if (onSaved)
                onSaved (nullptr);
        });
    });
}

void PresetListBase::saveChosenFile (const juce::File& file, const PresetCallback& onSaved, const RefusalCallback& onFailed)
{
    juce::String why;
    auto* saved = savePresetToFile (file, &why);
    if (saved == nullptr)
    {
        // Every failure is logged. A caller's onFailed takes the place of the alert.
        writeLogLine ("Quelix: the preset " + quoteForLog (file.getFullPathName()) + " was not saved: " + why + ".");
        if (onFailed)
            onFailed (file, why);
        else
            showKeptAlert (alert,
                           juce::MessageBoxOptions()
                               .withIconType (juce::MessageBoxIconType::WarningIcon)
                               .withTitle ("save preset")
                               .withMessage ("The preset was not saved: " + why + ".")
                               .withButton ("OK"),
                           nullptr);
    }
    // onSaved is always called, with null after a failure.
    if (onSaved)
        onSaved (saved);
}

//==============================================================================
void PresetListBase::takeSnapshot()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (presetSource == nullptr)
        return;

    auto snapshot = presetOfState (*presetSource);
    if (snapshot == nullptr)
        return;

    // isSamePreset() leaves "time" out, so a snapshot still compares equal to the state it was
    // taken from.
    snapshot->getElement().setAttribute ("time", juce::Time::getCurrentTime().toString (false, true, true, false));
    snapshots.add (snapshot.release());
}

void PresetListBase::applySnapshot (int index, VeskHistory* historyToUse)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* snapshot = snapshots[index];
    if (snapshot == nullptr)
        return;

    try
    {
        // A snapshot goes to the listeners only: the current preset and file stay as they are, and
        // no change message is sent.
        notifyListeners (&snapshot->getElement(), historyToUse);
    }
    catch (...)
    {
    }
}

void PresetListBase::removeSnapshot (int index)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (juce::isPositiveAndBelow (index, snapshots.size()))
        snapshots.remove (index);
}

//==============================================================================
bool PresetListBase::isCurrentPresetUnchanged()
{
    juce::uint32 changesBefore = 0;
    {
        const juce::ScopedLock sl (currentLock);
        if (unchangedCache != -1)
            return unchangedCache != 0;
        changesBefore = stateChanges;
    }

    // Found out without the list's lock: it reads files and asks the product for its state. The
    // state is read under the state lock and compared after it.
    const auto file = getCurrentPresetFile();
    auto* source = findPresetSource();
    bool same = true;
    // With no readable file or no source, the state counts as unchanged, so a list with no current
    // file reports it as unchanged.
    if (isReadablePresetFile (file) && source != nullptr)
    {
        auto statePreset = presetOfState (*source);
        if (statePreset != nullptr)
        {
            // The version the file was written by doesn't count: the state takes the file's.
            const auto filePreset = presetOfFile (file);
            auto& state = statePreset->getElement();
            // Example: a file written by version 1.2 and a state of 1.3 are compared with the
            // state set to 1.2.
            if (filePreset->getElement().hasAttribute ("version"))
                state.setAttribute ("version", filePreset->getElement().getStringAttribute ("version"));
            else
                state.removeAttribute ("version");
            same = statePreset->isSamePreset (*filePreset);
        }
    }

    // Kept only when nothing changed meanwhile.
    const juce::ScopedLock sl (currentLock);
    // If a file change or a history step came in meanwhile, the answer is returned but not cached.
    if (stateChanges == changesBefore)
        unchangedCache = same ? 1 : 0;
    return same;
}

std::shared_ptr<const Preset> PresetListBase::presetOfFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    std::shared_ptr<Preset> current;
    PathStamp currentStamp;
    {
        const juce::ScopedLock sl (currentLock);
        current = currentPreset;
        currentStamp = currentPresetStamp;
    }
    // The current preset is reused when it came from this very file and the file has not changed
    // since.
    if (current != nullptr && currentStamp.path == path && currentStamp.isCurrent())
        return current;

    // A second, one-file cache. A file that cannot be made into a preset gives an empty "tmp"
    // element to compare against.
    if (fileContent == nullptr || fileContentStamp.path != path || ! fileContentStamp.isCurrent())
    {
        // Stamped before reading: a file that changes meanwhile is read again next time.
        fileContentStamp = PathStamp::of (path);
        fileContent = createPresetFromFile (file);
        if (fileContent == nullptr)
            fileContent = createPresetFromXml (juce::XmlElement ("tmp"));
    }
    return fileContent;
}

//==============================================================================
void PresetListBase::saveMembers (juce::XmlElement* own, int)
{
    if (own == nullptr)
        return;

    // The "type" attribute is what restoreMembers() uses to find this list's element.
    own->setAttribute ("type", name);

    // "init.xml" is looked for first, outside the state lock.
    getCurrentPresetFile();

    auto* source = presetSource;
    if (source == nullptr)
    {
        // Without its own source, the list saves the preset last made current, not a live state.
        own->setAttribute ("lastfile", currentFileAsSet().getFullPathName());
        if (const auto current = holdCurrentPreset())
            own->addChildElement (new juce::XmlElement (current->getElement()));
        return;
    }

    // The current file, the current preset's name and the state are read together: a restore on
    // another thread doesn't come between them, so an undo step made of them brings back one
    // state, not a mix of two.
    const PresetSource::ScopedStateLock sl (*source);
    own->setAttribute ("lastfile", currentFileAsSet().getFullPathName());

    std::unique_ptr<Preset> state (source->createPreset());
    if (state != nullptr)
    {
        // The live state carries the current preset's name, or "(select preset)" when none is
        // current.
        state->setName (getCurrentPresetName());
        own->addChildElement (new juce::XmlElement (state->getElement()));
    }
}

void PresetListBase::restoreMembers (juce::XmlElement* own, int, VeskHistory* historyToUse)
{
    if (own == nullptr)
        return;

    const juce::XmlElement* match = own;
    // Checks own itself first, then only the following elements tagged "presetlist", until one has
    // a "type" exactly equal to the list's name.
    while (match != nullptr && match->getStringAttribute ("type") != name)
    {
        match = match->getNextElement();
        while (match != nullptr && ! isPresetListTag (*match))
            match = match->getNextElement();
    }

    if (match != nullptr)
    {
        // The stored preset becomes current with no file. The stored path is set just after, so it
        // is the one that stays.
        if (auto* child = firstChildElement (*match))
            setCurrentPreset (createPresetFromXml (*child), historyToUse);

        // The path is kept as it was stored; it is only opened when it names a readable file.
        // One longer than any path to a file names none.
        bool tooLong = false;
        size_t numBytes = 0;
        const auto path = readSavedPath (match->getStringAttribute ("lastfile"), tooLong, &numBytes);
        if (tooLong)
            reportPathTooLong ("the saved current preset file (\"lastfile\")", numBytes);
        setCurrentFile (fileFromStoredPath (path));
    }
    else
    {
        // When no element of this list is found, own itself is taken as the preset element.
        try
        {
            setCurrentPreset (createPresetFromXml (*own), historyToUse);
        }
        catch (...)
        {
        }
    }

    sendChangeMessage();
}

void PresetListBase::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only the followed history counts. Each of its steps may have changed the state, so the
    // cached test is dropped.
    if (source != nullptr && source == history.get())
    {
        {
            const juce::ScopedLock sl (currentLock);
            forgetStateTest();
        }
        sendChangeMessage();
    }
}

//==============================================================================
TaggedItemBase* PresetListBase::createTaggedItem()
{
    const auto current = holdCurrentPreset();
    if (current == nullptr)
        return nullptr;

    // The tagged item is made of the file's path, the list's name as its type, and the preset's
    // name.
    return new SimpleTaggedItem (current->getFile().getFullPathName(), name, current->getName());
}

bool PresetListBase::isInterestedInTag (TaggedItemBase* item)
{
    // Only items whose type equals the list's name, ignoring ASCII case.
    return item != nullptr && ascii::equalsIgnoreCase (item->getTagType(), name);
}

//==============================================================================
PresetListBase::UndoablePresetChange::UndoablePresetChange (PresetListBase& l, std::unique_ptr<Preset> presetToApply)
    : list (&l), preset (std::move (presetToApply)), saved (l.createElement())
{
    // The list as it was before the change, saved in the preset mode, is what undo() brings back.
    l.saveMembers (saved.get(), xmlMode::preset);
}

PresetListBase::UndoablePresetChange::UndoablePresetChange (PresetListBase& l, const juce::File& fileToLoad)
    : UndoablePresetChange (l, l.loadPresetFile (fileToLoad))
{
}

PresetListBase::UndoablePresetChange* PresetListBase::UndoablePresetChange::forSnapshot (PresetListBase& l, const Preset& snapshot)
{
    auto* change = new UndoablePresetChange (l, l.createPresetFromXml (snapshot.getElement()));
    // A snapshot step applies to the listeners only and does not become the current preset.
    change->becomesCurrent = false;
    return change;
}

bool PresetListBase::UndoablePresetChange::apply (PresetListBase& l, std::unique_ptr<Preset> presetToApply, VeskHistory* h)
{
    if (presetToApply == nullptr)
        return false;

    // Without a history, the change is applied directly. It succeeds only when the preset is still
    // current once the listeners are done.
    if (h == nullptr)
        return l.setCurrentPreset (std::move (presetToApply), nullptr) != nullptr;

    return h->perform (new UndoablePresetChange (l, std::move (presetToApply)));
}

bool PresetListBase::UndoablePresetChange::perform()
{
    // Only the first performance may fail (and so record nothing): a redo that answered false
    // would make JUCE's history drop every step.
    const bool redo = performed;
    performed = true;

    auto* l = list.get();
    // Returns false only the first time, so a step that could never apply is not recorded.
    if (l == nullptr || preset == nullptr)
        return redo;

    if (! becomesCurrent)
    {
        try
        {
            l->notifyListeners (&preset->getElement(), nullptr);
        }
        catch (...)
        {
        }
        return true;
    }

    // The list takes what it is given: it gets a copy, the step keeps the preset for a redo.
    auto copy = l->createPresetFromXml (preset->getElement());
    if (copy == nullptr)
        return redo;

    copy->setFile (preset->getFile());
    l->setCurrentPreset (std::move (copy), nullptr);
    return true;
}

bool PresetListBase::UndoablePresetChange::undo()
{
    if (auto* l = list.get())
        l->restoreMembers (saved.get(), xmlMode::preset, nullptr);
    return true;
}
} // namespace vesk
