# Build-time constants: the application configuration and command grant from config/,
# and the asset table from the front end's build output (OVRA_UI_DIST, the build folder's own).
set(OVRA_GENERATED ${PROJECT_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${OVRA_GENERATED})

add_executable(embed tools/embed/embed.cpp src/shell/assets.cpp)
target_include_directories(embed PRIVATE src)
target_link_libraries(embed PRIVATE nlohmann_json::nlohmann_json OpenSSL::Crypto PkgConfig::BROTLI)

add_custom_command(
  OUTPUT ${OVRA_GENERATED}/app_config.cpp
  COMMAND embed config ${PROJECT_SOURCE_DIR}/config/app.json ${PROJECT_SOURCE_DIR}/config/grant.json
          ${PROJECT_SOURCE_DIR}/icons/32x32.rgba ${OVRA_GENERATED}/app_config.cpp
  DEPENDS embed config/app.json config/grant.json icons/32x32.rgba
  COMMENT "Generating the application configuration")
ovra_module(ovra_app_config SOURCES ${OVRA_GENERATED}/app_config.cpp)

# The front end's tools run with one Node: the one the scripts chose (they pass
# -DOVRA_NODE), or else the first on PATH when configuring. Its folder goes first on PATH
# for every npm command, so that what npm starts (`#!/usr/bin/env node`) runs with it too.
find_program(OVRA_NODE node DOC "The Node the front end is built and tested with")
if(OVRA_NODE)
  cmake_path(GET OVRA_NODE PARENT_PATH ovra_node_dir)
  set(OVRA_WITH_NODE ${CMAKE_COMMAND} -E env --modify PATH=path_list_prepend:${ovra_node_dir})
endif()
set(OVRA_NPM ${OVRA_WITH_NODE} npm)

# The front end is built with its own tools; any change under ui/ rebuilds it.
set(OVRA_UI_DIR ${PROJECT_SOURCE_DIR}/ui)
file(GLOB_RECURSE OVRA_UI_SOURCES CONFIGURE_DEPENDS
  ${OVRA_UI_DIR}/client/* ${OVRA_UI_DIR}/desktop/* ${OVRA_UI_DIR}/public/*)
list(APPEND OVRA_UI_SOURCES ${OVRA_UI_DIR}/index.html ${OVRA_UI_DIR}/package.json ${OVRA_UI_DIR}/vite.config.ts)
option(OVRA_SKIP_UI_BUILD "Embed OVRA_UI_DIST as it is, without rebuilding the front end" OFF)
# Each build folder builds the front end into a folder of its own, so building one mode (a
# release build's page, a test build's automation page) never changes what another build
# folder embeds. ui/dist is left to a plain `npm run build`.
set(OVRA_UI_DIST ${PROJECT_BINARY_DIR}/ui-dist CACHE PATH "The front-end build this build folder embeds")
# An automation build's front end hands the window's automation the bridge; a release
# build's bundle does not contain that handle at all.
if(OVRA_AUTOMATION)
  set(OVRA_UI_MODE automation)
else()
  set(OVRA_UI_MODE production)
endif()
# Changes when the mode does, so switching it rebuilds the front end.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/ui-build-mode.txt CONTENT "${OVRA_UI_MODE}\n")
if(OVRA_SKIP_UI_BUILD)
  set(OVRA_UI_BUILD_COMMAND ${CMAKE_COMMAND} -E true)
else()
  set(OVRA_UI_BUILD_COMMAND ${OVRA_NPM} run --silent build -- --mode ${OVRA_UI_MODE} --outDir ${OVRA_UI_DIST} --emptyOutDir)
endif()
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/ui-build.stamp
  COMMAND ${OVRA_UI_BUILD_COMMAND}
  COMMAND ${CMAKE_COMMAND} -E touch ${PROJECT_BINARY_DIR}/ui-build.stamp
  WORKING_DIRECTORY ${OVRA_UI_DIR}
  DEPENDS ${OVRA_UI_SOURCES} ${PROJECT_BINARY_DIR}/ui-build-mode.txt
  COMMENT "Building the front end"
  USES_TERMINAL)
# A release build refuses to embed a front end that hands the window's automation the
# bridge, however that front end was built.
if(NOT OVRA_AUTOMATION)
  set(OVRA_UI_CHECK_COMMAND ${CMAKE_COMMAND} -DDIST=${OVRA_UI_DIST} -P ${PROJECT_SOURCE_DIR}/cmake/refuse_automation_page.cmake)
else()
  set(OVRA_UI_CHECK_COMMAND ${CMAKE_COMMAND} -E true)
endif()
add_custom_command(
  OUTPUT ${OVRA_GENERATED}/assets_table.cpp ${OVRA_GENERATED}/assets.bin
  COMMAND ${OVRA_UI_CHECK_COMMAND}
  COMMAND embed assets ${OVRA_UI_DIST} ${OVRA_GENERATED}/assets_table.cpp ${OVRA_GENERATED}/assets.bin
  DEPENDS embed ${PROJECT_BINARY_DIR}/ui-build.stamp
  COMMENT "Embedding the front end")
set_source_files_properties(${OVRA_GENERATED}/assets_table.cpp PROPERTIES OBJECT_DEPENDS ${OVRA_GENERATED}/assets.bin)

# The real table of the built front end.
ovra_module(ovra_assets SOURCES ${OVRA_GENERATED}/assets_table.cpp DEPS ovra_assets_lookup)
