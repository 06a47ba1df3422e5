# JUCE's OpenGL module is built from a copy with corrections to its X11 context. The first two each
# left memory behind with every editor that rendered through OpenGL.
#
# The visual looked up for the context's window (glXGetVisualFromFBConfig) is never freed. The
# copy frees it once the window is made.
#
# The render thread creates the context and makes it current to set it up, and leaves it current
# when it then finds no frame to render or the message thread busy taking an editor away. An
# editor closed then cannot make the context current on the message thread to release it: the
# frame-sized image the context paints into is never deleted, the context is destroyed only when
# no thread holds it any more, and the render thread ends still holding it, so the driver keeps
# the context and its window buffers for good. The copy's render thread releases the context
# after the set-up, as it does after every frame.
#
# A window taken away under the context. The OpenGL driver of a display without graphics hardware
# (Mesa's software driver) learns its window's size from XGetGeometry as it makes the context
# current and as it swaps, and, when the window has gone, goes on with whatever its own variables
# held: billions of pixels. A host that took its window away with the editor still in it (a host
# tearing its window down first, as many do) had the driver clear buffers and send images of that
# size, which stalled the host and the X server. The copy makes the context current, and swaps,
# only while the window is still there; a window taken away between that look and the driver's
# own is still met by the driver, but only in that moment.
function(quelix_use_checked_opengl)
    if(NOT TARGET juce_opengl)
        return()
    endif()

    quelix_find_interface_source(juce_opengl "/juce_opengl\\.cpp$" original)
    get_filename_component(module_dir "${original}" DIRECTORY)
    set(checked_dir "${CMAKE_BINARY_DIR}/checked-opengl")

    quelix_read_checked("${module_dir}/native/juce_OpenGL_linux_X11.h"
        6055817bc76681bc9b6cf0763cf34ddf98436daa1abe520d57902cda53cca8b0 text)
    quelix_replace_checked(text "JUCE's X11 OpenGL context"
        "auto visual = glXGetVisualFromFBConfig (display, *bestConfig);"
        "// Checked: the visual's description is freed when the window is made.
        auto visual = makeXFreePtr (glXGetVisualFromFBConfig (display, *bestConfig));")
    quelix_replace_checked(text "JUCE's X11 OpenGL context"
        "&& glXMakeCurrent (display, embeddedWindow, renderContext);"
        "&& windowIsThere() // Checked: not on a window that has gone.
                 && glXMakeCurrent (display, embeddedWindow, renderContext);")
    quelix_replace_checked(text "JUCE's X11 OpenGL context"
        "glXSwapBuffers (display, embeddedWindow);"
        "// Checked: not to a window that has gone.
        if (windowIsThere())
            glXSwapBuffers (display, embeddedWindow);")
    quelix_replace_checked(text "JUCE's X11 OpenGL context"
        "    void updateWindowPosition (Rectangle<int> newBounds)"
        "    // Checked: whether the context's window is still on the server (a round trip, made
    // with the display lock held); one that has gone makes the host's error handler hear of it.
    bool windowIsThere() const
    {
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        return embeddedWindow != 0
            && X11Symbols::getInstance()->xGetGeometry (display, embeddedWindow, &root, &x, &y,
                                                        &width, &height, &border, &depth) != 0;
    }

    void updateWindowPosition (Rectangle<int> newBounds)")
    quelix_write_if_changed("${checked_dir}/juce_OpenGL_linux_X11.h" "${text}")

    quelix_read_checked("${module_dir}/opengl/juce_OpenGLContext.cpp"
        7a046ff30875371568e1e39c38532f8ac8f25758e53bce8e5a494475faf8b4fb text)
    # (This file has CRLF line ends; the text replaced lies within one line.)
    quelix_replace_checked(text "JUCE's OpenGL context" "switch (initialiseOnThread())"
        "// Checked: the set-up leaves the context current; it is released here, so
            // that no early return below leaves it held by this thread.
            const auto initResult = initialiseOnThread();
            OpenGLContext::deactivateCurrentContext();

            switch (initResult)")
    quelix_write_if_changed("${checked_dir}/juce_OpenGLContext.cpp" "${text}")

    quelix_read_checked("${original}" 9035c6a70159907a6f18e4c454d15ef793d64ae8595857ff294fe385cb98cc7b text)
    quelix_replace_checked(text "JUCE's OpenGL module" "#include \"native/juce_OpenGL_linux_X11.h\""
        "#include \"${checked_dir}/juce_OpenGL_linux_X11.h\"")
    quelix_replace_checked(text "JUCE's OpenGL module" "#include \"opengl/juce_OpenGLContext.cpp\""
        "#include \"${checked_dir}/juce_OpenGLContext.cpp\"")
    quelix_write_if_changed("${checked_dir}/juce_opengl.cpp" "${text}")

    # The copy's own includes ("opengl/...", "native/...") are found beside the original.
    quelix_swap_interface_source(juce_opengl "${original}" "${checked_dir}/juce_opengl.cpp" "${module_dir}")
endfunction()
