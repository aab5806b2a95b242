# What `cmake --install` needs to give a package that outside projects find with find_package.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Installs the CMake package <name>: the targets of the export set <name>Targets under the
# namespace <name>::, <name>Config.cmake made from <template> (which finds the package's own
# dependencies for the user), and a version file accepting any release of the same major version.
function(install_cmake_package name version template)
  set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${name})
  set(generated_dir ${CMAKE_CURRENT_BINARY_DIR}/package)
  install(EXPORT ${name}Targets NAMESPACE ${name}:: DESTINATION ${package_dir} COMPONENT ${name})
  configure_package_config_file(${template} ${generated_dir}/${name}Config.cmake
                                INSTALL_DESTINATION ${package_dir})
  write_basic_package_version_file(${generated_dir}/${name}ConfigVersion.cmake
                                   VERSION ${version} COMPATIBILITY SameMajorVersion)
  install(FILES ${generated_dir}/${name}Config.cmake ${generated_dir}/${name}ConfigVersion.cmake
          DESTINATION ${package_dir} COMPONENT ${name})
endfunction()
