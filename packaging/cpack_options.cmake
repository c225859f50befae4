# Read by cpack when it makes a package.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_KESTRA_BUILD_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
  message(STATUS "kestra: this build was configured for ${CPACK_KESTRA_BUILD_PREFIX}, the package "
                 "installs under ${CPACK_PACKAGING_INSTALL_PREFIX}: its kestra looks for "
                 "${CPACK_KESTRA_INSTALL_KCMD} when kcmd is not beside it. Configure with "
                 "-DCMAKE_INSTALL_PREFIX=${CPACK_PACKAGING_INSTALL_PREFIX} for the package.")
endif()
