# Layer and feature targets. Every target gets its own include root in the
# build tree holding one link to its source folder ("features/verses" ->
# src/features/verses), exported only to the targets that link it, so an
# include of a layer above or of an undeclared feature does not compile.

set(QV_INCLUDE_ROOTS "${PROJECT_BINARY_DIR}/include")

# Precompiled headers: the Qt, coroutine and JSON headers nearly every file
# includes, compiled once for all libraries (qv_pch) and once for all test
# programs. GCC only: clang refuses a header built with other -D options. Off by
# default: each is about 200 MB that every compile reads, and once files compile
# in batches that costs a library batch as much as it saves in parsing (a test
# batch saves about a tenth, less than ccache's trouble with it is worth).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  option(QV_PCH "Precompile the common headers" OFF)
else()
  set(QV_PCH OFF)
endif()
set(QV_PCH_HEADERS
  <algorithm> <functional> <map> <memory> <optional> <vector>
  <QByteArray> <QColor> <QCoreApplication> <QDateTime> <QHash> <QList> <QObject>
  <QPainter> <QPointer> <QString> <QStringList> <QWidget>
  <qcoro/qcorotask.h> <nlohmann/json.hpp>)
if(QV_PCH)
  file(WRITE "${PROJECT_BINARY_DIR}/qv_pch_host.cpp" "// Holds the libraries' precompiled headers.\n")
  add_library(qv_pch OBJECT "${PROJECT_BINARY_DIR}/qv_pch_host.cpp")
  target_link_libraries(qv_pch PRIVATE
    Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network QCoro6::Core nlohmann_json::nlohmann_json)
  target_precompile_headers(qv_pch PRIVATE ${QV_PCH_HEADERS})
  # libmpv's flags define _REENTRANT for core and up; a header built without it
  # would be refused there, so every layer and the header share it.
  target_compile_definitions(qv_pch PUBLIC _REENTRANT)
endif()

option(QV_UNITY "Compile the files of each library in batches" ON)
set(QV_UNITY_BATCH 16 CACHE STRING "Files of a library compiled together")

# Gives a library target the shared precompiled headers.
function(qv_use_pch target)
  if(QV_PCH)
    target_precompile_headers(${target} REUSE_FROM qv_pch)
  endif()
endfunction()

# qv_add_layer(<target> <folder under src> [SOURCES_EXCLUDE files...] [LINKS targets...])
function(qv_add_layer target folder)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;LINKS;RESOURCES" ${ARGN})
  set(dir "${PROJECT_SOURCE_DIR}/src/${folder}")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources "${dir}/${excluded}")
  endforeach()
  add_library(${target} SHARED ${sources} ${ARG_RESOURCES})
  # Autogen learns of headers only from its own previous run and reruns when a
  # list file of this folder changes, so a QObject header added to an existing
  # build would never be moc'ed: include a list file that changes with the glob.
  string(REPLACE ";" "\n# " listing "${sources}")
  file(CONFIGURE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.cmake"
    CONTENT "# ${listing}\n")
  include("${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.cmake")

  set(root "${QV_INCLUDE_ROOTS}/${target}")
  get_filename_component(parent "${root}/${folder}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  file(CREATE_LINK "${dir}" "${root}/${folder}" SYMBOLIC)
  target_include_directories(${target} PUBLIC "${root}")
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  qv_use_pch(${target})
  # Files of one library compile a few to a batch: parsing the Qt, coroutine and
  # JSON headers is most of a file's compile time, and a batch parses them once.
  if(QV_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QV_UNITY_BATCH})
    # GCC takes a batch's included sources for headers and warns of every
    # file-local type a coroutine frame or lambda holds.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}")
  set_property(GLOBAL APPEND PROPERTY QV_LAYER_TARGETS ${target})
endfunction()

# qv_add_feature(<name> [DEPENDS <feature>...] [LINKS <library>...]) in
# src/features/<name>/CMakeLists.txt: the target qv_feature_<name> links core,
# the features it declares and the outside libraries only it uses.
function(qv_add_feature name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LINKS;RESOURCES" ${ARGN})
  set(links qv_core ${ARG_LINKS})
  foreach(dep IN LISTS ARG_DEPENDS)
    list(APPEND links qv_feature_${dep})
  endforeach()
  qv_add_layer(qv_feature_${name} "features/${name}" LINKS ${links} RESOURCES ${ARG_RESOURCES})
  set_property(GLOBAL APPEND PROPERTY QV_FEATURES ${name})
  list(JOIN ARG_DEPENDS "," deps)
  set_property(GLOBAL APPEND PROPERTY QV_FEATURE_GRAPH "${name}:${deps}")
endfunction()
