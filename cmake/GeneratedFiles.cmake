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

# Replaces `from` in the text held by text_var. Stops the configure run when the text no longer
# holds it (what names the source, for the message), so a changed original is never used
# without its correction.
function(quelix_replace_checked text_var what from to)
    string(FIND "${${text_var}}" "${from}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${what} no longer holds '${from}': check the correction made to it")
    endif()
    string(REPLACE "${from}" "${to}" replaced "${${text_var}}")
    set(${text_var} "${replaced}" PARENT_SCOPE)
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
