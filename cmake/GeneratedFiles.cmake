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
