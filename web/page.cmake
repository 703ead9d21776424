# SPDX-License-Identifier: MIT
# The page: the ES modules of src/ bundled with their npm dependencies
# (Leaflet, the WASI shim) by esbuild into ${BRINE_WEB_DIR}, beside the
# programs' modules: index.html, main.js, main.css, worker.js, Leaflet's
# images, the web app manifest with its icons and the coastline
# (land.bin); then the service worker sw.js, which lists them all with the
# three modules and is written again whenever any of them changes; and
# the page in one file, brinecast.html. The npm
# packages are those of package-lock.json, installed by `npm ci` into
# web/node_modules when the lock file is newer than the last install (the
# first build needs the npm registry or its cache).
find_program(BRINE_NODE node REQUIRED)
find_program(BRINE_NPM npm REQUIRED)

set(BRINE_NPM_STAMP ${CMAKE_CURRENT_BINARY_DIR}/npm-ci.stamp)
add_custom_command(OUTPUT ${BRINE_NPM_STAMP}
  COMMAND ${BRINE_NPM} ci --ignore-scripts --prefer-offline --no-audit --no-fund --loglevel=error
  COMMAND ${CMAKE_COMMAND} -E touch ${BRINE_NPM_STAMP}
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/package.json ${CMAKE_CURRENT_SOURCE_DIR}/package-lock.json
  COMMENT "npm ci: the page's packages")

file(GLOB BRINE_PAGE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*)
set(BRINE_PAGE_FILES index.html main.js main.css worker.js manifest.webmanifest icon-192.png icon-512.png
    land.bin)
list(TRANSFORM BRINE_PAGE_FILES PREPEND ${BRINE_WEB_DIR}/)
add_custom_command(OUTPUT ${BRINE_PAGE_FILES}
  COMMAND ${BRINE_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/build.mjs ${BRINE_WEB_DIR}
  DEPENDS ${BRINE_PAGE_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/index.html ${CMAKE_CURRENT_SOURCE_DIR}/build.mjs
          ${CMAKE_CURRENT_SOURCE_DIR}/icons.mjs ${CMAKE_CURRENT_SOURCE_DIR}/land.mjs ${CMAKE_CURRENT_SOURCE_DIR}/manifest.webmanifest ${BRINE_NPM_STAMP}
          ${CMAKE_CURRENT_SOURCE_DIR}/formats.mjs ${PROJECT_SOURCE_DIR}/src/formats.def
  COMMENT "Bundling the page into ${BRINE_WEB_DIR}")
add_custom_command(OUTPUT ${BRINE_WEB_DIR}/sw.js
  COMMAND ${BRINE_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/offline_build.mjs ${BRINE_WEB_DIR}
  DEPENDS ${BRINE_PAGE_FILES} ${BRINE_WASM_MODULES} ${CMAKE_CURRENT_SOURCE_DIR}/offline_build.mjs
          ${CMAKE_CURRENT_SOURCE_DIR}/sw.js
  COMMENT "The page's service worker")
# The same page in one file, brinecast.html, which opens from the disk
# (one_file.mjs): beside the page, where the page opened from the disk
# points to it; the service worker leaves it out.
add_custom_command(OUTPUT ${BRINE_WEB_DIR}/brinecast.html
  COMMAND ${BRINE_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/one_file.mjs ${BRINE_WEB_DIR} ${BRINE_WEB_DIR}/brinecast.html
  DEPENDS ${BRINE_PAGE_FILES} ${BRINE_WASM_MODULES} ${CMAKE_CURRENT_SOURCE_DIR}/one_file.mjs
  COMMENT "The page in one file")
add_custom_target(web_page ALL DEPENDS ${BRINE_PAGE_FILES} ${BRINE_WEB_DIR}/sw.js ${BRINE_WEB_DIR}/brinecast.html)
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
