#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// Paths as the bytes a file system holds: a file name on Linux is any string of bytes but "/" and
// NUL. A juce::String holds UTF-8 text only (a byte of any other form reads as U+FFFD), so a name
// that is not UTF-8 is made and looked at here through the system's own calls.
namespace vesk::test
{
inline std::string bytesOf (const juce::String& s) { return s.toRawUTF8(); }
inline std::string bytesOf (const juce::File& f) { return bytesOf (f.getFullPathName()); }

// The bytes as ASCII, others as \xNN, for messages.
inline std::string printable (const std::string& bytes)
{
    std::string text;
    for (const auto b : bytes)
    {
        char escaped[8];
        std::snprintf (escaped, sizeof (escaped), (unsigned char) b < 0x80 ? "%c" : "\\x%02x", (unsigned char) b);
        text += escaped;
    }
    return text;
}

// Writes a file of the given text under a name of any bytes in the folder; false when it could not.
inline bool writeFileOfBytes (const juce::File& folder, const std::string& name, const std::string& text = "x")
{
    const auto path = bytesOf (folder) + "/" + name;
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write (fd, text.data(), text.size()) == (ssize_t) text.size();
    return ::close (fd) == 0 && written;
}

inline bool makeFolderOfBytes (const juce::File& folder, const std::string& name)
{
    return ::mkdir ((bytesOf (folder) + "/" + name).c_str(), 0755) == 0;
}

// What the file of that name in the folder holds, or "(none)" when there is none.
inline std::string contentOfBytes (const juce::File& folder, const std::string& name)
{
    const int fd = ::open ((bytesOf (folder) + "/" + name).c_str(), O_RDONLY);
    if (fd < 0)
        return "(none)";
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read (fd, buffer, sizeof (buffer))) > 0;)
        text.append (buffer, (size_t) n);
    ::close (fd);
    return text;
}

// Removes the folder with all it holds, by the bytes of its names: JUCE's listing leaves out names
// that are not UTF-8 text, so File::deleteRecursively leaves those, and the folders that hold them,
// behind. False when something could not be removed.
inline bool removeTree (const juce::File& folder)
{
    std::error_code error;
    std::filesystem::remove_all (bytesOf (folder), error);
    return ! error;
}

// File names whose bytes are not UTF-8, as old sample packs unzipped as they are hold them
// (Latin-1 and Windows-1252 names), and the forms JUCE's decoding once read in two ways.
inline const std::vector<std::string>& namesNotUtf8()
{
    static const std::vector<std::string> names {
        "\x80 bass.xml",                       // Windows-1252 "\u20ac", a lone continuation byte
        "Voil\xe0 the old.xml",                // Latin-1 "a" with grave, a lead byte before ASCII
        "\xc0\xc1\xf0\xf8.xml",               // lead bytes and a byte UTF-8 never uses
        "over\xc1\x81long.xml",                 // an overlong "A"
        "cut\xe2\x82",                          // a sequence cut by the end
    };
    return names;
}

// File names that are UTF-8 text, saved as they stand.
inline const std::vector<std::string>& savedTextNames()
{
    static const std::vector<std::string> names {
        "plain mix",
        "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", // two, three and four-byte characters
        "100%25 sure+more",                         // looks escaped, but is text
        "tab\there & <quote\">",                    // what XML escapes
    };
    return names;
}
} // namespace vesk::test
