# SPDX-License-Identifier: MIT
# The page in Debian's chromium (playwright-core drives it; it downloads no
# browser): every fixture set as a file, its downloads compared with the
# native programs' documents, counts, log, messages, the track drawn in its
# colours; then the bad inputs, the requests with tiles off, a phone-sized
# screen by keyboard, a second file replacing the first, and a card whose
# documents are larger than 8 MiB under a name that is all extension. Then,
# under node, the values the page's reader gives against the documents, and
# the page's pure modules.
# Included by tests/CMakeLists.txt when the web build is on, always: a
# machine without
# the browser must not report a suite without them as passed, so the
# configuration fails there, saying what to install (a web build without
# tests: -DBRINE_TESTS=OFF).
find_program(BRINE_CHROMIUM chromium PATHS /usr/bin NO_DEFAULT_PATH)
find_program(BRINE_NODE node)
if(NOT BRINE_CHROMIUM)
  message(FATAL_ERROR "The page's tests (-DBRINE_WEB=ON with the tests) run in /usr/bin/chromium, which is not "
                      "there: install Debian's package chromium (apt-get install chromium), or configure with "
                      "-DBRINE_TESTS=OFF")
endif()
if(NOT BRINE_NODE)
  message(FATAL_ERROR "The page's tests need node (Debian's package nodejs)")
endif()
file(GLOB BRINE_PAGE_FIXTURES ${PROJECT_SOURCE_DIR}/tests/data/*.txt)
set(BRINE_PAGE_CASES errors requests narrow replace names large hostile_16 hostile_64)
foreach(f ${BRINE_PAGE_FIXTURES})
  get_filename_component(name ${f} NAME_WE)
  list(APPEND BRINE_PAGE_CASES ${name})
endforeach()
foreach(case ${BRINE_PAGE_CASES})
  add_test(NAME web.page.${case}
    COMMAND ${BRINE_NODE} ${PROJECT_SOURCE_DIR}/web/test/page.mjs ${case} ${CMAKE_BINARY_DIR}/web
            $<TARGET_FILE:fixgen> $<TARGET_FILE:brinecast> $<TARGET_FILE:keelread> ${PROJECT_SOURCE_DIR}/tests/data)
  # Each case starts a browser of its own.
  set_tests_properties(web.page.${case} PROPERTIES TIMEOUT 300 PROCESSORS 2)
endforeach()

# The page on board (web/test/onboard.mjs): kept offline, installable,
# updated with a notice, no host asked before tiles, the full-resolution
# coast at the marina (and offline), a phone's screen, the
# units, night mode, the messages of a cut archive and a network gone, two
# files as two layers, the profile's cursor, readout and mark on one point,
# its labels clear of each other.
foreach(case offline install update requests coast phone units night messages layers profile)
  add_test(NAME web.onboard.${case}
    COMMAND ${BRINE_NODE} ${PROJECT_SOURCE_DIR}/web/test/onboard.mjs ${case} ${CMAKE_BINARY_DIR}/web
            $<TARGET_FILE:fixgen> $<TARGET_FILE:brinecast> $<TARGET_FILE:keelread> ${PROJECT_SOURCE_DIR}/tests/data)
  set_tests_properties(web.onboard.${case} PROPERTIES TIMEOUT 300 PROCESSORS 2)
endforeach()
# The page for every user (web/test/access.mjs): axe-core, the layout at a
# laptop's and a phone's size, the keyboard, the messages.
foreach(case axe layout keyboard messages)
  add_test(NAME web.access.${case}
    COMMAND ${BRINE_NODE} ${PROJECT_SOURCE_DIR}/web/test/access.mjs ${case} ${CMAKE_BINARY_DIR}/web
            $<TARGET_FILE:fixgen> $<TARGET_FILE:brinecast> $<TARGET_FILE:keelread> ${PROJECT_SOURCE_DIR}/tests/data)
  set_tests_properties(web.access.${case} PROPERTIES TIMEOUT 300 PROCESSORS 2)
endforeach()
# The page in one file, opened from the disk (web/test/onefile.mjs).
add_test(NAME web.onefile
  COMMAND ${BRINE_NODE} ${PROJECT_SOURCE_DIR}/web/test/onefile.mjs ${CMAKE_BINARY_DIR}/web/brinecast.html
          $<TARGET_FILE:fixgen> $<TARGET_FILE:brinecast> $<TARGET_FILE:keelread> ${PROJECT_SOURCE_DIR}/tests/data)
set_tests_properties(web.onefile PROPERTIES TIMEOUT 300 PROCESSORS 2)
# The CSB button and its vessel form (web/test/csb.mjs): every ADM
# fixture's document byte for byte csbcast's, the fields typed in and kept,
# a refused vessel file, offline.
foreach(case fixtures form refused offline)
  add_test(NAME web.csb.${case}
    COMMAND ${BRINE_NODE} ${PROJECT_SOURCE_DIR}/web/test/csb.mjs ${case} ${CMAKE_BINARY_DIR}/web
            $<TARGET_FILE:fixgen> $<TARGET_FILE:brinecast> $<TARGET_FILE:keelread> ${PROJECT_SOURCE_DIR}/tests/data)
  set_tests_properties(web.csb.${case} PROPERTIES TIMEOUT 300 PROCESSORS 2)
endforeach()
# The units and the track figures, without a browser.
add_test(NAME web.units COMMAND ${BRINE_NODE} --test ${PROJECT_SOURCE_DIR}/web/test/units.test.mjs)
# What the page shows of every fixture, read by its reader (reader.wasm
# under node), against the programs' documents.
add_test(NAME web.values
  COMMAND ${BRINE_NODE} ${PROJECT_SOURCE_DIR}/web/test/values.mjs ${CMAKE_BINARY_DIR}/web
          $<TARGET_FILE:fixgen> $<TARGET_FILE:brinecast> $<TARGET_FILE:keelread> ${PROJECT_SOURCE_DIR}/tests/data)
# The page's pure modules (and the identify rule as the page asks it of
# the reader, the list of layers on a stand-in for the document, the
# offline version of the build), by node's own test runner.
file(GLOB BRINE_PAGE_UNIT_TESTS ${PROJECT_SOURCE_DIR}/web/test/unit/*.test.mjs)
add_test(NAME web.unit COMMAND ${BRINE_NODE} --test ${BRINE_PAGE_UNIT_TESTS})
set_tests_properties(web.unit PROPERTIES ENVIRONMENT BRINE_WEB_DIR=${CMAKE_BINARY_DIR}/web)
# Memory that runs out in the modules (built with a small memory for this
# test): the programs' message and status 1 through the node runner, the
# reader's refusal with it, and the page's advice on memory.
add_test(NAME web.out_of_memory
  COMMAND ${BRINE_NODE} ${PROJECT_SOURCE_DIR}/web/test/out_of_memory.mjs ${BRINE_WASM_BINARY_DIR}
          ${CMAKE_BINARY_DIR}/web $<TARGET_FILE:fixgen> $<TARGET_FILE:brinecast> $<TARGET_FILE:keelread>
          ${PROJECT_SOURCE_DIR}/tests/data)
set_tests_properties(web.out_of_memory PROPERTIES TIMEOUT 300 PROCESSORS 2)
# The number formatter of the modules against wasi-libc's printf, at a
# five-hundredth of the native check's size (tests/fixedcheck.cpp).
add_test(NAME web.fixed_formatter
  COMMAND ${BRINE_NODE} ${PROJECT_SOURCE_DIR}/web/test/wasi_command.mjs ${BRINE_WASM_BINARY_DIR}/fixedcheck.wasm 0.002)
set_tests_properties(web.fixed_formatter PROPERTIES TIMEOUT 300)
