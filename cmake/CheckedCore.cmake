# JUCE's core module is built from a copy whose reading of UTF-8 bytes is corrected, and every
# target of the project includes that copy's header in place of the original.
#
# Bytes that are not UTF-8 (a file name in Latin-1 or Windows-1252, "\x80 bass.xml") were read in
# two ways that disagree: a juce::String measured such text by decoding it (a lone 0x80 decoded to
# 0 and ended the count, an overlong 0xC1 0x81 counted as one byte) and then copied it byte for
# byte up to the real zero, past the end of the block it had measured. The stepping operators and
# length() skipped continuation bytes without looking at what led them, past a terminating zero.
# In the copy every reading of UTF-8 bytes goes through one function, which takes a well-formed
# sequence as its character and any other byte as U+FFFD: a string made from any bytes is measured
# and filled by that one reading, so every juce::String holds well-formed UTF-8.
#
# A file name that is not UTF-8 therefore cannot be held by a juce::String, nor opened through
# one. JUCE's directory walk (under RangedDirectoryIterator, File::findChildFiles and the file
# chooser's DirectoryContentsList) leaves such names out, rather than list a name that would open
# no file or another one, and tells juce::fileNamesLeftOutHandler (when set) of the folder.
#
# JUCE's XML writer wrote every character past ASCII as a character reference ("é" as "&#233;",
# six bytes for two): a state read within its size limit could be written back past it. The copy
# writes such characters as UTF-8, and keeps the references for control characters and for
# characters XML cannot hold.
#
# The copied header is found first through an include folder of the project's own
# (checked-core/juce_core/juce_core.h before JUCE's modules folder), and the copied module source
# includes it by its path; its other headers and sources are JUCE's, found beside the originals.
function(quelix_use_checked_core)
    if(NOT TARGET juce_core)
        return()
    endif()

    quelix_find_interface_source(juce_core "/juce_core\\.cpp$" original)
    get_filename_component(module_dir "${original}" DIRECTORY)
    set(checked_dir "${CMAKE_BINARY_DIR}/checked-core")

    # The originals have CRLF line ends; the copies are read and written with LF, so that the
    # corrections may span lines.
    quelix_read_checked("${module_dir}/text/juce_CharPointer_UTF8.h"
        9f19ba04e02fad003ed9506f1486cd181e20e5aad67dbe8f40bd4b2bc9140c67 text)
    string(REPLACE "\r\n" "\n" text "${text}")
    quelix_correct_utf8_reading(text)
    quelix_write_if_changed("${checked_dir}/juce_CharPointer_UTF8.h" "${text}")

    quelix_read_checked("${module_dir}/text/juce_String.cpp"
        2868945485f83490ceb099b9cb2c23233719bbe7c5ee3de22aea8a4bd558aac1 text)
    string(REPLACE "\r\n" "\n" text "${text}")
    quelix_correct_string_copies(text)
    quelix_write_if_changed("${checked_dir}/juce_String.cpp" "${text}")

    quelix_read_checked("${module_dir}/xml/juce_XmlElement.cpp"
        016f296ea2d84942f04aeb575d595c9cd7500dc84e7091bee6e6ff41b353ef3b text)
    string(REPLACE "\r\n" "\n" text "${text}")
    quelix_replace_checked(text "JUCE's XML writer" [=[
                        outputStream << "&#" << ((int) character) << ';';]=] [=[
                        // Checked: a character past ASCII is written as UTF-8, as long as
                        // it is no control character and one XML can hold.
                        if (character >= 0xa0 && character <= 0x10ffff && character != 0xfffe && character != 0xffff)
                        {
                            char utf8[4];
                            CharPointer_UTF8 end (utf8);
                            end.write ((juce_wchar) character);
                            outputStream.write (utf8, (size_t) (end.getAddress() - utf8));
                        }
                        else
                        {
                            outputStream << "&#" << ((int) character) << ';';
                        }]=])
    quelix_write_if_changed("${checked_dir}/juce_XmlElement.cpp" "${text}")

    quelix_read_checked("${module_dir}/native/juce_linux_CommonFile.cpp"
        729f6e176202994da45af85bbcc61d09bb88e4c994cfff2f1598d61f2486df9e text)
    string(REPLACE "\r\n" "\n" text "${text}")
    quelix_replace_checked(text "JUCE's directory walk" "class DirectoryIterator::NativeIterator::Pimpl\n{"
        [=[// Checked: told of each folder whose listing left out names that are not UTF-8 text.
void (*fileNamesLeftOutHandler) (const String& folder) = nullptr;

class DirectoryIterator::NativeIterator::Pimpl
{]=])
    quelix_replace_checked(text "JUCE's directory walk" [=[
                if (fnmatch (wildcardUTF8, de->d_name, FNM_CASEFOLD) == 0)]=] [=[
                // Checked: a name that is not UTF-8 text is left out; no juce::String can hold
                // it, so no File made from the listing could open that file.
                if (! CharPointer_UTF8::isValidString (de->d_name, std::numeric_limits<int>::max()))
                {
                    if (! namesLeftOut && fileNamesLeftOutHandler != nullptr)
                        fileNamesLeftOutHandler (parentDir.dropLastCharacters (parentDir.length() > 1 ? 1 : 0));

                    namesLeftOut = true;
                    continue;
                }

                if (fnmatch (wildcardUTF8, de->d_name, FNM_CASEFOLD) == 0)]=])
    quelix_replace_checked(text "JUCE's directory walk" "    DIR* dir;\n" "    DIR* dir;\n    bool namesLeftOut = false;\n")
    quelix_write_if_changed("${checked_dir}/juce_linux_CommonFile.cpp" "${text}")

    quelix_read_checked("${module_dir}/juce_core.h"
        ef5a9d3baeb0de3f2996b89314c95276b57c244417d4ea135fece3255c15d25e text)
    string(REPLACE "\r\n" "\n" text "${text}")
    quelix_replace_checked(text "JUCE's core module header" "#include \"text/juce_CharPointer_UTF8.h\""
        "#include \"${checked_dir}/juce_CharPointer_UTF8.h\"")
    quelix_write_if_changed("${checked_dir}/juce_core/juce_core.h" "${text}")

    quelix_read_checked("${original}" eb9b980da1d08b074e58808bea451e5fd5fd4208c539e720b20a364490287269 text)
    string(REPLACE "\r\n" "\n" text "${text}")
    quelix_replace_checked(text "JUCE's core module" "#include \"juce_core.h\""
        "#include \"${checked_dir}/juce_core/juce_core.h\"")
    quelix_replace_checked(text "JUCE's core module" "#include \"text/juce_String.cpp\""
        "#include \"${checked_dir}/juce_String.cpp\"")
    quelix_replace_checked(text "JUCE's core module" "#include \"xml/juce_XmlElement.cpp\""
        "#include \"${checked_dir}/juce_XmlElement.cpp\"")
    quelix_replace_checked(text "JUCE's core module"
        "#elif JUCE_LINUX || JUCE_BSD\n #include \"native/juce_linux_CommonFile.cpp\""
        "#elif JUCE_LINUX || JUCE_BSD\n #include \"${checked_dir}/juce_linux_CommonFile.cpp\"")
    quelix_write_if_changed("${checked_dir}/juce_core.cpp" "${text}")

    # The copy's own includes ("text/...", "native/...") are found beside the original.
    quelix_swap_interface_source(juce_core "${original}" "${checked_dir}/juce_core.cpp" "${module_dir}")
    # Every target made after this (all of the project's) finds <juce_core/juce_core.h> here
    # first: its own include folders come before those of the JUCE modules it links.
    include_directories(BEFORE "${checked_dir}")
    set(QUELIX_CHECKED_CORE_DIR "${checked_dir}" PARENT_SCOPE)
endfunction()

# The reading of UTF-8 bytes in CharPointer_UTF8: one function finds the well-formed sequence at a
# byte, and dereferencing, stepping either way, counting, copying and validating all use it.
macro(quelix_correct_utf8_reading text_var)
    set(what "JUCE's UTF-8 text pointer")

    quelix_replace_checked(${text_var} "${what}" [=[
    /** Returns the unicode character that this pointer is pointing to. */
    juce_wchar operator*() const noexcept
    {
        auto byte = (signed char) *data;

        if (byte >= 0)
            return (juce_wchar) (uint8) byte;

        uint32 n = (uint32) (uint8) byte;
        uint32 mask = 0x7f;
        uint32 bit = 0x40;
        int numExtraValues = 0;

        while ((n & bit) != 0 && bit > 0x8)
        {
            mask >>= 1;
            ++numExtraValues;
            bit >>= 1;
        }

        n &= mask;

        for (int i = 1; i <= numExtraValues; ++i)
        {
            auto nextByte = (uint32) (uint8) data[i];

            if ((nextByte & 0xc0) != 0x80)
                break;

            n <<= 6;
            n |= (nextByte & 0x3f);
        }

        return (juce_wchar) n;
    }

    /** Moves this pointer along to the next character in the string. */
    CharPointer_UTF8& operator++() noexcept
    {
        jassert (*data != 0); // trying to advance past the end of the string?
        auto n = (signed char) *data++;

        if (n < 0)
        {
            uint8 bit = 0x40;

            while ((static_cast<uint8> (n) & bit) != 0 && bit > 0x8)
            {
                ++data;
                bit = static_cast<uint8> (bit >> 1);
            }
        }

        return *this;
    }

    /** Moves this pointer back to the previous character in the string. */
    CharPointer_UTF8 operator--() noexcept
    {
        int count = 0;

        while ((*--data & 0xc0) == 0x80 && ++count < 4)
        {}

        return *this;
    }

    /** Returns the character that this pointer is currently pointing to, and then
        advances the pointer to point to the next character. */
    juce_wchar getAndAdvance() noexcept
    {
        auto byte = (signed char) *data++;

        if (byte >= 0)
            return (juce_wchar) (uint8) byte;

        uint32 n = (uint32) (uint8) byte;
        uint32 mask = 0x7f;
        uint32 bit = 0x40;
        int numExtraValues = 0;

        while ((n & bit) != 0 && bit > 0x8)
        {
            mask >>= 1;
            ++numExtraValues;
            bit >>= 1;
        }

        n &= mask;

        while (--numExtraValues >= 0)
        {
            auto nextByte = (uint32) (uint8) *data;

            if ((nextByte & 0xc0) != 0x80)
                break;

            ++data;
            n <<= 6;
            n |= (nextByte & 0x3f);
        }

        return (juce_wchar) n;
    }
]=] [=[
    // Checked: the one reading of UTF-8 bytes. A well-formed sequence (no overlong form, no
    // surrogate, nothing past U+10FFFF) is one character; any other byte is one character of its
    // own, read as U+FFFD. A sequence's bytes are looked at one after the other and the first that
    // does not fit ends it, so no reading steps past a zero byte.

    /** Returns the length in bytes (1 to 4) of the well-formed UTF-8 sequence that starts at
        the given byte and takes at most maxBytes, or 0 when none starts there. A zero byte
        counts as a sequence of one byte. */
    static size_t getWellFormedSequenceLength (const CharType* bytes, size_t maxBytes) noexcept
    {
        if (maxBytes == 0)
            return 0;

        const auto lead = (uint8) bytes[0];

        if (lead < 0x80)
            return 1;

        size_t length = 0;
        uint8 low = 0x80, high = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)       length = 2;
        else if (lead == 0xe0)                  { length = 3; low = 0xa0; }
        else if (lead == 0xed)                  { length = 3; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef)  length = 3;
        else if (lead == 0xf0)                  { length = 4; low = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3)  length = 4;
        else if (lead == 0xf4)                  { length = 4; high = 0x8f; }
        else                                    return 0;

        if (length > maxBytes || (uint8) bytes[1] < low || (uint8) bytes[1] > high)
            return 0;

        for (size_t i = 2; i < length; ++i)
            if (((uint8) bytes[i] & 0xc0) != 0x80)
                return 0;

        return length;
    }

    /** Returns the character at the given byte as this reading takes it, with the number of
        bytes it takes (at least 1). */
    static juce_wchar readCharacter (const CharType* bytes, size_t maxBytes, size_t& numBytes) noexcept
    {
        numBytes = getWellFormedSequenceLength (bytes, maxBytes);

        if (numBytes == 0)
        {
            numBytes = 1;
            return (juce_wchar) 0xfffd;
        }

        auto n = (uint32) (uint8) bytes[0];

        if (numBytes > 1)
        {
            n &= 0x7fu >> numBytes;

            for (size_t i = 1; i < numBytes; ++i)
                n = (n << 6) | ((uint32) (uint8) bytes[i] & 0x3f);
        }

        return (juce_wchar) n;
    }

    /** Writes the bytes from start to end (or to a zero byte first; with a null end, to the zero
        byte) to dest as this reading takes them: each well-formed sequence as it is, any other
        byte as U+FFFD. Returns the number of bytes written, without a terminating zero. With a
        null dest it only counts them, so a text is measured and copied by the same reading. */
    static size_t copyWellFormed (CharType* dest, const CharType* start, const CharType* end) noexcept
    {
        size_t numWritten = 0;

        for (auto* p = start; (end == nullptr || p < end) && *p != 0;)
        {
            const auto length = getWellFormedSequenceLength (p, end == nullptr ? (size_t) 4 : (size_t) (end - p));

            if (length > 0)
            {
                if (dest != nullptr)
                    memcpy (dest + numWritten, p, length);

                numWritten += length;
                p += length;
            }
            else
            {
                if (dest != nullptr)
                {
                    dest[numWritten]     = (CharType) 0xef;
                    dest[numWritten + 1] = (CharType) 0xbf;
                    dest[numWritten + 2] = (CharType) 0xbd;
                }

                numWritten += 3;
                ++p;
            }
        }

        return numWritten;
    }

    /** Returns the unicode character that this pointer is pointing to. */
    juce_wchar operator*() const noexcept
    {
        size_t numBytes;
        return readCharacter (data, 4, numBytes);
    }

    /** Moves this pointer along to the next character in the string. */
    CharPointer_UTF8& operator++() noexcept
    {
        jassert (*data != 0); // trying to advance past the end of the string?
        size_t numBytes;
        readCharacter (data, 4, numBytes);
        data += numBytes;
        return *this;
    }

    /** Moves this pointer back to the previous character in the string: over a well-formed
        sequence that ends here, else over one byte. */
    CharPointer_UTF8 operator--() noexcept
    {
        auto* const end = data--;

        for (auto* lead = data; end - lead < 4 && ((uint8) *lead & 0xc0) == 0x80;)
        {
            --lead;

            if (getWellFormedSequenceLength (lead, (size_t) (end - lead)) == (size_t) (end - lead))
            {
                data = lead;
                break;
            }
        }

        return *this;
    }

    /** Returns the character that this pointer is currently pointing to, and then
        advances the pointer to point to the next character. */
    juce_wchar getAndAdvance() noexcept
    {
        size_t numBytes;
        const auto c = readCharacter (data, 4, numBytes);
        data += numBytes;
        return c;
    }
]=])

    quelix_replace_checked(${text_var} "${what}" [=[
        auto* d = data;
        size_t count = 0;

        for (;;)
        {
            auto n = (uint32) (uint8) *d++;

            if ((n & 0x80) != 0)
            {
                while ((*d & 0xc0) == 0x80)
                    ++d;
            }
            else if (n == 0)
                break;

            ++count;
        }

        return count;]=] [=[
        size_t count = 0;

        for (auto* d = data; *d != 0; ++count)
        {
            size_t numBytes;
            readCharacter (d, 4, numBytes);
            d += numBytes;
        }

        return count;]=])

    quelix_replace_checked(${text_var} "${what}" [=[
        auto* s = src.data;

        while ((*data = *s) != 0)
        {
            ++data;
            ++s;
        }]=] [=[
        data += copyWellFormed (data, src.data, nullptr);
        *data = 0;]=])

    quelix_replace_checked(${text_var} "${what}" [=[
        while (--maxBytesToRead >= 0 && *dataToTest != 0)
        {
            auto byte = (signed char) *dataToTest++;

            if (byte < 0)
            {
                int bit = 0x40;
                int numExtraValues = 0;

                while ((byte & bit) != 0)
                {
                    if (bit < 8)
                        return false;

                    ++numExtraValues;
                    bit >>= 1;

                    if (bit == 8 && (numExtraValues > maxBytesToRead
                                       || *CharPointer_UTF8 (dataToTest - 1) > 0x10ffff))
                        return false;
                }

                if (numExtraValues == 0)
                    return false;

                maxBytesToRead -= numExtraValues;
                if (maxBytesToRead < 0)
                    return false;

                while (--numExtraValues >= 0)
                    if ((*dataToTest++ & 0xc0) != 0x80)
                        return false;
            }
        }

        return true;]=] [=[
        while (maxBytesToRead > 0 && *dataToTest != 0)
        {
            const auto length = getWellFormedSequenceLength (dataToTest, (size_t) maxBytesToRead);

            if (length == 0)
                return false;

            dataToTest += length;
            maxBytesToRead -= (int) length;
        }

        return true;]=])
endmacro()

# juce::String's copies of UTF-8 bytes by their count (a range, a text of known length, an
# appended range) are measured and filled by the reading above, so that they too hold only
# well-formed UTF-8.
macro(quelix_correct_string_copies text_var)
    set(what "JUCE's String")

    quelix_replace_checked(${text_var} "${what}" [=[
        auto numBytes = (size_t) (reinterpret_cast<const char*> (end.getAddress())
                                   - reinterpret_cast<const char*> (start.getAddress()));
        auto dest = createUninitialisedBytes (numBytes + sizeof (CharType));
        memcpy (dest.getAddress(), start, numBytes);
        dest.getAddress()[numBytes / sizeof (CharType)] = 0;
        return dest;]=] [=[
        // Checked: measured and filled by one reading of the bytes.
        auto numBytes = CharPointer_UTF8::copyWellFormed (nullptr, start.getAddress(), end.getAddress());
        auto dest = createUninitialisedBytes (numBytes + sizeof (CharType));
        CharPointer_UTF8::copyWellFormed (dest.getAddress(), start.getAddress(), end.getAddress());
        dest.getAddress()[numBytes] = 0;
        return dest;]=])

    quelix_replace_checked(${text_var} "${what}" [=[
        auto dest = createUninitialisedBytes (numChars * sizeof (CharType) + sizeof (CharType));
        CharPointerType (dest).writeWithCharLimit (CharPointer_UTF8 (src), (int) (numChars + 1));
        return dest;]=] [=[
        // Checked: measured and filled by one reading of the bytes.
        return createFromCharPointer (CharPointerType (src), CharPointerType (src + numChars));]=])

    quelix_replace_checked(${text_var} "${what}" [=[
    auto extraBytesNeeded = getAddressDifference (endOfTextToAppend.getAddress(),
                                                  startOfTextToAppend.getAddress());
    jassert (extraBytesNeeded >= 0);

    if (extraBytesNeeded > 0)
    {
        auto byteOffsetOfNull = getByteOffsetOfEnd();
        preallocateBytes ((size_t) extraBytesNeeded + byteOffsetOfNull);

        auto* newStringStart = addBytesToPointer (text.getAddress(), (int) byteOffsetOfNull);
        memcpy (newStringStart, startOfTextToAppend.getAddress(), (size_t) extraBytesNeeded);
        CharPointerType (addBytesToPointer (newStringStart, extraBytesNeeded)).writeNull();
    }]=] [=[
    // Checked: measured and filled by one reading of the bytes.
    const auto extraBytesNeeded = CharPointer_UTF8::copyWellFormed (nullptr, startOfTextToAppend.getAddress(),
                                                                    endOfTextToAppend.getAddress());

    if (extraBytesNeeded > 0)
    {
        auto byteOffsetOfNull = getByteOffsetOfEnd();
        preallocateBytes (extraBytesNeeded + byteOffsetOfNull);

        auto* newStringStart = addBytesToPointer (text.getAddress(), (int) byteOffsetOfNull);
        CharPointer_UTF8::copyWellFormed (newStringStart, startOfTextToAppend.getAddress(), endOfTextToAppend.getAddress());
        CharPointerType (addBytesToPointer (newStringStart, (int) extraBytesNeeded)).writeNull();
    }]=])
endmacro()
