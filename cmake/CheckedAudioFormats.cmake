# JUCE's audio-formats module is built from a copy whose WAV and AIFF readers skip, unread, the
# metadata chunks they would otherwise take apart while a file is opened. The plug-in reads no
# metadata of a sample; the one thing it reads besides the sound is the RIFF INFO list of its
# own peak-cache files, which stays read. Every reader of those formats in the process (the
# sample loader, the peak cache, anything the format manager opens) uses the copy.
#
# What the originals did with a file's metadata, each found with a file of a few hundred
# kilobytes or less:
# - WAV "iXML" and "axml": parsed with JUCE's recursive XML parser, so 100,000 nested elements
#   overflowed the stack.
# - WAV "bext", "smpl", "inst" and "cue ", and AIFF "INST": a zeroed block of the size the
#   chunk's header gives, up to 4 GiB, for each.
# - WAV "LIST" of cue texts ("adtl") and AIFF "cate": a size under the few bytes these start
#   with became negative and read the rest of the file, once for each such entry, so the time
#   grew with the square of the file's size (23 seconds for a megabyte, over an hour for 16).
# - AIFF "MARK" and "COMT": the count of entries (up to 65,535) was read past the chunk's end,
#   whatever its size, a quarter of a million reads (5.6 seconds) for each chunk of ten bytes;
#   "cate" also read up to two bytes past the end of its block.
# The INFO list is read entry by entry within its own size, in time and memory in proportion to
# it, and is kept.
#
# quelix_use_checked_audio_formats sets QUELIX_CHECKED_AUDIO_FORMATS_SOURCE to the module source
# that is compiled in place of JUCE's (for compile options set on that source).
function(quelix_use_checked_audio_formats)
    if(NOT TARGET juce_audio_formats)
        return()
    endif()

    quelix_find_interface_source(juce_audio_formats "/juce_audio_formats\\.cpp$" original)
    get_filename_component(module_dir "${original}" DIRECTORY)
    set(checked_dir "${CMAKE_BINARY_DIR}/checked-audio-formats")

    quelix_read_checked("${module_dir}/codecs/juce_WavAudioFormat.cpp"
        59ce5c54ad3e7e98df23e5350c14768afc3465f1f8fd80d5bb2b7362e7d05723 text)
    quelix_replace_checked(text "JUCE's WAV reader" "class WavAudioFormatReader  : public AudioFormatReader"
        "/*  Checked: whether the reader skips, unread, a chunk of this type whose data the stream is
    at: the metadata chunks it knows, all but the RIFF INFO list. Chunks it doesn't know are
    left to it, as before.
*/
static bool isSkippedWavMetadataChunk (int chunkType, InputStream& input)
{
    using namespace WavFileHelpers;

    if (chunkType == chunkName (\"LIST\"))
    {
        const auto start = input.getPosition();
        const auto listType = input.readInt();
        input.setPosition (start);
        return listType != chunkName (\"INFO\") && listType != chunkName (\"info\");
    }

    for (auto* skipped : { \"bext\", \"smpl\", \"inst\", \"INST\", \"cue \", \"axml\", \"iXML\", \"acid\", \"Trkn\" })
        if (chunkType == chunkName (skipped))
            return true;

    return false;
}

//==============================================================================
class WavAudioFormatReader  : public AudioFormatReader")
    quelix_replace_checked(text "JUCE's WAV reader" "if (chunkType == chunkName (\"fmt \"))"
        "// Checked: a metadata chunk is passed over like any other.
                if (isSkippedWavMetadataChunk (chunkType, *input))
                {
                }
                else if (chunkType == chunkName (\"fmt \"))")
    quelix_write_if_changed("${checked_dir}/juce_WavAudioFormat.cpp" "${text}")

    quelix_read_checked("${module_dir}/codecs/juce_AiffAudioFormat.cpp"
        d3edd061958da6879d8cc2b0f32e6b697ee06eed0bc01621264391bfc7b08cbe text)
    quelix_replace_checked(text "JUCE's AIFF reader" "if (type == chunkName (\"FVER\"))"
        "// Checked: the metadata chunks are passed over unread, like any other.
                    if (type == chunkName (\"MARK\") || type == chunkName (\"COMT\") || type == chunkName (\"INST\")
                         || type == chunkName (\"basc\") || type == chunkName (\"cate\"))
                    {
                    }
                    else if (type == chunkName (\"FVER\"))")
    quelix_write_if_changed("${checked_dir}/juce_AiffAudioFormat.cpp" "${text}")

    quelix_read_checked("${original}" d93e9a57f20b60f3e3f79dcc7ceda7b616caf9b5a5d6cf2f392c48878c769040 text)
    quelix_replace_checked(text "JUCE's audio-formats module" "#include \"codecs/juce_WavAudioFormat.cpp\""
        "#include \"${checked_dir}/juce_WavAudioFormat.cpp\"")
    quelix_replace_checked(text "JUCE's audio-formats module" "#include \"codecs/juce_AiffAudioFormat.cpp\""
        "#include \"${checked_dir}/juce_AiffAudioFormat.cpp\"")
    quelix_write_if_changed("${checked_dir}/juce_audio_formats.cpp" "${text}")

    # The copy's own includes ("format/...", "codecs/...") are found beside the original.
    quelix_swap_interface_source(juce_audio_formats "${original}" "${checked_dir}/juce_audio_formats.cpp" "${module_dir}")
    set(QUELIX_CHECKED_AUDIO_FORMATS_SOURCE "${checked_dir}/juce_audio_formats.cpp" PARENT_SCOPE)
endfunction()
