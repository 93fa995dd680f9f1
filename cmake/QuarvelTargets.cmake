# The layer targets; each one sees only the layers below it, so an upward include fails to compile.
#   quarvel_platform  standard C++: src/platform and its backend
#   quarvel_engine    standard C++ on top of the platform: src/engine (Qt not visible)
#   quarvel_ui        Qt Widgets screens, dialogs and the UI kit on top of the engine: src/ui
# Each layer's include root (include-<layer>/ in the build folder) holds a link to its own source
# folder alone, so "engine/...", "ui/..." and the like are not found from a layer below. Each
# source folder adds its files once, with quarvel_platform_sources(), quarvel_engine_sources() or
# quarvel_ui_sources() (paths relative to the calling folder).

# The include root of the layer aLayer: ${CMAKE_BINARY_DIR}/include-<aLayer>/<aLayer>, a link to
# src/<aLayer> (or, on Windows without the right to make links, a copy brought up to date before
# every build of aTarget), public to whatever links aTarget.
function(quarvel_layer_include aLayer aTarget)
  set(root ${CMAKE_BINARY_DIR}/include-${aLayer})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${aLayer} ${root}/${aLayer} SYMBOLIC RESULT linked)
  if(NOT linked EQUAL 0)
    file(COPY ${CMAKE_SOURCE_DIR}/src/${aLayer} DESTINATION ${root})
    add_custom_target(${aTarget}_headers
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/src/${aLayer} ${root}/${aLayer})
    add_dependencies(${aTarget} ${aTarget}_headers)
  endif()
  target_include_directories(${aTarget} PUBLIC ${root})
endfunction()

find_package(Threads REQUIRED)

add_library(quarvel_platform STATIC)
set_target_properties(quarvel_platform PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
quarvel_layer_include(platform quarvel_platform)
target_compile_definitions(quarvel_platform PUBLIC QUARVEL_VERSION="${PROJECT_VERSION}")
target_link_libraries(quarvel_platform PUBLIC Threads::Threads)
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/QuarvelVersionResource.cmake)
endif()

add_library(quarvel_engine STATIC)
set_target_properties(quarvel_engine PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
quarvel_layer_include(engine quarvel_engine)
target_link_libraries(quarvel_engine PUBLIC quarvel_platform)
if(NOT WIN32)
  # Saved scans are read and written as gzip (zlib) and zstd (libzstd) data in the process.
  find_package(ZLIB REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
  target_link_libraries(quarvel_engine PRIVATE ZLIB::ZLIB PkgConfig::ZSTD)
endif()
if(WIN32)
  # The Windows tests link the engine and see QUARVEL_WINDOWS_ENGINE=1; turned off, they link the
  # platform layer alone and the engine is built only when something asks for it.
  option(QUARVEL_WINDOWS_ENGINE "Build the engine for Windows and link it into the Windows tests" ON)
  if(NOT QUARVEL_WINDOWS_ENGINE AND NOT QUARVEL_BUILD_UI)
    set_target_properties(quarvel_engine PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endif()

if(QUARVEL_BUILD_UI)
  add_library(quarvel_ui STATIC)
  quarvel_layer_include(ui quarvel_ui)
  target_link_libraries(quarvel_ui PUBLIC quarvel_engine Qt6::Widgets Qt6::Charts Qt6::Svg)
endif()

function(quarvel_platform_sources)
  list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  target_sources(quarvel_platform PRIVATE ${ARGN})
endfunction()

function(quarvel_engine_sources)
  list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  target_sources(quarvel_engine PRIVATE ${ARGN})
endfunction()

function(quarvel_ui_sources)
  if(QUARVEL_BUILD_UI)
    list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    target_sources(quarvel_ui PRIVATE ${ARGN})
  endif()
endfunction()
