#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

// Catches what is written to standard error while it lives: a hosted plug-in, whose own copy of
// JUCE has no logger set, writes its log lines there, and JUCE's debug builds their assertions.
class StderrCatcher
{
public:
    StderrCatcher()
    {
        flush();
        saved = ::dup (2);
        const int fd = ::open (file.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2 (fd, 2);
        ::close (fd);
    }

    ~StderrCatcher()
    {
        flush();
        ::dup2 (saved, 2);
        ::close (saved);
    }

    juce::String text() const
    {
        flush();
        return file.getFile().loadFileAsString();
    }

private:
    static void flush()
    {
        std::cerr.flush();
        std::fflush (stderr);
    }

    juce::TemporaryFile file;
    int saved = -1;
};
