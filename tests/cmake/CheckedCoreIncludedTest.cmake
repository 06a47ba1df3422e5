# Every object the build has compiled took JUCE's core header, and its reading of UTF-8 bytes, from
# the checked copy (cmake/patches/011-core-one-reading-of-utf8.patch), never from the originals: an
# object compiled with the original header would keep the uncorrected reading in its inline code,
# and the linker could take either.
#
# Run as `cmake -DNINJA=<ninja> -DBUILD_DIR=<build> -DCORE_DIR=<JUCE's juce_core folder>
# -DCHECKED_DIR=<the copy's folder> -P CheckedCoreIncludedTest.cmake`, after the build, from
# the dependencies Ninja recorded for each object.

set(deps_file "${CMAKE_CURRENT_BINARY_DIR}/checked-core-deps.txt")
execute_process(COMMAND "${NINJA}" -C "${BUILD_DIR}" -t deps OUTPUT_FILE "${deps_file}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Ninja could not list the build's dependencies")
endif()

file(STRINGS "${deps_file}" originals REGEX "${CORE_DIR}/(juce_core\\.h|text/juce_CharPointer_UTF8\\.h)$")
# Ninja names files inside the build folder relative to it.
file(RELATIVE_PATH checked_in_build "${BUILD_DIR}" "${CHECKED_DIR}")
file(STRINGS "${deps_file}" copies REGEX "^ *(${CHECKED_DIR}|${checked_in_build})/juce_CharPointer_UTF8\\.h$")
file(STRINGS "${deps_file}" objects REGEX "^[^ ].*\\.o: #deps")
file(REMOVE "${deps_file}")

list(LENGTH copies num_copies)
list(LENGTH objects num_objects)
if(originals)
    list(REMOVE_DUPLICATES originals)
    message(FATAL_ERROR "Objects of the build include JUCE's original core header:${originals}")
endif()
if(num_copies EQUAL 0)
    message(FATAL_ERROR "No object of the build includes the checked copy of JUCE's core header")
endif()
message(STATUS "${num_copies} of ${num_objects} objects include the checked copy of JUCE's core header, none the original")
