include(CMakePackageConfigHelpers)

install(TARGETS Vormelio EXPORT VormelioTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${CMAKE_SOURCE_DIR}/include/Vormelio.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT VormelioTargets NAMESPACE Vormelio::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Vormelio)

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/VormelioConfig.cmake.in
  ${CMAKE_BINARY_DIR}/VormelioConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Vormelio)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/VormelioConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/VormelioConfig.cmake ${CMAKE_BINARY_DIR}/VormelioConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Vormelio)

# The .pc file finds its prefix from its own place, so a relocated install works.
file(RELATIVE_PATH VORMELIO_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(${CMAKE_SOURCE_DIR}/cmake/vormelio.pc.in ${CMAKE_BINARY_DIR}/vormelio.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/vormelio.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
