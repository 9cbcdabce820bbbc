# Installs the build into a scratch prefix and checks that the program, its menu entry and its
# icons land where desktops look for them.
# cmake -DBUILD_DIR=<build> -DPREFIX=<scratch> -P CheckInstall.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(expected
    bin/klovix
    share/applications/klovix.desktop
    share/icons/hicolor/16x16/apps/klovix.png
    share/icons/hicolor/32x32/apps/klovix.png
    share/icons/hicolor/scalable/apps/klovix.svg)
foreach(file IN LISTS expected)
    if(NOT EXISTS "${PREFIX}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()

# The icon theme needs real PNGs of the right size: the 8-byte signature, then the IHDR chunk
# with the width and the height.
foreach(size 16 32)
    file(READ "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/klovix.png" head
         LIMIT 24 HEX)
    math(EXPR hex_size "${size}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${hex_size}" 2 -1 hex_size)
    string(LENGTH "${hex_size}" length)
    while(length LESS 8)
        string(PREPEND hex_size "0")
        string(LENGTH "${hex_size}" length)
    endwhile()
    if(NOT head STREQUAL "89504e470d0a1a0a0000000d49484452${hex_size}${hex_size}")
        message(FATAL_ERROR "the ${size} x ${size} icon is not a ${size} x ${size} PNG: ${head}")
    endif()
endforeach()

# The menu entry starts the installed program and names the installed icon.
file(READ "${PREFIX}/share/applications/klovix.desktop" entry)
set(entry "\n${entry}")
foreach(line "[Desktop Entry]" "Type=Application" "Exec=klovix" "Icon=klovix")
    string(FIND "${entry}" "\n${line}\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "klovix.desktop lacks the line ${line}")
    endif()
endforeach()
if(NOT entry MATCHES "\nCategories=([^\n]*;)?Utility;")
    message(FATAL_ERROR "klovix.desktop is not in the Utility category")
endif()
foreach(key Name Comment)
    if(NOT entry MATCHES "\n${key}=[^\n]")
        message(FATAL_ERROR "klovix.desktop has no ${key}")
    endif()
endforeach()
