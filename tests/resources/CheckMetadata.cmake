# Installs the build into a scratch prefix and validates the menu entry and the software-centre
# metadata there, as a desktop and a software centre read them; checks that the metadata, the
# Debian changelog, the installed manual pages, the window's caption and the build state one
# version.
# cmake -DBUILD_DIR=<build> -DPREFIX=<scratch> -DSOURCE_DIR=<source> -DVERSION=<version>
#       -DDESKTOP_FILE_VALIDATE=<tool> -DAPPSTREAMCLI=<tool> -P CheckMetadata.cmake
foreach(tool DESKTOP_FILE_VALIDATE APPSTREAMCLI)
    if(NOT EXISTS "${${tool}}")
        message(FATAL_ERROR "${tool} not found: scripts/install-deps.sh installs it")
    endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(desktop_entry "${PREFIX}/share/applications/net.example.klovix.desktop")
set(metainfo "${PREFIX}/share/metainfo/net.example.klovix.metainfo.xml")
foreach(file "${desktop_entry}" "${metainfo}")
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()

function(run_validator)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
                    ERROR_VARIABLE output)
    # desktop-file-validate prints its hints and warnings, and exits 0 on them; none may stay.
    if(NOT result EQUAL 0 OR output MATCHES "(error|warning|hint):")
        message(FATAL_ERROR "${ARGN}\n${output}")
    endif()
endfunction()
run_validator("${DESKTOP_FILE_VALIDATE}" "${desktop_entry}")
run_validator("${APPSTREAMCLI}" validate --no-net --pedantic --explain "${metainfo}")
# The metadata and the menu entry together, as a software centre collects them from the tree.
run_validator("${APPSTREAMCLI}" validate-tree --no-net --pedantic --explain "${PREFIX}")

# What a software centre shows: the names, summaries and descriptions in Russian and in English
# for every other language, a screenshot, the content rating, the licence and the menu entry
# that starts the program. The validators accept metadata without most of them.
file(READ "${metainfo}" metadata)
foreach(part
        "<id>[a-z]+\\.[a-z0-9]+\\.[a-z0-9]+</id>"
        "<name>Klovix</name>" "<name xml:lang=\"ru\">Кловикс</name>"
        "<summary>[^<]+</summary>" "<summary xml:lang=\"ru\">[^<]+</summary>"
        "<description>[ \n]*<p>[^<]+</p>" "<p xml:lang=\"ru\">[^<]+</p>"
        "<screenshot type=\"default\">" "<content_rating type=\"oars-1\\.1\"/>"
        "<project_license>[^<]+</project_license>"
        "<launchable type=\"desktop-id\">net\\.example\\.klovix\\.desktop</launchable>")
    if(NOT metadata MATCHES "${part}")
        message(FATAL_ERROR "the metadata lacks ${part}")
    endif()
endforeach()

# The menu entry is named after the metadata's id, as software centres and docks match them.
string(REGEX MATCH "<id>([^<]*)</id>" id "${metadata}")
if(NOT EXISTS "${PREFIX}/share/applications/${CMAKE_MATCH_1}.desktop")
    message(FATAL_ERROR "no menu entry ${CMAKE_MATCH_1}.desktop for the metadata's id")
endif()

# The newest release of the metadata and of the Debian changelog is this build's version.
string(REGEX MATCH "<release version=\"([^\"]*)\"" release "${metadata}")
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(FATAL_ERROR "the metadata's newest release is ${CMAKE_MATCH_1}, the build is ${VERSION}")
endif()
file(STRINGS "${SOURCE_DIR}/debian/changelog" changelog LIMIT_COUNT 1)
string(REGEX MATCH "^klovix \\(([^)]*)\\)" entry "${changelog}")
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(FATAL_ERROR "debian/changelog's newest entry is ${CMAKE_MATCH_1}, the build is ${VERSION}")
endif()

# The installed manual pages state the build's version in their title line.
foreach(page "${PREFIX}/share/man/man1/klovix.1" "${PREFIX}/share/man/ru/man1/klovix.1")
    if(NOT EXISTS "${page}")
        message(FATAL_ERROR "not installed: ${page}")
    endif()
    file(STRINGS "${page}" title ENCODING UTF-8 REGEX "^\\.TH ")
    if(NOT title MATCHES "^\\.TH KLOVIX 1 \"[^\"]*\" \"[^\" ]+ ([^\"]*)\"")
        message(FATAL_ERROR "${page}: no version in the title line: ${title}")
    endif()
    if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
        message(FATAL_ERROR "${page} states version ${CMAKE_MATCH_1}, the build is ${VERSION}")
    endif()
endforeach()

# The window's caption takes the version from the generated header, never from a typed one; the
# tests that check the caption state it in full.
file(STRINGS "${BUILD_DIR}/generated/window/KlovixVersion.h" header REGEX "kVersion")
if(NOT header MATCHES "kVersion\\[\\] = \"([^\"]*)\"" OR NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(FATAL_ERROR "window/KlovixVersion.h in the build states \"${header}\", the build is ${VERSION}")
endif()
file(READ "${SOURCE_DIR}/window/Form1.cpp" form1)
if(NOT form1 MATCHES "kWindowCaption = [^;]*Кловикс   v\\.\"\\) \\+ QLatin1String\\(kVersion\\);")
    message(FATAL_ERROR "window/Form1.cpp does not build the caption from kVersion")
endif()
file(GLOB caption_sources "${SOURCE_DIR}/window/*.cpp" "${SOURCE_DIR}/tests/window/*.cpp")
foreach(source IN LISTS caption_sources)
    file(STRINGS "${source}" captions ENCODING UTF-8 REGEX "QIR Кловикс   v\\.[0-9]")
    foreach(caption IN LISTS captions)
        string(REGEX MATCH "v\\.([0-9][0-9.]*[0-9])" stated "${caption}")
        if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
            message(FATAL_ERROR "${source} states the caption's version ${CMAKE_MATCH_1}, the build is ${VERSION}")
        endif()
    endforeach()
endforeach()
