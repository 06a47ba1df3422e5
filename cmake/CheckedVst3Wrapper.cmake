# The VST3 plug-in is built from a copy of JUCE's VST3 wrapper with two checks added.
#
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
    if(NOT TARGET juce_audio_plugin_client_VST3)
        return()
    endif()

    quelix_find_interface_source(juce_audio_plugin_client_VST3 "/juce_audio_plugin_client_VST3\\.cpp$" original)
    get_filename_component(client_dir "${original}" DIRECTORY)

    file(READ "${client_dir}/VST3/juce_VST3_Wrapper.cpp" text)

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

    set(checked "${CMAKE_BINARY_DIR}/checked-vst3-wrapper/juce_VST3_Wrapper.cpp")
    quelix_write_if_changed("${checked}" "${text}")

    # The copy's own includes ("../utility/...") are found beside the original.
    quelix_swap_interface_source(juce_audio_plugin_client_VST3 "${original}" "${checked}" "${client_dir}/VST3")
endfunction()
