# The corrections to JUCE's sources and to Debian's fst header are patches in cmake/patches (its
# README says what each corrects and how to add one). quelix_apply_patches applies them, at
# configure time, to the installed originals they were written for; the quelix_use_patched_*
# functions below write each corrected copy into the build folder and compile it in place of its
# original.

# Writes a generated file only when its text changes, so that a configure run doesn't make the
# build recompile what includes it.
function(quelix_write_if_changed path text)
    set(previous "")
    if(EXISTS "${path}")
        file(READ "${path}" previous)
    endif()
    if(NOT previous STREQUAL text)
        file(WRITE "${path}" "${text}")
    endif()
endfunction()

# Reads the original named `name` (e.g. juce/juce_core/juce_core.cpp) from `path` into text_var,
# after checking that it is the file the patches were written for: its SHA-256 must be the one
# recorded for `name` in the folder's originals.sha256. Any other file (a new JUCE or fst from
# Debian) stops the configure run, naming the file, so that each patch is checked against it
# before the new hash is recorded. JUCE's originals have CRLF line ends: they are read with LF
# ones, which the patches and the corrected copies have.
function(quelix_read_pinned name path text_var)
    get_property(sha256 GLOBAL PROPERTY "QUELIX_PIN_${name}")
    if(NOT sha256)
        message(FATAL_ERROR "${name} has no SHA-256 recorded in cmake/patches/originals.sha256: "
                            "record the hash of the original the patches were written for")
    endif()
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "${path} was not found: the corrected copy made from it cannot be built")
    endif()
    file(SHA256 "${path}" actual)
    if(NOT actual STREQUAL sha256)
        message(FATAL_ERROR "${path} is not the file its patches were written for "
                            "(SHA-256 ${actual}, expected ${sha256}): check every patch made "
                            "to it against this file, then record its hash")
    endif()
    file(READ "${path}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    set(${text_var} "${text}" PARENT_SCOPE)
    if(NOT CMAKE_SCRIPT_MODE_FILE)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
    endif()
endfunction()

# quelix_apply_patches(<folder> <work folder> ROOTS <root> <dir> [<root> <dir>...])
#
# Applies every <folder>/*.patch, in the order of their names, with GNU patch and no fuzz: each
# hunk's context must be found exactly, in the original or as the patches before it left it. A
# patch names files as a/<root>/<path> and b/<root>/<path>; <root> stands for the folder given
# for it (juce for JUCE's modules folder). Each original is checked against its SHA-256 in
# <folder>/originals.sha256 before the first patch to it. A patch that does not apply stops the
# configure run, naming the patch and what patch said.
#
# The corrected texts are left in <work folder>/<root>/<path>, rewritten at every run; the
# quelix_use_patched_* functions copy them to where they are compiled. A corrected file that none
# of them uses stops the configure run at the end of the top folder's CMakeLists.txt.
function(quelix_apply_patches folder work_dir)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "ROOTS")
    set(roots ${arg_ROOTS})
    while(roots)
        list(POP_FRONT roots root dir)
        set_property(GLOBAL PROPERTY "QUELIX_PATCH_ROOT_${root}" "${dir}")
    endwhile()

    file(STRINGS "${folder}/originals.sha256" pins REGEX "^[^#]")
    foreach(pin IN LISTS pins)
        if(NOT pin MATCHES "^([0-9a-f]+)  ([^ ]+)$")
            message(FATAL_ERROR "${folder}/originals.sha256: '${pin}' is not '<SHA-256>  <root>/<path>'")
        endif()
        set_property(GLOBAL PROPERTY "QUELIX_PIN_${CMAKE_MATCH_2}" "${CMAKE_MATCH_1}")
    endforeach()

    if(CMAKE_SCRIPT_MODE_FILE)
        file(GLOB patches "${folder}/*.patch")
    else()
        # A patch added, removed or edited makes the build configure again.
        file(GLOB patches CONFIGURE_DEPENDS "${folder}/*.patch")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patches} "${folder}/originals.sha256")
    endif()
    list(SORT patches)
    # The patches apply in the order of their names, so every name starts with the same number of
    # digits: a 100th patch named "100-" would sort before an "11-".
    foreach(patch IN LISTS patches)
        get_filename_component(patch_name "${patch}" NAME)
        if(NOT patch_name MATCHES "^[0-9][0-9][0-9]-")
            message(FATAL_ERROR "${patch} is not named NNN-<what it corrects>-<subject>.patch: "
                                "the patches apply in the order of their three-digit numbers")
        endif()
    endforeach()

    find_program(QUELIX_PATCH patch)
    if(NOT QUELIX_PATCH)
        message(FATAL_ERROR "GNU patch was not found (package patch): the corrections in ${folder} cannot be applied")
    endif()

    file(REMOVE_RECURSE "${work_dir}")
    set(corrected "")
    foreach(patch IN LISTS patches)
        file(STRINGS "${patch}" targets REGEX "^\\+\\+\\+ ")
        if(NOT targets)
            message(FATAL_ERROR "${patch} holds no unified diff")
        endif()
        foreach(target IN LISTS targets)
            if(NOT target MATCHES "^\\+\\+\\+ b/(([^/\t]+)/[^\t]+)")
                message(FATAL_ERROR "${patch}: '${target}' names no b/<root>/<path>")
            endif()
            set(name "${CMAKE_MATCH_1}")
            set(root "${CMAKE_MATCH_2}")
            if(name IN_LIST corrected)
                continue()
            endif()
            get_property(root_dir GLOBAL PROPERTY "QUELIX_PATCH_ROOT_${root}")
            if(NOT root_dir)
                message(FATAL_ERROR "${patch}: '${root}' in ${name} is not a known root (${arg_ROOTS})")
            endif()
            string(LENGTH "${root}" root_length)
            string(SUBSTRING "${name}" ${root_length} -1 path)
            quelix_read_pinned("${name}" "${root_dir}${path}" text)
            file(WRITE "${work_dir}/${name}" "${text}")
            list(APPEND corrected "${name}")
        endforeach()

        # --force: no questions, and a patch that looks reversed is not taken as one.
        execute_process(COMMAND "${QUELIX_PATCH}" --force --fuzz=0 --strip=1 --no-backup-if-mismatch
                                --reject-file=- --directory=${work_dir} --input=${patch}
                        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "${patch} does not apply exactly to the originals it was written "
                                "for (as the patches before it leave them):\n${output}")
        endif()
    endforeach()

    set_property(GLOBAL PROPERTY QUELIX_PATCHED_TREE "${work_dir}")
    set_property(GLOBAL PROPERTY QUELIX_PATCHED_FILES ${corrected})
    if(NOT CMAKE_SCRIPT_MODE_FILE)
        cmake_language(DEFER CALL quelix_check_patched_files_used)
    endif()
endfunction()

function(quelix_check_patched_files_used)
    get_property(corrected GLOBAL PROPERTY QUELIX_PATCHED_FILES)
    get_property(used GLOBAL PROPERTY QUELIX_PATCHED_FILES_USED)
    foreach(name IN LISTS corrected)
        if(NOT name IN_LIST used)
            message(FATAL_ERROR "${name} is corrected by a patch, but its corrected copy is compiled "
                                "nowhere: add its module (quelix_use_patched_module) in CMakeLists.txt")
        endif()
    endforeach()
endfunction()

# Writes the corrected text of `name` (<root>/<path>) to `path`, when it changes.
function(quelix_write_patched name path)
    get_property(tree GLOBAL PROPERTY QUELIX_PATCHED_TREE)
    file(READ "${tree}/${name}" text)
    quelix_write_if_changed("${path}" "${text}")
    set_property(GLOBAL APPEND PROPERTY QUELIX_PATCHED_FILES_USED "${name}")
endfunction()

# The source of a JUCE module target whose file name matches name_regex, in out_var; stops the
# configure run when the target has none.
function(quelix_find_interface_source target name_regex out_var)
    get_target_property(sources ${target} INTERFACE_SOURCES)
    list(FILTER sources INCLUDE REGEX "${name_regex}")
    if(NOT sources)
        message(FATAL_ERROR "The source matching '${name_regex}' of ${target} was not found")
    endif()
    set(${out_var} "${sources}" PARENT_SCOPE)
endfunction()

# Compiles `copy` in place of the original source of a JUCE module target; the copy's own
# relative includes are found in include_dir, beside the original.
function(quelix_swap_interface_source target original copy include_dir)
    get_target_property(sources ${target} INTERFACE_SOURCES)
    list(REMOVE_ITEM sources "${original}")
    list(APPEND sources "${copy}")
    set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES "${sources}")
    target_include_directories(${target} INTERFACE "${include_dir}")
endfunction()

# Builds a JUCE module from its corrected files: each is written to copy_dir, and a copy of the
# module's source (<module>.cpp) that includes the copies, by their paths, in place of the
# originals is compiled in place of it. A corrected file that the module's header (<module>.h)
# includes is included by a copy of that header, copy_dir/<module>/<module>.h, which every target
# made after this finds first (<module>/<module>.h), so that no code sees the original. A corrected
# file that neither includes stops the configure run. A module with no corrected file is left as
# it is.
function(quelix_use_patched_module module copy_dir)
    get_property(all GLOBAL PROPERTY QUELIX_PATCHED_FILES)
    set(files ${all})
    list(FILTER files INCLUDE REGEX "^juce/${module}/")
    if(NOT files OR NOT TARGET ${module})
        set_property(GLOBAL APPEND PROPERTY QUELIX_PATCHED_FILES_USED ${files})
        return()
    endif()

    quelix_find_interface_source(${module} "/${module}\\.cpp$" original)
    get_filename_component(module_dir "${original}" DIRECTORY)
    get_property(tree GLOBAL PROPERTY QUELIX_PATCHED_TREE)
    # The module's own source and header, as corrected when a patch corrects them. The header is
    # only looked at here; its hash is checked once a copy is made of it.
    foreach(kind cpp h)
        set(name "juce/${module}/${module}.${kind}")
        if(name IN_LIST files)
            list(REMOVE_ITEM files "${name}")
            file(READ "${tree}/${name}" ${kind})
            set(${kind}_corrected TRUE)
            set_property(GLOBAL APPEND PROPERTY QUELIX_PATCHED_FILES_USED "${name}")
        elseif(kind STREQUAL "cpp")
            quelix_read_pinned("${name}" "${original}" cpp)
        else()
            file(READ "${module_dir}/${module}.h" h)
            string(REPLACE "\r\n" "\n" h "${h}")
        endif()
    endforeach()

    set(names "")
    foreach(name IN LISTS files)
        string(REGEX REPLACE "^juce/${module}/" "" file "${name}")
        get_filename_component(copy_name "${file}" NAME)
        if(copy_name IN_LIST names)
            message(FATAL_ERROR "Two corrected files of ${module} are named ${copy_name}")
        endif()
        list(APPEND names "${copy_name}")
        quelix_write_patched("${name}" "${copy_dir}/${copy_name}")

        # Every include of the original, in the module's source and in its header.
        set(include "#include \"${file}\"")
        set(copy_include "#include \"${copy_dir}/${copy_name}\"")
        string(FIND "${cpp}" "${include}" in_cpp)
        string(FIND "${h}" "${include}" in_h)
        if(in_cpp EQUAL -1 AND in_h EQUAL -1)
            message(FATAL_ERROR "Neither ${module}.cpp nor ${module}.h includes \"${file}\": "
                                "its corrected copy needs wiring of its own")
        endif()
        string(REPLACE "${include}" "${copy_include}" cpp "${cpp}")
        if(NOT in_h EQUAL -1)
            string(REPLACE "${include}" "${copy_include}" h "${h}")
            set(h_copied TRUE)
        endif()
    endforeach()

    if(h_corrected OR h_copied)
        if(NOT h_corrected)
            quelix_read_pinned("juce/${module}/${module}.h" "${module_dir}/${module}.h" unused)
        endif()
        quelix_write_if_changed("${copy_dir}/${module}/${module}.h" "${h}")
        set(include "#include \"${module}.h\"")
        string(FIND "${cpp}" "${include}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${module}.cpp no longer includes \"${module}.h\"")
        endif()
        string(REPLACE "${include}" "#include \"${copy_dir}/${module}/${module}.h\"" cpp "${cpp}")
        # Every target made after this (all of the project's) finds <module>/<module>.h here
        # first: its own include folders come before those of the JUCE modules it links.
        include_directories(BEFORE "${copy_dir}")
    endif()
    quelix_write_if_changed("${copy_dir}/${module}.cpp" "${cpp}")

    # The copy's own includes ("text/...", "native/...") are found beside the original.
    quelix_swap_interface_source(${module} "${original}" "${copy_dir}/${module}.cpp" "${module_dir}")
endfunction()

# Compiles the corrected copy of `name` (<root>/<path>, a file that `source` includes and nothing
# else) in place of `source`, a source of `target`: so for JUCE's plug-in wrappers, each of which
# its format library's source includes. Its own relative includes are found beside the original.
function(quelix_use_patched_source target source name copy_dir)
    get_property(corrected GLOBAL PROPERTY QUELIX_PATCHED_FILES)
    set_property(GLOBAL APPEND PROPERTY QUELIX_PATCHED_FILES_USED "${name}")
    if(NOT name IN_LIST corrected OR NOT TARGET ${target})
        return()
    endif()

    quelix_find_interface_source(${target} "/${source}$" original)
    string(REGEX MATCH "^[^/]+" root "${name}")
    get_property(root_dir GLOBAL PROPERTY "QUELIX_PATCH_ROOT_${root}")
    string(REGEX REPLACE "^[^/]+" "${root_dir}" original_file "${name}")
    get_filename_component(original_dir "${original_file}" DIRECTORY)
    get_filename_component(copy_name "${name}" NAME)

    quelix_write_patched("${name}" "${copy_dir}/${copy_name}")
    quelix_swap_interface_source(${target} "${original}" "${copy_dir}/${copy_name}" "${original_dir}")
endfunction()

# Writes the corrected fst header where JUCE's VST2 code looks for the VST 2.4 interface
# (<root>/pluginterfaces/vst2.x/aeffect.h and aeffectx.h, which include it) and sets out_root_var
# to that root.
function(quelix_use_patched_fst out_root_var)
    set(root "${CMAKE_BINARY_DIR}/fst-fixed")
    set(dir "${root}/pluginterfaces/vst2.x")
    quelix_write_patched(fst/fst.h "${dir}/fst.h")
    foreach(name aeffect.h aeffectx.h)
        quelix_write_if_changed("${dir}/${name}" "#pragma once\n#define FST2VST 1\n#include \"fst.h\"\n")
    endforeach()
    set(${out_root_var} "${root}" PARENT_SCOPE)
endfunction()
