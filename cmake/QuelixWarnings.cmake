# Our own sources compile with -Wall -Wextra; JUCE's module sources, compiled into the same
# targets, keep their own settings. JUCE's headers count as system headers so that their
# warnings don't drown ours.
function(quelix_our_warnings target)
    get_target_property(sources ${target} SOURCES)
    foreach(src IN LISTS sources)
        string(FIND "${src}" "${JUCE_MODULES_DIR}/" in_juce)
        if(src MATCHES "\\.cpp$" AND NOT in_juce EQUAL 0)
            set_property(SOURCE ${src} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -Wall -Wextra)
        endif()
    endforeach()
    target_include_directories(${target} SYSTEM PRIVATE ${JUCE_MODULES_DIR})
endfunction()

# A test or benchmark executable that uses the plug-in's shared-code library: it takes the
# library's include paths and definitions, but links JUCE's modules through the library only,
# so no module is compiled a second time.
function(quelix_use_shared_code target)
    target_link_libraries(${target} PRIVATE Quelix)
    target_include_directories(${target} SYSTEM PRIVATE ${JUCE_MODULES_DIR})
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Quelix,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Quelix,COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
