# Install rules: `make install` (prefix /usr/local unless told otherwise)
# and the Debian package of cmake/Packaging.cmake install the same tree:
#
#   bin/         corvane, quenlix, corvanectl, corvaned and corvane-launcher
#   lib/systemd/user/corvaned.service   the user unit that runs corvaned
#                         from boot in ~/Corvane
#   share/corvane/sounds, share/corvane/images   the stand-in sounds and art
#   share/applications/   desktop entries that start the programs through
#                         corvane-launcher in the user's data folder
#   share/icons/hicolor/  the program icons, 32 px and larger
#   share/man/man1/       corvane(1), quenlix(1), corvanectl(1),
#                         corvaned(1), corvane-launcher(1)
#   share/doc/corvane/    the licence terms (copyright, machine-readable)
#                         and the changelog of the versions
#
# Included at the end of the top-level CMakeLists.txt, when every program
# target exists.
include(GNUInstallDirs)

set(CORVANE_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(CORVANE_PACKAGING_GEN ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${CORVANE_PACKAGING_GEN})

# --- programs -------------------------------------------------------------
foreach(program corvane quenlix corvanectl corvaned)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  else()
    message(WARNING "Install: no target ${program}, not installed")
  endif()
endforeach()
install(PROGRAMS ${CORVANE_PACKAGING_DIR}/corvane-launcher
        DESTINATION ${CMAKE_INSTALL_BINDIR})

# --- stand-in sounds and images ------------------------------------------
# Copied as they are at install time, so files added since the last
# configure are installed too.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/sounds/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/corvane/sounds
        FILES_MATCHING PATTERN "*.mp3" PATTERN "*.wav" PATTERN "*.mid")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/images/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/corvane/images
        FILES_MATCHING PATTERN "*.bmp" PATTERN "*.png" PATTERN "*.ico" PATTERN "*.svg")

# --- icons ----------------------------------------------------------------
# The menu icons are the programs' window icons, written at build time at
# 32 px and larger. Reconfigure when the art folder changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/data/images)

# First existing file of the candidates in data/images.
function(corvane_find_icon_art out)
  set(${out} "" PARENT_SCOPE)
  foreach(name ${ARGN})
    foreach(ext png ico bmp)
      set(path ${PROJECT_SOURCE_DIR}/data/images/${name}.${ext})
      if(EXISTS ${path})
        set(${out} ${path} PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
endfunction()

# corvane's window icon is the megaphone art; quenlix's recorder window
# draws its icon (a red recording dot), which the tool draws the same way.
corvane_find_icon_art(CORVANE_ICON_ART megaphone)
set(QUENLIX_ICON_ART --record-dot)

set(CORVANE_ICON_SIZES 32 48 64 128 256)
list(JOIN CORVANE_ICON_SIZES ", " icon_size_text)
set(icon_outputs)
add_executable(corvane_iconscale ${CORVANE_PACKAGING_DIR}/iconscale.cpp)
target_link_libraries(corvane_iconscale PRIVATE corvane_images corvane_common Qt6::Gui)
set_target_properties(corvane_iconscale PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CORVANE_PACKAGING_GEN})
foreach(app corvane quenlix)
  string(TOUPPER ${app} APP)
  set(art ${${APP}_ICON_ART})
  if(NOT art)
    message(WARNING "Install: no icon art for ${app} in data/images")
    continue()
  endif()
  set(art_depends)
  if(EXISTS ${art})
    set(art_depends ${art})
  endif()
  set(outputs)
  foreach(size ${CORVANE_ICON_SIZES})
    list(APPEND outputs ${CORVANE_PACKAGING_GEN}/icons/${size}x${size}/apps/${app}.png)
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:corvane_iconscale> ${art} ${CORVANE_PACKAGING_GEN}/icons
            ${app} ${CORVANE_ICON_SIZES}
    DEPENDS corvane_iconscale ${art_depends}
    COMMENT "Writing the ${app} icon at ${icon_size_text} px"
    VERBATIM)
  list(APPEND icon_outputs ${outputs})
  foreach(size ${CORVANE_ICON_SIZES})
    install(FILES ${CORVANE_PACKAGING_GEN}/icons/${size}x${size}/apps/${app}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endforeach()

# --- manual pages ---------------------------------------------------------
set(man_outputs)
if(TARGET corvanectl)
  add_custom_command(
    OUTPUT ${CORVANE_PACKAGING_GEN}/man/corvanectl.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CORVANE_PACKAGING_GEN}/man
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            sh ${CORVANE_PACKAGING_DIR}/make-manpage.sh $<TARGET_FILE:corvanectl>
            ${PROJECT_VERSION} ${CORVANE_PACKAGING_GEN}/man/corvanectl.1
    COMMAND gzip -9nf ${CORVANE_PACKAGING_GEN}/man/corvanectl.1
    DEPENDS corvanectl ${CORVANE_PACKAGING_DIR}/make-manpage.sh
    COMMENT "Writing the corvanectl manual page from its --help"
    VERBATIM)
  list(APPEND man_outputs ${CORVANE_PACKAGING_GEN}/man/corvanectl.1.gz)
endif()
# The pages written by hand, compressed without a time stamp (gzip -n) so
# the package is the same from one build to the next.
foreach(page corvane quenlix corvaned corvane-launcher)
  add_custom_command(
    OUTPUT ${CORVANE_PACKAGING_GEN}/man/${page}.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CORVANE_PACKAGING_GEN}/man
    COMMAND ${CMAKE_COMMAND} -E copy ${CORVANE_PACKAGING_DIR}/${page}.1
            ${CORVANE_PACKAGING_GEN}/man/${page}.1
    COMMAND gzip -9nf ${CORVANE_PACKAGING_GEN}/man/${page}.1
    DEPENDS ${CORVANE_PACKAGING_DIR}/${page}.1
    VERBATIM)
  list(APPEND man_outputs ${CORVANE_PACKAGING_GEN}/man/${page}.1.gz)
endforeach()
install(FILES ${man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# --- licence and changelog ------------------------------------------------
# The changelog's newest entry must be this version: a version raised
# without an entry stops the configure here, not on the duty-room PC.
# A version without a Debian revision makes the package native, whose
# changelog Debian names changelog.gz.
file(STRINGS ${CORVANE_PACKAGING_DIR}/changelog changelog_first LIMIT_COUNT 1)
if(NOT changelog_first MATCHES "^corvane \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: the newest entry is \"${changelog_first}\"; "
                      "add an entry for version ${PROJECT_VERSION} at its top")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CORVANE_PACKAGING_DIR}/changelog)
add_custom_command(
  OUTPUT ${CORVANE_PACKAGING_GEN}/doc/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CORVANE_PACKAGING_GEN}/doc
  COMMAND ${CMAKE_COMMAND} -E copy ${CORVANE_PACKAGING_DIR}/changelog ${CORVANE_PACKAGING_GEN}/doc/changelog
  COMMAND gzip -9nf ${CORVANE_PACKAGING_GEN}/doc/changelog
  DEPENDS ${CORVANE_PACKAGING_DIR}/changelog
  VERBATIM)
install(FILES ${CORVANE_PACKAGING_DIR}/copyright ${CORVANE_PACKAGING_GEN}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/corvane)

add_custom_target(corvane_install_files ALL
  DEPENDS ${icon_outputs} ${man_outputs} ${CORVANE_PACKAGING_GEN}/doc/changelog.gz)

# --- desktop entries ------------------------------------------------------
# Exec names the launcher by its absolute installed path, which is known
# only at install time (`cmake --install --prefix`, or /usr for the Debian
# package), so the entries are written then.
install(CODE "
  set(launcher \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/corvane-launcher\")
  string(MD5 key \"\${launcher}\")
  set(gen \"${CORVANE_PACKAGING_GEN}/desktop/\${key}\")
  file(LOCK \"${CORVANE_PACKAGING_GEN}/desktop.lock\" GUARD PROCESS)
  foreach(app corvane quenlix)
    file(READ \"${CORVANE_PACKAGING_DIR}/\${app}.desktop.in\" entry)
    string(REPLACE \"@CORVANE_LAUNCHER@\" \"\${launcher}\" entry \"\${entry}\")
    file(WRITE \"\${gen}/\${app}.desktop\" \"\${entry}\")
  endforeach()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\"
       TYPE FILE FILES \"\${gen}/corvane.desktop\" \"\${gen}/quenlix.desktop\")
  file(LOCK \"${CORVANE_PACKAGING_GEN}/desktop.lock\" RELEASE)
")

# --- the service's user unit ----------------------------------------------
# ExecStart names corvaned by its installed path, known at install time
# like the launcher's in the desktop entries.
install(CODE "
  set(corvaned \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/corvaned\")
  string(MD5 key \"\${corvaned}\")
  set(gen \"${CORVANE_PACKAGING_GEN}/unit/\${key}\")
  file(LOCK \"${CORVANE_PACKAGING_GEN}/unit.lock\" GUARD PROCESS)
  file(READ \"${PROJECT_SOURCE_DIR}/corvaned/corvaned.service.in\" unit)
  string(REPLACE \"@CORVANED@\" \"\${corvaned}\" unit \"\${unit}\")
  file(WRITE \"\${gen}/corvaned.service\" \"\${unit}\")
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/user\"
       TYPE FILE FILES \"\${gen}/corvaned.service\")
  file(LOCK \"${CORVANE_PACKAGING_GEN}/unit.lock\" RELEASE)
")

# A direct install (no DESTDIR, not the package) refreshes the menu and
# icon caches so the entries show at once; the package leaves that to the
# dpkg triggers of the desktop.
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    find_program(update_desktop_database update-desktop-database)
    find_program(gtk_update_icon_cache gtk-update-icon-cache)
    if(update_desktop_database)
      execute_process(COMMAND \${update_desktop_database} -q
        \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
    endif()
    if(gtk_update_icon_cache)
      execute_process(COMMAND \${gtk_update_icon_cache} -q -t -f
        \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/icons/hicolor\")
    endif()
  endif()
")

include(${CMAKE_CURRENT_LIST_DIR}/Packaging.cmake)
add_subdirectory(${CORVANE_PACKAGING_DIR}/tests ${CMAKE_BINARY_DIR}/packaging/tests)
