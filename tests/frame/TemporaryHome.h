#pragma once

#include "tests/support/PathBytes.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

// Points HOME at a fresh temporary folder for as long as it lives, so that the user's
// application-data folder (HOME/.config) is a throwaway one; restores HOME and deletes the folder
// afterwards.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        if (const char* old = std::getenv ("HOME"))
            previous = old;

        folder.getFile().createDirectory();
        ::setenv ("HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        if (previous.isNotEmpty())
            ::setenv ("HOME", previous.toRawUTF8(), 1);
        else
            ::unsetenv ("HOME");
        // Names that are not UTF-8 text included, which JUCE's own removal leaves behind.
        vesk::test::removeTree (folder.getFile());
    }

    juce::File getFolder() const { return folder.getFile(); }

private:
    juce::TemporaryFile folder;
    juce::String previous;
};
