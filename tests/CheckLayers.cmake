# Fails when code reaches across the layers: window/, about/, widgets/, dialogs/ and engine/ never
# include platform/, and engine/ never includes Qt's GUI modules. The link dependencies already
# forbid the calls; this catches a header that would compile through an include path alone.
file(GLOB_RECURSE upper_files
    ${SOURCE_DIR}/window/*.h ${SOURCE_DIR}/window/*.cpp
    ${SOURCE_DIR}/about/*.h ${SOURCE_DIR}/about/*.cpp
    ${SOURCE_DIR}/widgets/*.h ${SOURCE_DIR}/widgets/*.cpp
    ${SOURCE_DIR}/dialogs/*.h ${SOURCE_DIR}/dialogs/*.cpp
    ${SOURCE_DIR}/engine/*.h ${SOURCE_DIR}/engine/*.cpp)
set(crossings)
foreach(file IN LISTS upper_files)
    file(STRINGS ${file} includes REGEX "^#include [\"<]platform/")
    if(includes)
        list(APPEND crossings "${file}: ${includes}")
    endif()
endforeach()
file(GLOB engine_files ${SOURCE_DIR}/engine/*.h ${SOURCE_DIR}/engine/*.cpp)
foreach(file IN LISTS engine_files)
    file(STRINGS ${file} includes REGEX "^#include <Q(tGui|tWidgets|Widget|Window|Dialog|Painter|Pixmap|Image|Color|Font|Palette)")
    if(includes)
        list(APPEND crossings "${file}: ${includes}")
    endif()
endforeach()
if(crossings)
    list(JOIN crossings "\n" text)
    message(FATAL_ERROR "Layer crossings:\n${text}")
endif()
