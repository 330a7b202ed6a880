# The SDK an ERP host builds against: `cmake --install BUILD --prefix PREFIX` installs the plug-in,
# the command line, the host-facing headers (include/cobranca/), a support library with the
# out-of-line code of those headers, a CMake package and a pkg-config file; `cpack -G DEB` packs
# the same tree. Nothing here depends on the list of layouts.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Host-facing headers: the internal ones, with their includes rewritten to cobranca/NAME.h.
# A header of this list may include only headers of this list (checked here), so the installed
# set is self-contained.
set(COBRANCA_PUBLIC_HEADERS
  library/exports.h
  library/request.h
  library/dataset.h
  library/value.h
  library/ui.h
  common/decimal.h
  common/datetime.h
  common/errors.h
  boleto/boleto.h
)
set(_public_dir ${CMAKE_CURRENT_BINARY_DIR}/sdk/include/cobranca)
file(MAKE_DIRECTORY ${_public_dir})
set(_umbrella "// Everything a host needs to call the plug-in: exports, requests, datasets, values, UI; the\n// boleto computation.\n#pragma once\n\n")
foreach(_h IN LISTS COBRANCA_PUBLIC_HEADERS)
  set(_src ${CMAKE_CURRENT_SOURCE_DIR}/src/${_h})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_src})
  file(READ ${_src} _text)
  string(REGEX MATCHALL "#include \"[^\"]+\"" _includes "${_text}")
  foreach(_inc IN LISTS _includes)
    string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" _path "${_inc}")
    list(FIND COBRANCA_PUBLIC_HEADERS ${_path} _found)
    if(_found LESS 0)
      message(FATAL_ERROR "src/${_h} includes ${_path}, which the SDK does not install")
    endif()
  endforeach()
  string(REGEX REPLACE "#include \"(common|library|boleto)/([^\"]+)\"" "#include \"cobranca/\\2\"" _text "${_text}")
  get_filename_component(_n ${_h} NAME)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/sdk/tmp/${_n} "${_text}")
  file(COPY_FILE ${CMAKE_CURRENT_BINARY_DIR}/sdk/tmp/${_n} ${_public_dir}/${_n} ONLY_IF_DIFFERENT)
  string(APPEND _umbrella "#include \"cobranca/${_n}\"\n")
endforeach()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/sdk/tmp/cobranca.h "${_umbrella}")
file(COPY_FILE ${CMAKE_CURRENT_BINARY_DIR}/sdk/tmp/cobranca.h ${_public_dir}/cobranca.h ONLY_IF_DIFFERENT)

# Out-of-line code of the public headers (Decimal, DateTime, the Dataset base, Ui helpers, the
# boleto computation). A host that implements Dataset or Ui, or computes boletos, links it; the
# plug-in keeps its own hidden copy.
add_library(cobranca_sdk STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/src/common/decimal.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/common/datetime.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/common/text.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/library/dataset.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/library/ui.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/boleto/rules.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/boleto/banks.cpp
)
target_include_directories(cobranca_sdk PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_include_directories(cobranca_sdk INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_link_libraries(cobranca_sdk INTERFACE ${CMAKE_DL_LIBS})
target_compile_features(cobranca_sdk INTERFACE cxx_std_20)
set(_sdk_link_flags "")
if(COBRANCA_SANITIZE)
  # An instrumented build's support code needs the sanitizer runtime first in the host.
  target_link_options(cobranca_sdk INTERFACE -fsanitize=address,undefined)
  set(_sdk_link_flags " -fsanitize=address,undefined")
endif()
# Installed as cobranca::cobranca (what a host links); the plug-in itself is cobranca::plugin.
set_target_properties(cobranca_sdk PROPERTIES EXPORT_NAME cobranca)
set_target_properties(cobranca PROPERTIES EXPORT_NAME plugin)
target_include_directories(cobranca INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

install(TARGETS cobranca EXPORT cobrancaTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT sdk)
install(TARGETS cobranca-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
# The forms module: the plug-in finds it in LIBDIR/cobranca, the program through the path from
# BINDIR to the same folder.
set(_forms_dir ${CMAKE_INSTALL_LIBDIR}/cobranca)
file(RELATIVE_PATH _bin_to_forms /${CMAKE_INSTALL_BINDIR} /${_forms_dir})
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/src/library/forms_module.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS "COBRANCA_BIN_TO_FORMS_DIR=\"${_bin_to_forms}\"")
if(TARGET cobranca_forms_module)
  install(TARGETS cobranca_forms_module LIBRARY DESTINATION ${_forms_dir} COMPONENT runtime)
endif()
install(TARGETS cobranca_sdk EXPORT cobrancaTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT sdk)
install(DIRECTORY ${_public_dir} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT sdk)

set(_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/cobranca)
install(EXPORT cobrancaTargets NAMESPACE cobranca:: DESTINATION ${_cmake_dir} COMPONENT sdk)
configure_package_config_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/sdk/cobranca-config.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/sdk/cobranca-config.cmake INSTALL_DESTINATION ${_cmake_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/sdk/cobranca-config-version.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/sdk/cobranca-config.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/sdk/cobranca-config-version.cmake
        DESTINATION ${_cmake_dir} COMPONENT sdk)

# pkg-config: the prefix is found from the file's own place, so the tree may be moved.
file(RELATIVE_PATH _pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" _pc_to_prefix "${_pc_to_prefix}")
set(COBRANCA_PC_PREFIX "\${pcfiledir}/${_pc_to_prefix}")
list(TRANSFORM CMAKE_DL_LIBS PREPEND -l OUTPUT_VARIABLE _dl_flags)
string(REPLACE ";" " " _dl_flags "${_dl_flags}")
set(COBRANCA_PC_LIBS "-L\${libdir} -lcobranca_sdk ${_dl_flags}${_sdk_link_flags}")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/sdk/cobranca.pc.in ${CMAKE_CURRENT_BINARY_DIR}/sdk/cobranca.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/sdk/cobranca.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT sdk)

# Debian package of the same tree.
set(CPACK_PACKAGE_NAME cobranca)
set(CPACK_PACKAGE_VENDOR "cobranca")
set(CPACK_PACKAGE_CONTACT "cobranca developers <cobranca@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Brazilian bank collection files (CNAB remessa and retorno): plug-in, command line and SDK")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libpq is opened when a PostgreSQL server is used, so no link records it: named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpq5")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
include(CPack)
