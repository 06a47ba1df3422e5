# The VST 2.4 interface comes from Debian's fst header, which differs from what JUCE's VST2 code
# was written for in ways that matter at run time:
# - VstSpeakerArrangement::speakers is a flexible array. JUCE sizes its arrangements for the
#   eight entries the interface has always declared and writes up to eight of them, so with the
#   flexible array it writes past what it allocated (on both the plug-in and the host side).
# - The pin flags (active, stereo, use-speaker) are 0, so a plug-in reports its stereo outputs
#   as unflagged mono pins, and a host reading pins sees no stereo pair.
# - VstPinProperties ends at shortLabel, without the 48 reserved bytes the interface has after
#   it. JUCE writes a short label of up to nine bytes (eight and the terminator), so into a
#   struct of the fst size it writes one byte past the end, on the host's stack.
# - The host call audioMasterUpdateDisplay, by which a plug-in tells the host that something
#   changed, has no known number in fst (it gets a placeholder above 100000), so hosts ignore it;
#   the interface's number is 42.
# Both the plug-in and the hosting tests build against a corrected copy made here, in
# <build>/fst-fixed/pluginterfaces/vst2.x, with the array at eight entries and the flags at the
# values hosts expect (active 1, stereo 2, use-speaker 4) and the update call at 42.
function(quelix_make_fixed_fst out_root_var)
    set(header /usr/include/pluginterfaces/fst/fst.h)
    if(NOT EXISTS ${header})
        message(FATAL_ERROR "The fst header was not found at ${header} (package fst-dev)")
    endif()
    quelix_read_checked(${header} 12c6fd9a01e2de89ce54dc7f96410308199735642d70014bdcede7551a379fe7 text)

    quelix_replace_checked(text "the fst header" "speakers[];" "speakers[8];")
    quelix_replace_checked(text "the fst header" "FST_FLAG_UNKNOWN(PinIsActive)," "kVstPinIsActive = 1,")
    quelix_replace_checked(text "the fst header" "FST_FLAG_UNKNOWN(PinIsStereo)," "kVstPinIsStereo = 2,")
    quelix_replace_checked(text "the fst header" "FST_FLAG_UNKNOWN(PinUseSpeaker)," "kVstPinUseSpeaker = 4,")
    quelix_replace_checked(text "the fst header" "char shortLabel[8];" "char shortLabel[8];\n  char future[48];")
    quelix_replace_checked(text "the fst header" "FST_HOST_OPCODE_UNKNOWN(UpdateDisplay)," "FST_HOST_OPCODE(UpdateDisplay, 42),")
    # The header's own reminders (#warning lines) are noise in our build.
    string(REGEX REPLACE "\n# *warning [^\n]*" "\n" text "${text}")

    set(root ${CMAKE_BINARY_DIR}/fst-fixed)
    set(dir ${root}/pluginterfaces/vst2.x)
    # Written only when they change, so a configure run rebuilds nothing.
    quelix_write_if_changed(${dir}/fst.h "${text}")
    foreach(name aeffect.h aeffectx.h)
        quelix_write_if_changed(${dir}/${name} "#pragma once\n#define FST2VST 1\n#include \"fst.h\"\n")
    endforeach()
    set(${out_root_var} ${root} PARENT_SCOPE)
endfunction()
