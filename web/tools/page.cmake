# SPDX-License-Identifier: MIT
# The page: the ES modules of src/ bundled with their npm dependencies
# (Leaflet, the WASI shim) by esbuild into ${BRINE_WEB_DIR}, beside the
# programs' modules: index.html, main.js, main.css, worker.js, Leaflet's
# images, the web app manifest with its icons and the coastline
# (land.bin, and the close-scale coast below); then the service worker
# sw.js, which lists them all with the three modules and is written again
# whenever any of them changes; and the page in one file, brinecast.html. The npm
# packages are those of package-lock.json, installed by `npm ci` into
# web/node_modules when the lock file is newer than the last install (the
# first build needs the npm registry or its cache).
find_program(BRINE_NODE node REQUIRED)
# The build scripts, beside this file (web/tools/).
set(BRINE_WEB_TOOLS ${CMAKE_CURRENT_LIST_DIR})
find_program(BRINE_NPM npm REQUIRED)

# The coast at close scales: GSHHG's full-resolution shoreline, cut by
# coast_cut.mjs into one file for each square degree with a shore
# (coast/LAT_LON.bin) and an index of the region (coast-index.bin), which
# the page fetches only for what the map shows. Outside the region, and at
# small scales everywhere, the page draws Natural Earth's coast. The
# default region, 32 W to 42 E and 27 N to 72 N, holds the waters of
# Europe from the Azores, Madeira and the Canaries to the Black Sea and the
# North Cape (Iceland, the North Sea, the Baltic, the Mediterranean): 1,233
# squares of shore, 7 MiB, cut in about 4 seconds. The whole world
# (-DBRINE_COAST_REGION=-180/180/-90/90) is 41 MiB in 9,859 files, cut in
# some 20 seconds.
set(BRINE_COAST_REGION "-32/42/27/72" CACHE STRING
    "The region of the page's full-resolution coast, WEST/EAST/SOUTH/NORTH in whole degrees")
find_program(BRINE_GMT gmt)
if(BRINE_GMT)
  # (in a folder of its own, which takes GMT's gmt.history)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/gmt-check)
  execute_process(COMMAND ${BRINE_GMT} coast -R10/11/54/55 -Df -M -W RESULT_VARIABLE brine_gmt_status
                  OUTPUT_VARIABLE brine_gmt_out ERROR_QUIET WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/gmt-check)
endif()
if(NOT BRINE_GMT OR NOT brine_gmt_status EQUAL 0 OR NOT brine_gmt_out MATCHES "Level")
  message(FATAL_ERROR "The page's coast is cut from GSHHG's full-resolution shoreline with GMT: install Debian's "
                      "packages gmt and gmt-gshhg-full (tools/install-deps.sh web)")
endif()
# The region as a file, written only when it changes, so that a new
# region cuts the coast again.
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/coast-region.txt CONTENT "${BRINE_COAST_REGION}\n")
add_custom_command(OUTPUT ${BRINE_WEB_DIR}/coast-index.bin
  COMMAND ${BRINE_NODE} ${BRINE_WEB_TOOLS}/coast_cut.mjs ${BRINE_WEB_DIR} ${BRINE_COAST_REGION} ${BRINE_GMT}
  DEPENDS ${BRINE_WEB_TOOLS}/coast_cut.mjs ${CMAKE_CURRENT_BINARY_DIR}/coast-region.txt
  COMMENT "The coast at full resolution, ${BRINE_COAST_REGION}")

set(BRINE_NPM_STAMP ${CMAKE_CURRENT_BINARY_DIR}/npm-ci.stamp)
add_custom_command(OUTPUT ${BRINE_NPM_STAMP}
  COMMAND ${BRINE_NPM} ci --ignore-scripts --prefer-offline --no-audit --no-fund --loglevel=error
  COMMAND ${CMAKE_COMMAND} -E touch ${BRINE_NPM_STAMP}
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/package.json ${CMAKE_CURRENT_SOURCE_DIR}/package-lock.json
  COMMENT "npm ci: the page's packages")

file(GLOB_RECURSE BRINE_PAGE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*)
set(BRINE_PAGE_FILES index.html main.js main.css worker.js manifest.webmanifest icon-192.png icon-512.png
    land.bin)
list(TRANSFORM BRINE_PAGE_FILES PREPEND ${BRINE_WEB_DIR}/)
add_custom_command(OUTPUT ${BRINE_PAGE_FILES}
  COMMAND ${BRINE_NODE} ${BRINE_WEB_TOOLS}/build.mjs ${BRINE_WEB_DIR}
  DEPENDS ${BRINE_PAGE_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/index.html ${BRINE_WEB_TOOLS}/build.mjs
          ${BRINE_WEB_TOOLS}/icons.mjs ${BRINE_WEB_TOOLS}/land.mjs ${CMAKE_CURRENT_SOURCE_DIR}/manifest.webmanifest ${BRINE_NPM_STAMP}
          ${BRINE_WEB_TOOLS}/formats.mjs ${PROJECT_SOURCE_DIR}/src/formats.def ${PROJECT_SOURCE_DIR}/src/kinds.def
  COMMENT "Bundling the page into ${BRINE_WEB_DIR}")
add_custom_command(OUTPUT ${BRINE_WEB_DIR}/sw.js
  COMMAND ${BRINE_NODE} ${BRINE_WEB_TOOLS}/offline_build.mjs ${BRINE_WEB_DIR}
  DEPENDS ${BRINE_PAGE_FILES} ${BRINE_WASM_MODULES} ${BRINE_WEB_DIR}/coast-index.bin ${BRINE_WEB_TOOLS}/offline_build.mjs
          ${CMAKE_CURRENT_SOURCE_DIR}/sw.js
  COMMENT "The page's service worker")
# The same page in one file, brinecast.html, which opens from the disk
# (one_file.mjs): beside the page, where the page opened from the disk
# points to it; the service worker leaves it out.
add_custom_command(OUTPUT ${BRINE_WEB_DIR}/brinecast.html
  COMMAND ${BRINE_NODE} ${BRINE_WEB_TOOLS}/one_file.mjs ${BRINE_WEB_DIR} ${BRINE_WEB_DIR}/brinecast.html
  DEPENDS ${BRINE_PAGE_FILES} ${BRINE_WASM_MODULES} ${BRINE_WEB_TOOLS}/one_file.mjs
          ${BRINE_WEB_DIR}/coast-index.bin
  COMMENT "The page in one file")
add_custom_target(web_page ALL DEPENDS ${BRINE_PAGE_FILES} ${BRINE_WEB_DIR}/coast-index.bin ${BRINE_WEB_DIR}/sw.js ${BRINE_WEB_DIR}/brinecast.html)
add_dependencies(web_page web_modules)

# Installed as the folder share/brinecast/web (the Debian package
# brinecast-web, for every architecture): served as it is by any web
# server, or its brinecast.html opened from the disk. The node runner
# stays out; the files are data (no executable bits, whatever the linker
# left on the modules).
include(GNUInstallDirs)
install(DIRECTORY ${BRINE_WEB_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/brinecast/web COMPONENT web
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        PATTERN cli.mjs EXCLUDE)
