# Helpers for files the configure run makes from installed ones.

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

# Reads the installed file at path into text_var, after checking that it is the file its
# corrections were written for: its SHA-256 must be sha256, the hash recorded beside them. Any
# other file (a new JUCE or header from Debian) stops the configure run, naming the file, so
# that each correction is checked against it before the new hash is recorded.
function(quelix_read_checked path sha256 text_var)
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "${path} was not found: the checked copy made from it cannot be built")
    endif()
    file(SHA256 "${path}" actual)
    if(NOT actual STREQUAL sha256)
        message(FATAL_ERROR "${path} is not the file its corrections were written for "
                            "(SHA-256 ${actual}, expected ${sha256}): check every correction made "
                            "to it against this file, then record its hash")
    endif()
    file(READ "${path}" text)
    set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

# Replaces `from` in the text held by text_var, which must hold it exactly once. Stops the
# configure run when it holds it nowhere or more than once (what names the source, for the
# message), so a changed original is never used without its correction, nor corrected in a
# place the correction was not written for.
function(quelix_replace_checked text_var what from to)
    if(from STREQUAL "")
        message(FATAL_ERROR "An empty text cannot be replaced in ${what}")
    endif()
    set(text "${${text_var}}")
    string(FIND "${text}" "${from}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${what} no longer holds '${from}': check the correction made to it")
    endif()
    string(LENGTH "${from}" length)
    math(EXPR after "${at} + ${length}")
    string(SUBSTRING "${text}" 0 ${at} before)
    string(SUBSTRING "${text}" ${after} -1 rest)
    string(FIND "${rest}" "${from}" again)
    if(NOT again EQUAL -1)
        message(FATAL_ERROR "${what} holds '${from}' more than once: check the correction made to it")
    endif()
    set(${text_var} "${before}${to}${rest}" PARENT_SCOPE)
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

# Compiles the checked copy in place of the original source of a JUCE module target; the copy's
# own relative includes are found in include_dir, beside the original.
function(quelix_swap_interface_source target original checked include_dir)
    get_target_property(sources ${target} INTERFACE_SOURCES)
    list(REMOVE_ITEM sources "${original}")
    list(APPEND sources "${checked}")
    set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES "${sources}")
    target_include_directories(${target} INTERFACE "${include_dir}")
endfunction()
