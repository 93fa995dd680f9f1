# Windows: a version resource made from the project version, compiled by the resource compiler into
# every program that links quarvel_platform (an interface source: a resource in a static library
# would never be pulled into a program). GetAppVersion reads it back from the program's own file.
set(QUARVEL_VERSION_PATCH 0)
if(PROJECT_VERSION_PATCH)
  set(QUARVEL_VERSION_PATCH ${PROJECT_VERSION_PATCH})
endif()
set(QUARVEL_VERSION_TWEAK 0)
if(PROJECT_VERSION_TWEAK)
  set(QUARVEL_VERSION_TWEAK ${PROJECT_VERSION_TWEAK})
endif()
set(QUARVEL_VERSION_FOUR
    "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${QUARVEL_VERSION_PATCH}.${QUARVEL_VERSION_TWEAK}")
set(QUARVEL_VERSION_RC ${CMAKE_BINARY_DIR}/generated/QuarvelVersion.rc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/QuarvelVersion.rc.in ${QUARVEL_VERSION_RC} @ONLY)
target_sources(quarvel_platform INTERFACE ${QUARVEL_VERSION_RC})

# quarvel_add_manifest(<program>): the desktop program's application manifest (cmake/quarvel.manifest).
# MSVC's linker embeds a .manifest source itself; other toolchains get it as a resource.
function(quarvel_add_manifest target)
  set(QUARVEL_MANIFEST ${CMAKE_SOURCE_DIR}/cmake/quarvel.manifest)
  if(MSVC)
    target_sources(${target} PRIVATE ${QUARVEL_MANIFEST})
  else()
    set(rc ${CMAKE_BINARY_DIR}/generated/QuarvelManifest.rc)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/QuarvelManifest.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
    set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${QUARVEL_MANIFEST})
  endif()
endfunction()
