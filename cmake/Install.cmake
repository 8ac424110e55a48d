include(CMakePackageConfigHelpers)

install(TARGETS Vormelio VormelioCert EXPORT VormelioTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/Vormelio.h ${PROJECT_SOURCE_DIR}/include/VormelioCert.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT VormelioTargets NAMESPACE Vormelio::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Vormelio)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VormelioConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VormelioConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Vormelio)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VormelioConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VormelioConfig.cmake ${PROJECT_BINARY_DIR}/VormelioConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Vormelio)

# The .pc files find their prefix from their own place, so a relocated
# install works: vormelio (libVormelio) and vormelio-cert (libVormelioCert).
file(RELATIVE_PATH VORMELIO_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
foreach(pc vormelio vormelio-cert)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
