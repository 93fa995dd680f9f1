# The layer targets. Subsystem folders add their files with target_sources().
#   quarvel_engine  standard C++ only (engine + platform backend), never a Qt header
#   quarvel_ui      Qt Widgets screens, dialogs and the UI side of the platform layer

add_library(quarvel_engine STATIC)
set_target_properties(quarvel_engine PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
target_include_directories(quarvel_engine PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(quarvel_engine PUBLIC QUARVEL_VERSION="${PROJECT_VERSION}")
find_package(Threads REQUIRED)
target_link_libraries(quarvel_engine PUBLIC Threads::Threads)

if(QUARVEL_BUILD_UI)
  add_library(quarvel_ui STATIC)
  target_link_libraries(quarvel_ui PUBLIC quarvel_engine Qt6::Widgets Qt6::Charts Qt6::Svg)
endif()

# quarvel_engine_sources(<files>) / quarvel_ui_sources(<files>): paths relative to the calling folder.
function(quarvel_engine_sources)
  foreach(f IN LISTS ARGN)
    target_sources(quarvel_engine PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
endfunction()

function(quarvel_ui_sources)
  if(QUARVEL_BUILD_UI)
    foreach(f IN LISTS ARGN)
      target_sources(quarvel_ui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${f})
    endforeach()
  endif()
endfunction()
