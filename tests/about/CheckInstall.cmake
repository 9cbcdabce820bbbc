# Installs the build into a scratch prefix and checks that the program, its menu entry and its
# icons land where desktops look for them.
# cmake -DBUILD_DIR=<build> -DPREFIX=<scratch> -P CheckInstall.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(icon_sizes 16 22 24 32 48 64 128 256)
set(expected
    bin/klovix
    share/applications/net.example.klovix.desktop
    share/icons/hicolor/scalable/apps/klovix.svg)
foreach(size IN LISTS icon_sizes)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/klovix.png)
endforeach()
foreach(file IN LISTS expected)
    if(NOT EXISTS "${PREFIX}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()

# The icon theme needs real PNGs of the right size: the 8-byte signature, then the IHDR chunk
# with the width and the height.
foreach(size IN LISTS icon_sizes)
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
file(READ "${PREFIX}/share/applications/net.example.klovix.desktop" entry)
set(entry "\n${entry}")
foreach(line "[Desktop Entry]" "Type=Application" "Exec=klovix" "Icon=klovix")
    string(FIND "${entry}" "\n${line}\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "net.example.klovix.desktop lacks the line ${line}")
    endif()
endforeach()
if(NOT entry MATCHES "\nCategories=([^\n]*;)?Utility;")
    message(FATAL_ERROR "net.example.klovix.desktop is not in the Utility category")
endif()
foreach(key Name Comment)
    if(NOT entry MATCHES "\n${key}=[^\n]")
        message(FATAL_ERROR "net.example.klovix.desktop has no ${key}")
    endif()
endforeach()
