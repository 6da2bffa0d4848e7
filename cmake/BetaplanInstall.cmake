# `cmake --install`: the four libraries, their public headers, a CMake package configuration
# (find_package(betaplan) gives betaplan::Quenor, betaplan::Lirbanet, betaplan::vantrel and
# betaplan::Dorvane) and one pkg-config file per library (betaplan-Quenor.pc and so on).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

get_property(installed_libraries GLOBAL PROPERTY BETAPLAN_LIBRARIES)
if(NOT installed_libraries)
  return()
endif()

set(BETAPLAN_INSTALL_INCLUDE "${CMAKE_INSTALL_INCLUDEDIR}/betaplan")
set(BETAPLAN_INSTALL_CMAKE "${CMAKE_INSTALL_LIBDIR}/cmake/betaplan")

install(TARGETS ${installed_libraries} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES
  inst/include/betaplan_export.h
  inst/include/betaplan_interval.h
  inst/include/Quenor.h
  inst/include/Lirbanet.h
  inst/include/vantrel.h
  inst/include/Dorvane.h
  DESTINATION ${BETAPLAN_INSTALL_INCLUDE})

# The package configuration names the libraries it finds beside it, relative to its own
# place, so the installed tree can be moved.
set(BETAPLAN_CONFIG_LIBRARIES "${installed_libraries}")
configure_package_config_file(cmake/templates/betaplanConfig.cmake.in
  "${PROJECT_BINARY_DIR}/install/betaplanConfig.cmake"
  INSTALL_DESTINATION ${BETAPLAN_INSTALL_CMAKE}
  PATH_VARS CMAKE_INSTALL_LIBDIR BETAPLAN_INSTALL_INCLUDE)
write_basic_package_version_file("${PROJECT_BINARY_DIR}/install/betaplanConfigVersion.cmake"
  COMPATIBILITY SameMinorVersion)
install(FILES "${PROJECT_BINARY_DIR}/install/betaplanConfig.cmake"
  "${PROJECT_BINARY_DIR}/install/betaplanConfigVersion.cmake"
  DESTINATION ${BETAPLAN_INSTALL_CMAKE})

# The pkg-config files find the prefix from their own place too (pcfiledir).
file(RELATIVE_PATH pc_to_prefix "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
set(BETAPLAN_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
foreach(library IN LISTS installed_libraries)
  set(BETAPLAN_PC_LIBRARY ${library})
  configure_file(cmake/templates/betaplan-library.pc.in
    "${PROJECT_BINARY_DIR}/install/betaplan-${library}.pc" @ONLY)
  install(FILES "${PROJECT_BINARY_DIR}/install/betaplan-${library}.pc"
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
