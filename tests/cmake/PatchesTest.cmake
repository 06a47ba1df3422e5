# The application of the patch folder (cmake/Patches.cmake), on a folder of its own: the patches
# apply in the order of their names, each to the originals as the ones before it left them, with
# CRLF line ends read as LF; a patch whose context differs by one line stops the configure run,
# naming itself; a patch not numbered with three digits stops it; an original other than the one recorded stops it, naming the file; and a copy
# whose text is unchanged is not written again.
#
# Run as `cmake -DPATCHES_CMAKE=<Patches.cmake> -P PatchesTest.cmake`. Each case runs in a cmake
# process of its own (a stopped configure run ends its process), started by this script with
# CASE set; the script fails when a case ends otherwise than it should.

cmake_minimum_required(VERSION 3.22)
include("${PATCHES_CMAKE}")

set(dir "${CMAKE_CURRENT_BINARY_DIR}/patches-test")
set(patches "${dir}/patches")
set(originals "${dir}/originals")

if(DEFINED CASE)
    if(CASE STREQUAL "context changed")
        file(READ "${patches}/002-second.patch" text)
        string(REPLACE "\n TWO\n" "\n TWo\n" text "${text}")
        file(WRITE "${patches}/002-second.patch" "${text}")
    elseif(CASE STREQUAL "other original")
        file(APPEND "${originals}/a.txt" "six\r\n")
    elseif(CASE STREQUAL "missing original")
        file(REMOVE "${originals}/sub/b.txt")
    elseif(CASE STREQUAL "two digits")
        file(RENAME "${patches}/003-third.patch" "${patches}/03-third.patch")
    elseif(CASE STREQUAL "not recorded")
        file(STRINGS "${patches}/originals.sha256" pins REGEX "a\\.txt$")
        file(WRITE "${patches}/originals.sha256" "${pins}\n")
    endif()

    quelix_apply_patches("${patches}" "${dir}/work" ROOTS r "${originals}")
    quelix_write_patched(r/a.txt "${dir}/copies/a.txt")
    quelix_write_patched(r/sub/b.txt "${dir}/copies/b.txt")
    file(READ "${dir}/copies/a.txt" a)
    file(READ "${dir}/copies/b.txt" b)
    message(STATUS "a: ${a}")
    message(STATUS "b: ${b}")

    if(CASE STREQUAL "applies")
        # A copy whose text is unchanged keeps its time; a changed one is written.
        execute_process(COMMAND touch -d @1000000000 "${dir}/copies/a.txt")
        quelix_write_patched(r/a.txt "${dir}/copies/a.txt")
        file(TIMESTAMP "${dir}/copies/a.txt" unchanged "%s" UTC)
        quelix_write_if_changed("${dir}/copies/a.txt" "changed\n")
        file(TIMESTAMP "${dir}/copies/a.txt" changed "%s" UTC)
        message(STATUS "times: ${unchanged} then later: ${changed}")
    endif()
    return()
endif()

# The originals: one with CRLF line ends, corrected by two patches, and one with LF ones.
function(make_fixture)
    file(REMOVE_RECURSE "${dir}")
    file(WRITE "${originals}/a.txt" "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n")
    file(WRITE "${originals}/sub/b.txt" "alpha\nbeta\n")
    file(SHA256 "${originals}/a.txt" a_hash)
    file(SHA256 "${originals}/sub/b.txt" b_hash)
    file(WRITE "${patches}/originals.sha256" "# the test's originals\n${a_hash}  r/a.txt\n${b_hash}  r/sub/b.txt\n")
    file(WRITE "${patches}/001-first.patch" [=[
Description: the first correction to a.txt
Forwarded: no
---
--- a/r/a.txt
+++ b/r/a.txt
@@ -1,3 +1,3 @@
 one
-two
+TWO
 three
]=])
    file(WRITE "${patches}/002-second.patch" [=[
Description: the second correction to a.txt, made after the first
---
--- a/r/a.txt
+++ b/r/a.txt
@@ -2,4 +2,5 @@
 TWO
 three
 four
+four and a half
 five
]=])
    file(WRITE "${patches}/003-third.patch" [=[
Description: a correction to b.txt
---
--- a/r/sub/b.txt
+++ b/r/sub/b.txt
@@ -1,2 +1,2 @@
 alpha
-beta
+gamma
]=])
endfunction()

# Runs one case in a process of its own, on a fresh fixture; `stops` tells whether it must stop
# the run, and its output must hold `expected`.
set(failures "")
function(expect_case name stops expected)
    make_fixture()
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DPATCHES_CMAKE=${PATCHES_CMAKE}" "-DCASE=${name}" -P "${CMAKE_CURRENT_LIST_FILE}"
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

expect_case("applies" FALSE "a: one\nTWO\nthree\nfour\nfour and a half\nfive\n -- b: alpha\ngamma\n -- times: 1000000000 then later")
expect_case("context changed" TRUE "${patches}/002-second.patch does not apply exactly")
expect_case("other original" TRUE "${originals}/a.txt is not the file its patches were written for")
expect_case("missing original" TRUE "${originals}/sub/b.txt was not found")
expect_case("two digits" TRUE "${patches}/03-third.patch is not named NNN-")
expect_case("not recorded" TRUE "r/sub/b.txt has no SHA-256 recorded")

file(REMOVE_RECURSE "${dir}")
if(failures)
    message(FATAL_ERROR "Patches:${failures}")
endif()
message(STATUS "Patches: every case ended as it should")
