# JUCE's VST3 wrapper keeps private data at the end of the state it saves, ending with the data's
# size and a marker text. On restore it subtracts that size from the state's length unchecked: a
# state whose last bytes carry the marker after a size larger than the state itself (a damaged
# project, say) makes the plug-in read outside the state and crash. The VST3 plug-in is built
# from a copy of the wrapper whose restore ignores such a state, as it ignores any other state
# it cannot read.
function(quelix_use_checked_vst3_wrapper)
    if(NOT TARGET juce_audio_plugin_client_VST3)
        return()
    endif()

    get_target_property(sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    set(original ${sources})
    list(FILTER original INCLUDE REGEX "/juce_audio_plugin_client_VST3\\.cpp$")
    if(NOT original)
        message(FATAL_ERROR "JUCE's VST3 wrapper source was not found")
    endif()
    get_filename_component(client_dir "${original}" DIRECTORY)

    file(READ "${client_dir}/VST3/juce_VST3_Wrapper.cpp" text)
    set(unchecked "privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);")
    string(FIND "${text}" "${unchecked}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "JUCE's VST3 wrapper no longer reads its private data as expected: check the patch")
    endif()
    string(REPLACE "${unchecked}" "${unchecked}

                // Checked: a size beyond the state means the state is damaged; it is ignored.
                if (size < jucePrivDataIdentifierSize + 2 * sizeof (uint64)
                     || privateDataSize > size - jucePrivDataIdentifierSize - 2 * sizeof (uint64))
                    return;" text "${text}")

    # Rewritten only when it changes, so a configure run doesn't rebuild the wrapper.
    set(checked "${CMAKE_BINARY_DIR}/checked-vst3-wrapper/juce_VST3_Wrapper.cpp")
    set(previous "")
    if(EXISTS "${checked}")
        file(READ "${checked}" previous)
    endif()
    if(NOT previous STREQUAL text)
        file(WRITE "${checked}" "${text}")
    endif()

    list(REMOVE_ITEM sources "${original}")
    list(APPEND sources "${checked}")
    set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${sources}")
    # The copy's own includes ("../utility/...") are found beside the original.
    target_include_directories(juce_audio_plugin_client_VST3 INTERFACE "${client_dir}/VST3")
endfunction()
