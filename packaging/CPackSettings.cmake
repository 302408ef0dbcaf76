# The Debian package (cpack -G DEB in a build folder; scripts/package). Its
# library dependencies come from dpkg-shlibdeps over the installed programs.
set(CPACK_PACKAGE_NAME kestar)
set(CPACK_PACKAGE_VENDOR "The Kestar authors")
set(CPACK_PACKAGE_CONTACT "The Kestar authors <kestar@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "morphology-aware evaluation of machine translation output")
set(CPACK_PACKAGE_DESCRIPTION
    "Kestar scores machine translation output against human references: corpus BLEU, Kestar (BLEU with\
 partial credit for related roots and feasible suffix pairs, with an oracle score), METEOR and chrF, with\
 per-order statistics, an XML log of every credited n-gram and an HTML report. It has a command-line tool\
 (kestar) and a desktop program (kestar-gui).")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
# The paths compiled into the programs (the manual, log.xsl) are those of the package.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Help, View Log and the view buttons open files with the desktop's opener.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# With the Python module, a second package python3-kestar holds it.
if(KESTAR_BUILD_PYTHON)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL Unspecified python)
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME kestar)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-kestar)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}), python3 (<< ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}.99)")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION "The kestar Python module: BLEU, chrF, the Kestar score and METEOR, with paired tests\
 and intervals, over the same engine as the kestar command, shaped like the\
 field's metric API.")
endif()
include(CPack)
