# SPDX-License-Identifier: MIT
# Removes what `cmake --install` wrote, as listed in the build folder's
# install_manifest.txt, and then the project's own document folders
# (share/doc/brinecast, its docs, share/doc/brinecast-gdal and -web) once they are
# empty. Other folders (bin, the manual's, GDAL's plugin folder) stay.
#   cmake --build BUILD --target uninstall   (with sudo for a system prefix)
# The manifest names the files without DESTDIR: an install made with
# DESTDIR=... is removed with the same DESTDIR.
set(manifest ${BUILD_DIR}/install_manifest.txt)
if(NOT EXISTS ${manifest})
  message(FATAL_ERROR "${manifest} is not there: nothing was installed from this build folder")
endif()
file(STRINGS ${manifest} files)
set(dirs)
foreach(f ${files})
  set(f "$ENV{DESTDIR}${f}")
  if(EXISTS "${f}" OR IS_SYMLINK "${f}")
    message(STATUS "Removing ${f}")
    file(REMOVE "${f}")
  endif()
  get_filename_component(d "${f}" DIRECTORY)
  if(d MATCHES "/doc/brinecast(-gdal|-web)?(/docs)?$")
    list(APPEND dirs "${d}")
  endif()
endforeach()
# The docs folder before the folder that holds it.
list(REMOVE_DUPLICATES dirs)
list(SORT dirs ORDER DESCENDING)
foreach(d ${dirs})
  file(GLOB left "${d}/*")
  if(IS_DIRECTORY "${d}" AND NOT left)
    message(STATUS "Removing ${d}")
    file(REMOVE_RECURSE "${d}")
  endif()
endforeach()
