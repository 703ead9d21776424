# SPDX-License-Identifier: MIT
# Read by cpack before it writes a package. Without dpkg-shlibdeps (Debian's
# dpkg-dev) CPack's Debian generator writes a package whose Depends line is
# empty, and without `file` it stops half way with a message about a
# utility: either way the package would not install as it should, so the
# run stops here, naming the packages to install.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(missing)
  find_program(BRINE_DPKG_SHLIBDEPS dpkg-shlibdeps)
  find_program(BRINE_FILE file)
  if(NOT BRINE_DPKG_SHLIBDEPS)
    list(APPEND missing dpkg-dev)
  endif()
  if(NOT BRINE_FILE)
    list(APPEND missing file)
  endif()
  if(missing)
    list(JOIN missing " " missing)
    message(FATAL_ERROR "The Debian packages' dependencies are found by dpkg-shlibdeps and file: "
      "install ${missing} (tools/install-deps.sh package, or apt-get install ${missing}) and run cpack again")
  endif()
endif()
