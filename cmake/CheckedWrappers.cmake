# The VST3 and VST2 plug-ins are built from copies of JUCE's wrappers with corrections added.
# Each correction is made by quelix_replace_checked, so a JUCE whose wrapper no longer holds the
# corrected text stops the configure run rather than being built uncorrected.

# Each format library of JUCE's plug-in client lists the sources of every format, each of which
# compiles to nothing unless its own format is being built; `source` names the one that includes
# the format's wrapper file `wrapper` (both relative to JUCE's plug-in client folder), whose
# SHA-256 is `sha256`.

# Reads the wrapper file into text_var; empty when the format library does not exist.
function(quelix_read_wrapper target source wrapper sha256 text_var)
    set(${text_var} "" PARENT_SCOPE)
    if(NOT TARGET ${target})
        return()
    endif()
    quelix_find_interface_source(${target} "/${source}$" original)
    get_filename_component(client_dir "${original}" DIRECTORY)
    quelix_read_checked("${client_dir}/${wrapper}" ${sha256} text)
    set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

# Builds the format library from the corrected text of its wrapper file in place of `source`.
function(quelix_use_wrapper_copy target source wrapper sha256 text)
    quelix_find_interface_source(${target} "/${source}$" original)
    get_filename_component(client_dir "${original}" DIRECTORY)
    get_filename_component(wrapper_name "${wrapper}" NAME)
    get_filename_component(wrapper_dir "${client_dir}/${wrapper}" DIRECTORY)

    set(checked "${CMAKE_BINARY_DIR}/checked-wrappers/${wrapper_name}")
    quelix_write_if_changed("${checked}" "${text}")
    # The copy's own includes ("../utility/...") are found beside the original.
    quelix_swap_interface_source(${target} "${original}" "${checked}" "${wrapper_dir}")
endfunction()

# JUCE's VST3 wrapper keeps private data at the end of the state it saves, ending with the data's
# size and a marker text. On restore it subtracts that size from the state's length unchecked: a
# state whose last bytes carry the marker after a size larger than the state itself (a damaged
# project, say) makes the plug-in read outside the state and crash. The VST3 plug-in is built
# from a copy of the wrapper whose restore ignores such a state, as it ignores any other state
# it cannot read.
#
# Asked which parameter a MIDI controller maps to, the wrapper indexes its table of 16 channels by
# 130 controllers with the host's channel and controller number unchecked, so a number past the
# table reads outside it and answers "mapped". The copy answers "no mapping" for any bus but 0, a
# channel outside 0-15 or a controller outside 0-129.
function(quelix_use_checked_vst3_wrapper)
    set(format juce_audio_plugin_client_VST3 juce_audio_plugin_client_VST3.cpp VST3/juce_VST3_Wrapper.cpp
        394b2e7f715833b8400e08b500cc1ccaf41dc1e780ab72c00e100a2c18fb4fc9)
    quelix_read_wrapper(${format} text)
    if(text STREQUAL "")
        return()
    endif()

    set(unchecked "privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);")
    quelix_replace_checked(text "JUCE's VST3 wrapper" "${unchecked}" "${unchecked}

                // Checked: a size beyond the state means the state is damaged; it is ignored.
                if (size < jucePrivDataIdentifierSize + 2 * sizeof (uint64)
                     || privateDataSize > size - jucePrivDataIdentifierSize - 2 * sizeof (uint64))
                    return;")

    set(unchecked "resultID = midiControllerToParameter[channel][midiControllerNumber];")
    quelix_replace_checked(text "JUCE's VST3 wrapper" "${unchecked}" "// Checked: only bus 0 carries MIDI, and the table has 16 channels of 130 controllers.
        if (busIndex != 0
             || ! isPositiveAndBelow (channel, (Steinberg::int16) numElementsInArray (midiControllerToParameter))
             || ! isPositiveAndBelow (midiControllerNumber, (Vst::CtrlNumber) numElementsInArray (midiControllerToParameter[0])))
            return kResultFalse;

        ${unchecked}")

    quelix_use_wrapper_copy(${format} "${text}")
endfunction()

# A change of the plug-in's state that is not a parameter (an edit in its editor) reaches JUCE's
# VST2 wrapper as a processor change, which the wrapper drops: it calls the host only for changed
# parameter information or programs. VST 2.4 has one host call for "something changed, look
# again", audioMasterUpdateDisplay; the copy makes that call for such a change too, so the host
# learns that there is something to save.
#
# Asked for the state (effGetChunk), the wrapper hands the host a pointer into a block of its own,
# which the host then copies. A host may hand a state back (effSetChunk) on another thread, and
# the wrapper freed that block at the start of every such restore, and also a while (two
# seconds) after handing it out: a host still copying it then read freed memory, and one that
# handed the block itself back to the plug-in had it freed under the restore. In the copy the
# block handed out stays as it is until the next request for the state on that instance (or the
# instance's end), as the VST 2.4 interface has it. (Of two requests at once, on two threads, the
# second is that next request; the wrapper makes and swaps the blocks under its own lock.)
function(quelix_use_checked_vst2_wrapper)
    set(format juce_audio_plugin_client_VST juce_audio_plugin_client_VST2.cpp VST/juce_VST_Wrapper.cpp
        4399ef2ecb28b6c0b8119b08571facd090803a2209730ffef1c2efa8a2781acd)
    quelix_read_wrapper(${format} text)
    if(text STREQUAL "")
        return()
    endif()

    quelix_replace_checked(text "JUCE's VST2 wrapper"
        "if (details.parameterInfoChanged || details.programChanged)"
        "// Checked: a change of state that is not a parameter also updates the host's display.
            if (details.parameterInfoChanged || details.programChanged || details.nonParameterStateChanged)")

    quelix_replace_checked(text "JUCE's VST2 wrapper"
        "const ScopedLock lock (stateInformationLock);\n\n                chunkMemory.reset();"
        "const ScopedLock lock (stateInformationLock);

                // Checked: the block handed out by the last request for the state is kept;
                // the host may be copying it on another thread, or handing it back here.")
    quelix_replace_checked(text "JUCE's VST2 wrapper"
        "chunkMemoryTime = juce::Time::getApproximateMillisecondCounter();"
        "// Checked: the block is given no time after which the timer frees it.
        chunkMemoryTime = 0;")

    quelix_use_wrapper_copy(${format} "${text}")
endfunction()
