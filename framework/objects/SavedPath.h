#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <climits>

namespace vesk
{
// How a path saved in XML reads back. Every path the plug-in saves (a sample's, the current preset
// file, the search folders) is written as it stands: a juce::String holds only UTF-8 text, which
// XML carries unchanged.
//
// Earlier versions saved a path whose bytes were not UTF-8 as a "file://" URL with its bytes
// outside letters, digits and "-._~/" escaped as %XX. No juce::String can hold such a path (its
// stray bytes read as U+FFFD), and a path made of the U+FFFD would name no file, or another one;
// so that form is refused: it reads as no path, with one log line. Every other text (a "file://"
// text that saving never wrote included) reads as it stands, as it always did. Linear in the text.
juce::String savedTextToPath (const juce::String& text);

// The longest path that can name a file here, in bytes: the system's limit less the NUL that ends
// it. A longer text names no file, and it is refused before it becomes a juce::File, whose
// constructor removes "/." and "x/.." segments one at a time, in time that grows with the square
// of their number (a megabyte of "/." held a restore for minutes).
constexpr size_t maxPathBytes = PATH_MAX - 1;

// True when the text is longer than maxBytes bytes as UTF-8 (by default longer than any path to
// a file). Takes time in proportion to the text.
bool isPathTooLong (const juce::String& path, size_t maxBytes = maxPathBytes);

// The path a saved text names (savedTextToPath), or an empty text when it is longer than any path
// to a file; tooLong then says so, and numBytes says how long the text was (given when not null).
juce::String readSavedPath (const juce::String& text, bool& tooLong, size_t* numBytes = nullptr);

// Says in one line that what (one path, or count paths) was ignored as longer than any path to a
// file can be; numBytes is its length (the longest one's, for several).
void reportPathTooLong (const juce::String& what, size_t numBytes, int count = 1);

// The paths less those longer than any path to a file can be. With noun given ("dropped file"),
// one line says how many were left out.
juce::StringArray withoutTooLongPaths (const juce::StringArray& paths, const juce::String& noun = {});

// True, after one line saying so, when a file chosen in a file chooser has a path longer than any
// path to a file can be: the chooser's text became that file, and nothing can be opened or
// written there.
bool isChosenFileTooLong (const juce::File& chosen);

// Writes the line to the log unless it has been written for the path as it stands now: the same
// file or folder, unchanged since (a name added, removed or renamed in a folder, a write, a change
// of its permissions all change its modification or status change time). So a listing or a
// restore repeated says nothing more until something changes there. Safe on any thread.
void writeLogLineOncePerPath (const juce::String& path, const juce::String& line);

// Says, in one log line, that names in the folder that are not UTF-8 text were left out of its
// listing. Every walk of a folder leaves such names out, ours and JUCE's (whose walk calls this
// through its checked copy): no juce::String can hold them, so no file could be opened under them.
// The line is written once for a folder as it stands (writeLogLineOncePerPath). Each time,
// ListingNotice tells the views that show it. Safe on any thread.
void reportNamesLeftOut (const juce::String& folder);

// Says, in one log line, that a folder a listing looked into exists but cannot be read, and why
// (the system's reason, "permission denied"), once for the folder as it stands; ListingNotice
// tells the views. Safe on any thread.
void reportFolderNotListed (const juce::String& folder, const juce::String& why);

// The newest notice of what a listing could not show (names left out, a folder that cannot be
// read: the log line's text), for a view that shows it where a person looks: the Standalone's
// help bar, since its log goes to a console the person does not see. It sends a change message
// after each such listing, whichever thread listed; listeners hear of it on the message thread.
class ListingNotice : public juce::ChangeBroadcaster,
                      public juce::DeletedAtShutdown
{
public:
    ~ListingNotice() override;

    juce::String getText() const;

    // Makes the text the newest notice and tells the listeners.
    void post (const juce::String& text);

    JUCE_DECLARE_SINGLETON (ListingNotice, false)

private:
    mutable juce::CriticalSection lock;
    juce::String text;
};
} // namespace vesk
