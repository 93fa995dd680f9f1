# The layer targets; each one sees only the layers below it, so an upward include fails to compile.
#   quarvel_platform  standard C++: platform/ and its backend; its only include root holds
#                     platform/ alone, so "common/...", "scan/..." and the like are not found
#   quarvel_engine    standard C++ on top of the platform (src/ visible, Qt not)
#   quarvel_ui        Qt Widgets screens and dialogs, on top of the engine
# Each source folder adds its files once, with quarvel_platform_sources(), quarvel_engine_sources()
# or quarvel_ui_sources() (paths relative to the calling folder).

set(QUARVEL_PLATFORM_INCLUDE ${CMAKE_BINARY_DIR}/include-platform)
file(MAKE_DIRECTORY ${QUARVEL_PLATFORM_INCLUDE})
file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/platform ${QUARVEL_PLATFORM_INCLUDE}/platform SYMBOLIC
     RESULT _quarvel_platform_link)
if(NOT _quarvel_platform_link EQUAL 0)
  # Windows without the right to make symbolic links: a copy of the folder, brought up to date
  # before every build of the platform layer.
  set(_quarvel_platform_copy TRUE)
  file(COPY ${CMAKE_SOURCE_DIR}/src/platform DESTINATION ${QUARVEL_PLATFORM_INCLUDE})
endif()

find_package(Threads REQUIRED)

add_library(quarvel_platform STATIC)
set_target_properties(quarvel_platform PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
target_include_directories(quarvel_platform PUBLIC ${QUARVEL_PLATFORM_INCLUDE})
target_compile_definitions(quarvel_platform PUBLIC QUARVEL_VERSION="${PROJECT_VERSION}")
target_link_libraries(quarvel_platform PUBLIC Threads::Threads)
if(_quarvel_platform_copy)
  add_custom_target(quarvel_platform_headers
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/src/platform ${QUARVEL_PLATFORM_INCLUDE}/platform)
  add_dependencies(quarvel_platform quarvel_platform_headers)
endif()
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/QuarvelVersionResource.cmake)
endif()

add_library(quarvel_engine STATIC)
set_target_properties(quarvel_engine PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
target_include_directories(quarvel_engine PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(quarvel_engine PUBLIC quarvel_platform)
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
