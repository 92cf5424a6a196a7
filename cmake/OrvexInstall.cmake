# What `cmake --install` puts in place and what `cpack -G DEB` packs:
#   bin/orvex, bin/nefo                      the programs (private layers linked in)
#   lib/libnefo.so.0                         the public library (nefo:: only)
#   include/nefo/*.h                         its headers
#   lib/pkgconfig/nefo.pc, lib/cmake/Nefo/   for programs that use it
#   share/applications, share/mime, share/icons, share/thumbnailers,
#   share/man/man1, share/orvex/HTMLhelp      the desktop's view of Orvex

# Sanitizer and fuzzing builds are for testing only: nothing of them is
# installed (and their programs are not run at build time for the manual
# pages).
if(ORVEX_SANITIZE OR ORVEX_FUZZ OR ORVEX_TSAN)
  return()
endif()

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ORVEX_DATA_DIR ${CMAKE_SOURCE_DIR}/data)

# The programs' version (what `orvex --version` prints) names the package;
# the library keeps the project's version and soname.
file(STRINGS ${CMAKE_SOURCE_DIR}/app/CAboutDlg.h version_line REGEX "kVersion\\[\\] = \"")
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" ORVEX_PROGRAM_VERSION "${version_line}")
if(NOT ORVEX_PROGRAM_VERSION)
  message(FATAL_ERROR "The program's version is not found in app/CAboutDlg.h")
endif()

# The public library: the document and codec layers and the compression
# library behind the calls of include/nefo. Only those calls are exported,
# so the soname's promise covers nothing but the public headers; the
# programs link the private layers statically and do not depend on it.
if(ORVEX_SHARED_LIBRARY)
  set_target_properties(nefo_core nefo_io nefo_image nefo_codec nefo_document nefo_api nefoedit
                        PROPERTIES POSITION_INDEPENDENT_CODE ON)
  add_library(nefo_shared SHARED ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  set_target_properties(
    nefo_shared
    PROPERTIES OUTPUT_NAME nefo
               VERSION ${PROJECT_VERSION}
               SOVERSION ${PROJECT_VERSION_MAJOR}
               EXPORT_NAME nefo
               LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/nefo.map)
  # Every object of the public calls is taken; the layers below follow
  # from what they use.
  target_link_libraries(
    nefo_shared PRIVATE -Wl,--whole-archive $<TARGET_FILE:nefo_api> $<TARGET_FILE:nefoedit>
                        -Wl,--no-whole-archive nefoedit libnefo)
  target_link_options(nefo_shared PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/nefo.map
                      -Wl,--no-undefined -Wl,--as-needed)
  target_include_directories(nefo_shared INTERFACE $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include>
                                                   $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(nefo_shared INTERFACE cxx_std_17)
  add_library(Nefo::nefo ALIAS nefo_shared)

  install(TARGETS nefo_shared EXPORT NefoTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_SKIP)
  install(TARGETS nefo_shared LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_ONLY)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/nefo DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
          FILES_MATCHING PATTERN "*.h")

  # pkg-config, relocatable: the prefix is found from the file's own place.
  set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  file(RELATIVE_PATH pc_to_prefix /root/${pc_dir} /root)
  string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
  configure_file(${CMAKE_SOURCE_DIR}/cmake/nefo.pc.in ${CMAKE_BINARY_DIR}/nefo.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/nefo.pc DESTINATION ${pc_dir})

  set(cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Nefo)
  install(EXPORT NefoTargets NAMESPACE Nefo:: DESTINATION ${cmake_dir})
  configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/NefoConfig.cmake.in
                                ${CMAKE_BINARY_DIR}/NefoConfig.cmake INSTALL_DESTINATION ${cmake_dir})
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/NefoConfigVersion.cmake
                                   COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_BINARY_DIR}/NefoConfig.cmake ${CMAKE_BINARY_DIR}/NefoConfigVersion.cmake
          DESTINATION ${cmake_dir})
endif()

if(TARGET nefo_tool)
  install(TARGETS nefo_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(TARGET orvex)
  install(TARGETS orvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The program finds its manual at ../share/orvex/HTMLhelp from its folder.
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/app/HTMLhelp DESTINATION ${CMAKE_INSTALL_DATADIR}/orvex)
  install(FILES ${ORVEX_DATA_DIR}/orvex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${ORVEX_DATA_DIR}/orvex-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
          RENAME orvex.xml)
  install(FILES ${ORVEX_DATA_DIR}/orvex.thumbnailer
          DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)

  # Icons: the drawing and pictures rendered from it at the usual sizes.
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  set(icon_pictures)
  foreach(size 16 22 24 32 48 64 128 256)
    foreach(name orvex image-x-nefo)
      set(png ${CMAKE_BINARY_DIR}/icons/${size}/${name}.png)
      add_custom_command(
        OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}
        COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${ORVEX_DATA_DIR}/icons/${name}.svg
        DEPENDS ${ORVEX_DATA_DIR}/icons/${name}.svg
        VERBATIM)
      list(APPEND icon_pictures ${png})
    endforeach()
    set(icons_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size})
    install(FILES ${CMAKE_BINARY_DIR}/icons/${size}/orvex.png DESTINATION ${icons_dir}/apps)
    install(FILES ${CMAKE_BINARY_DIR}/icons/${size}/image-x-nefo.png
            DESTINATION ${icons_dir}/mimetypes)
  endforeach()
  add_custom_target(orvex_icons ALL DEPENDS ${icon_pictures})
  install(FILES ${ORVEX_DATA_DIR}/icons/orvex.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${ORVEX_DATA_DIR}/icons/image-x-nefo.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes)
endif()

# The Debian package: `cpack -G DEB` in a build configured with
# CMAKE_INSTALL_PREFIX=/usr (scripts/package-check.sh).
set(CPACK_PACKAGE_NAME orvex)
set(CPACK_PACKAGE_VERSION ${ORVEX_PROGRAM_VERSION})
set(CPACK_PACKAGE_VENDOR "ZANT Labs")
set(CPACK_PACKAGE_CONTACT "Orvex developers <orvex@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer and editor of Nefo documents")
set(CPACK_PACKAGE_DESCRIPTION
    "Orvex views Nefo documents (compressed scanned pages and photos), edits their\n"
    "hyperlinks and page settings, and makes new documents from images. The\n"
    "package holds the desktop program, the nefo command-line tool, the libnefo\n"
    "library with its headers, and a thumbnailer for file managers.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The thumbnailer and the file type need no more than the programs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
set(CPACK_STRIP_FILES ON)
include(CPack)

# Manual pages, made from the programs' own --help texts.
function(orvex_man_page program title name_line see_also)
  set(page ${CMAKE_BINARY_DIR}/man/${title}.1)
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND make_man_page $<TARGET_FILE:${program}> ${title} ${ORVEX_PROGRAM_VERSION}
            ${name_line} ${see_also} ${page}
    DEPENDS ${program} make_man_page
    VERBATIM)
  add_custom_target(${title}_man_page ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
if(TARGET nefo_tool)
  orvex_man_page(nefo_tool nefo "make, inspect and render Nefo documents" "orvex(1)")
endif()
if(TARGET orvex)
  orvex_man_page(orvex orvex "view and edit Nefo documents" "nefo(1)")
endif()
