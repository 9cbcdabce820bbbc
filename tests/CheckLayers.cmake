# Fails when code reaches across the layers, or when the build and the README's architecture
# drawing disagree.
#
# The drawing is the plan; the build must be exactly it: every target_link_libraries link between
# the program's folders is an arrow of the drawing, every arrow is such a link, and a file that
# includes another folder's header ("engine/CopyRun.h") has its folder link that folder. Only
# main.cpp links linux/ and platform/. The folders are those the top CMakeLists.txt adds, with main.cpp for
# the program itself; tests/ and bench/ stand beside the program and are not layers.
#
# How the test reads the drawing (the fenced block under "## Architecture"): a label is a folder
# ("window/") or main.cpp; an arrow "──>" runs rightwards from the label before it, or from a
# branch "├" or "└" that hangs below a label through "│"; it points at one label, or at several
# written "a/, b/". A note in parentheses may follow a label.
#
# cmake -DSOURCE_DIR=<source> -P CheckLayers.cmake

cmake_minimum_required(VERSION 3.22)

set(problems)

# --- Includes that no link may make right: the windows and the engine never include linux/ or
# platform/; the engine never includes Qt's GUI modules, a system header or a Qt file class, as
# its rules work on names, texts and bytes, and the files themselves are reached through the
# interfaces that linux/ implements.
file(GLOB_RECURSE upper_files
    ${SOURCE_DIR}/window/*.h ${SOURCE_DIR}/window/*.cpp
    ${SOURCE_DIR}/about/*.h ${SOURCE_DIR}/about/*.cpp
    ${SOURCE_DIR}/widgets/*.h ${SOURCE_DIR}/widgets/*.cpp
    ${SOURCE_DIR}/dialogs/*.h ${SOURCE_DIR}/dialogs/*.cpp
    ${SOURCE_DIR}/engine/*.h ${SOURCE_DIR}/engine/*.cpp)
foreach(file IN LISTS upper_files)
    file(STRINGS ${file} includes REGEX "^#include [\"<](linux|platform)/")
    if(includes)
        list(APPEND problems "${file}: ${includes}")
    endif()
endforeach()
file(GLOB engine_files ${SOURCE_DIR}/engine/*.h ${SOURCE_DIR}/engine/*.cpp)
foreach(file IN LISTS engine_files)
    file(STRINGS ${file} includes REGEX "^#include <Q(tGui|tWidgets|Widget|Window|Dialog|Painter|Pixmap|Image|Color|Font|Palette)")
    if(includes)
        list(APPEND problems "${file}: ${includes}")
    endif()
    file(STRINGS ${file} includes REGEX "^#include <([a-z0-9_]+/)*[a-z0-9_]+\\.h>")
    if(includes)
        list(APPEND problems "${file} includes a system header: ${includes}")
    endif()
    file(STRINGS ${file} includes
         REGEX "^#include <Q(File|SaveFile|FileDevice|TemporaryFile|TemporaryDir|Dir|DirIterator|FileInfo|StorageInfo)>")
    if(includes)
        list(APPEND problems "${file} includes a Qt file class: ${includes}")
    endif()
endforeach()

# --- The build: the program's folders, their targets, links and includes.
file(READ ${SOURCE_DIR}/CMakeLists.txt top)
string(REGEX REPLACE "#[^\n]*" "" top "${top}")
string(REGEX MATCHALL "add_subdirectory\\(([a-z]+)\\)" subdirectories "${top}")
set(folders)
foreach(call IN LISTS subdirectories)
    string(REGEX REPLACE "add_subdirectory\\(([a-z]+)\\)" "\\1" folder "${call}")
    if(NOT folder MATCHES "^(tests|bench)$")
        list(APPEND folders ${folder})
    endif()
endforeach()
set(nodes main.cpp)
foreach(folder IN LISTS folders)
    list(APPEND nodes ${folder}/)
endforeach()

# Each target's node: the folder whose CMakeLists.txt makes it, main.cpp for the top one's.
set(targets)
foreach(node IN LISTS nodes)
    if(node STREQUAL "main.cpp")
        set(text "${top}")
    else()
        file(READ ${SOURCE_DIR}/${node}CMakeLists.txt text)
        string(REGEX REPLACE "#[^\n]*" "" text "${text}")
    endif()
    string(REGEX MATCHALL "(qt_)?add_(library|executable)\\([A-Za-z0-9_]+" made "${text}")
    foreach(call IN LISTS made)
        string(REGEX REPLACE ".*\\(" "" target "${call}")
        list(APPEND targets ${target})
        set(node_of_${target} ${node})
    endforeach()
    set(text_of_${node} "${text}")
endforeach()

set(linked)
foreach(node IN LISTS nodes)
    string(REGEX MATCHALL "target_link_libraries\\([^)]*\\)" calls "${text_of_${node}}")
    foreach(call IN LISTS calls)
        string(REGEX REPLACE "^target_link_libraries\\(|\\)$" "" words "${call}")
        string(REGEX REPLACE "[ \t\n]+" ";" words "${words}")
        list(POP_FRONT words target)
        foreach(word IN LISTS words)
            if(word IN_LIST targets AND DEFINED node_of_${target}
               AND NOT node_of_${target} STREQUAL node_of_${word})
                list(APPEND linked "${node_of_${target}} -> ${node_of_${word}}")
            endif()
        endforeach()
    endforeach()
endforeach()
list(REMOVE_DUPLICATES linked)

foreach(node IN LISTS nodes)
    if(node STREQUAL "main.cpp")
        set(files ${SOURCE_DIR}/main.cpp)
    else()
        file(GLOB_RECURSE files ${SOURCE_DIR}/${node}*.h ${SOURCE_DIR}/${node}*.cpp)
    endif()
    foreach(file IN LISTS files)
        file(STRINGS ${file} includes REGEX "^#include [\"<][a-z]+/")
        foreach(include IN LISTS includes)
            string(REGEX REPLACE "^#include [\"<]([a-z]+/).*" "\\1" other "${include}")
            if(other IN_LIST nodes AND NOT other STREQUAL node)
                if(NOT "${node} -> ${other}" IN_LIST linked)
                    list(APPEND problems "${file} includes ${other} but ${node} does not link it")
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()

foreach(link IN LISTS linked)
    if(link MATCHES " -> (linux|platform)/$" AND NOT link MATCHES "^main.cpp ")
        list(APPEND problems "only main.cpp links linux/ and platform/, but ${link}")
    endif()
endforeach()

# --- The drawing.
file(READ ${SOURCE_DIR}/README.md readme)
if(NOT readme MATCHES "## Architecture\n+```\n([^`]*)```")
    message(FATAL_ERROR "README.md: no drawing in a fenced block under \"## Architecture\"")
endif()
set(drawing "${CMAKE_MATCH_1}")
if(drawing MATCHES ";")
    message(FATAL_ERROR "README.md: the drawing may not hold \";\"")
endif()
# One byte a cell: the box-drawing characters become ASCII ones of their own.
string(REPLACE "─" "-" drawing "${drawing}")
string(REPLACE "│" "|" drawing "${drawing}")
string(REPLACE "├" "+" drawing "${drawing}")
string(REPLACE "└" "+" drawing "${drawing}")
if(NOT drawing MATCHES "^[ -~\n]*$")
    message(FATAL_ERROR "README.md: the drawing has characters other than ─ │ ├ └ > and ASCII:\n${drawing}")
endif()
string(REPLACE "\n" ";" rows "${drawing}")
list(LENGTH rows row_count)

# The label of the row that covers the column, or "" when the column holds no label.
function(label_at row column out)
    string(LENGTH "${row}" length)
    set(${out} "" PARENT_SCOPE)
    if(column LESS 0 OR column GREATER_EQUAL length)
        return()
    endif()
    set(first ${column})
    while(first GREATER 0)
        math(EXPR before "${first} - 1")
        string(SUBSTRING "${row}" ${before} 1 c)
        if(NOT c MATCHES "[a-z./]")
            break()
        endif()
        set(first ${before})
    endwhile()
    string(SUBSTRING "${row}" ${first} -1 rest)
    if(rest MATCHES "^([a-z./]+)" AND CMAKE_MATCH_1 MATCHES "^([a-z]+/|main\\.cpp)$")
        set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    endif()
endfunction()

set(drawn)
set(index 0)
foreach(row IN LISTS rows)
    set(offset 0)
    set(rest "${row}")
    while(TRUE)
        string(FIND "${rest}" ">" found)
        if(found EQUAL -1)
            break()
        endif()
        math(EXPR head "${offset} + ${found}")
        math(EXPR offset "${head} + 1")
        string(SUBSTRING "${row}" ${offset} -1 rest)

        # The tail: walk back along the shaft.
        set(tail ${head})
        set(c "-")
        while(c STREQUAL "-" AND tail GREATER 0)
            math(EXPR tail "${tail} - 1")
            string(SUBSTRING "${row}" ${tail} 1 c)
        endwhile()
        set(from "")
        math(EXPR shaft "${head} - ${tail} - 1")
        if(shaft GREATER 0 AND c STREQUAL " ")
            math(EXPR column "${tail} - 1")
            label_at("${row}" ${column} from)
        elseif(shaft GREATER 0 AND c STREQUAL "+")
            # A branch: up its stem to the label it hangs from.
            set(above ${index})
            set(c "|")
            while(c MATCHES "^[|+]$" AND above GREATER 0)
                math(EXPR above "${above} - 1")
                list(GET rows ${above} upper)
                string(LENGTH "${upper}" length)
                set(c " ")
                if(tail LESS length)
                    string(SUBSTRING "${upper}" ${tail} 1 c)
                endif()
            endwhile()
            label_at("${upper}" ${tail} from)
        endif()
        if(from STREQUAL "")
            message(FATAL_ERROR "README.md: cannot tell where the arrow at column ${head} starts:\n${row}")
        endif()

        # The heads: one label, or several separated by commas, each perhaps with a note.
        if(NOT rest MATCHES "^ (([a-z]+/|main\\.cpp)( \\([^()]*\\))?(, ([a-z]+/|main\\.cpp)( \\([^()]*\\))?)*)")
            message(FATAL_ERROR "README.md: the arrow at column ${head} points at no folder:\n${row}")
        endif()
        string(REGEX REPLACE " \\([^()]*\\)" "" targets_text "${CMAKE_MATCH_1}")
        string(REPLACE ", " ";" heads "${targets_text}")
        foreach(to IN LISTS heads)
            if(NOT to IN_LIST nodes)
                list(APPEND problems "README.md draws ${from} -> ${to}, but ${to} is not a folder of the build")
            endif()
            list(APPEND drawn "${from} -> ${to}")
        endforeach()
    endwhile()
    math(EXPR index "${index} + 1")
endforeach()
list(REMOVE_DUPLICATES drawn)

foreach(link IN LISTS linked)
    if(NOT link IN_LIST drawn)
        list(APPEND problems "the build links ${link}, which README.md does not draw")
    endif()
endforeach()
foreach(arrow IN LISTS drawn)
    if(NOT arrow IN_LIST linked)
        list(APPEND problems "README.md draws ${arrow}, which the build does not link")
    endif()
endforeach()

if(problems)
    list(JOIN problems "\n" text)
    message(FATAL_ERROR "Layer crossings:\n${text}")
endif()
