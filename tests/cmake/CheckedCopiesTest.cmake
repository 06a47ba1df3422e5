# The helpers that make the checked copies of installed files (cmake/GeneratedFiles.cmake): a
# correction applies where its text is found exactly once, and an original other than the one
# the corrections were written for stops the configure run, naming it.
#
# Run as `cmake -DHELPERS=<GeneratedFiles.cmake> -P CheckedCopiesTest.cmake`. Each case runs in a
# cmake process of its own (a stopped configure run ends its process), started by this script
# with CASE set; the script fails when a case ends otherwise than it should.

include("${HELPERS}")

set(original "${CMAKE_CURRENT_BINARY_DIR}/checked-copies-test-original.txt")

if(DEFINED CASE)
    set(text "a;b [x] twice: a;b")
    if(CASE STREQUAL "once")
        quelix_replace_checked(text "the test text" "[x]" "[y]")
        message(STATUS "replaced: ${text}")
    elseif(CASE STREQUAL "nowhere")
        quelix_replace_checked(text "the test text" "[z]" "[y]")
    elseif(CASE STREQUAL "twice")
        quelix_replace_checked(text "the test text" "a;b" "c")
    elseif(CASE STREQUAL "empty")
        quelix_replace_checked(text "the test text" "" "c")
    elseif(CASE STREQUAL "recorded hash")
        file(SHA256 "${original}" hash)
        quelix_read_checked("${original}" ${hash} read)
        message(STATUS "read: ${read}")
    elseif(CASE STREQUAL "other hash")
        quelix_read_checked("${original}" 0000000000000000000000000000000000000000000000000000000000000000 read)
    elseif(CASE STREQUAL "missing file")
        quelix_read_checked("${original}.missing" 0000000000000000000000000000000000000000000000000000000000000000 read)
    endif()
    return()
endif()

file(WRITE "${original}" "the original;text\n")

# Runs one case in a process of its own; `stops` tells whether it must stop the run, and its
# output must hold `expected`.
set(failures "")
function(expect_case name stops expected)
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DHELPERS=${HELPERS}" "-DCASE=${name}" -P "${CMAKE_CURRENT_LIST_FILE}"
                    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    # CMake wraps long messages; texts are compared with their lines joined.
    string(REGEX REPLACE "[ \n]+" " " output "${output}")
    string(REGEX REPLACE "[ \n]+" " " expected "${expected}")
    string(FIND "${output}" "${expected}" found)
    if(stops AND result EQUAL 0)
        string(APPEND failures "\n  ${name}: went on; expected it to stop with \"${expected}\"")
    elseif(NOT stops AND NOT result EQUAL 0)
        string(APPEND failures "\n  ${name}: stopped: ${output}")
    elseif(found EQUAL -1)
        string(APPEND failures "\n  ${name}: said \"${output}\"; expected \"${expected}\"")
    endif()
    set(failures "${failures}" PARENT_SCOPE)
endfunction()

expect_case("once" FALSE "replaced: a;b [y] twice: a;b")
expect_case("nowhere" TRUE "the test text no longer holds '[z]'")
expect_case("twice" TRUE "the test text holds 'a;b' more than once")
expect_case("empty" TRUE "An empty text cannot be replaced in the test text")
expect_case("recorded hash" FALSE "read: the original;text")
expect_case("other hash" TRUE "${original} is not the file its corrections were written for")
expect_case("missing file" TRUE "${original}.missing was not found")

file(REMOVE "${original}")
if(failures)
    message(FATAL_ERROR "Checked copies:${failures}")
endif()
message(STATUS "Checked copies: every case ended as it should")
