# Desktop integration (entries, icons, AppStream metadata, package documents)
# and the Debian package built by CPack. Installing writes only below the
# prefix: the users' config and data folders are never touched.

set(VELMORA_SCREENSHOT_BASE "https://velmora.example.org/screenshots"
  CACHE STRING "Web folder holding the files of docs/screenshots, named in the AppStream metadata")
set(VELMORA_HOMEPAGE "https://velmora.example.org/" CACHE STRING "The project's home page")
set(VELMORA_RELEASE_DATE "2026-12-15" CACHE STRING "Date of this release (YYYY-MM-DD)")
set(VELMORA_MAINTAINER "Velmora developers <dev@velmora.example.org>"
  CACHE STRING "Maintainer of the Debian package")
# The project is free software under the GNU GPL, version 3 or later (LICENSE).
set(VELMORA_PROJECT_LICENSE "GPL-3.0-or-later")

set(velmora_desktop_dir ${CMAKE_SOURCE_DIR}/resources/desktop)
set(velmora_icon_dir ${CMAKE_SOURCE_DIR}/resources/icons)
foreach(id IN ITEMS org.velmora.alarmdesk org.velmora.velreader)
  configure_file(${velmora_desktop_dir}/${id}.metainfo.xml.in
    ${CMAKE_BINARY_DIR}/metainfo/${id}.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/metainfo/${id}.metainfo.xml DESTINATION share/metainfo)
  install(FILES ${velmora_desktop_dir}/${id}.desktop DESTINATION share/applications)
  install(FILES ${velmora_icon_dir}/${id}.svg DESTINATION share/icons/hicolor/scalable/apps)
endforeach()
# The PNG sizes, made from the SVG files by scripts/make-icons.
install(DIRECTORY ${velmora_icon_dir}/hicolor/ DESTINATION share/icons/hicolor)

# Debian's package documents: copyright and the compressed changelog.
execute_process(COMMAND date -u -R -d "${VELMORA_RELEASE_DATE} 00:00:00"
  OUTPUT_VARIABLE VELMORA_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(${CMAKE_SOURCE_DIR}/resources/debian/changelog.in
  ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
execute_process(COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/debian/changelog
  OUTPUT_FILE ${CMAKE_BINARY_DIR}/debian/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/resources/debian/copyright
  ${CMAKE_BINARY_DIR}/debian/changelog.gz DESTINATION share/doc/velmora)

# Manual pages, compressed as Debian wants them: the English pages for every
# locale without its own, the Chinese ones for zh_CN.
foreach(locale IN ITEMS C zh_CN)
  if(locale STREQUAL "C")
    set(folder "")
  else()
    set(folder "${locale}/")
  endif()
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man/${locale})
  foreach(page IN ITEMS alarmdesk.1 velReader.1)
    set(source ${CMAKE_SOURCE_DIR}/resources/man/${folder}${page})
    # Compressed at configure time: an edited page configures again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    execute_process(COMMAND gzip -9 -n -c ${source}
      OUTPUT_FILE ${CMAKE_BINARY_DIR}/man/${locale}/${page}.gz)
    install(FILES ${CMAKE_BINARY_DIR}/man/${locale}/${page}.gz
      DESTINATION share/man/${folder}man1)
  endforeach()
endforeach()

# D-Bus starts the alarm program in the tray when a call reaches its name and
# no copy runs. The Exec line names the installed program by its absolute
# path, which is known only when installing (cmake --install --prefix, CPack).
set(velmora_bus_service ${CMAKE_BINARY_DIR}/dbus/org.velmora.alarmdesk.service)
install(CODE "
  set(VELMORA_BINDIR \"\${CMAKE_INSTALL_PREFIX}/bin\")
  configure_file(\"${velmora_desktop_dir}/org.velmora.alarmdesk.service.in\"
    \"${velmora_bus_service}\" @ONLY)
")
install(FILES ${velmora_bus_service} DESTINATION share/dbus-1/services)

# The wake helper runs as root, started by the system bus; its bus policy and
# polkit action say who may call it.
set(velmora_wake_dir ${CMAKE_SOURCE_DIR}/resources/wakehelper)
set(velmora_wake_service ${CMAKE_BINARY_DIR}/dbus/org.velmora.WakeHelper.service)
install(CODE "
  set(VELMORA_LIBEXECDIR \"\${CMAKE_INSTALL_PREFIX}/libexec\")
  configure_file(\"${velmora_wake_dir}/org.velmora.WakeHelper.service.in\"
    \"${velmora_wake_service}\" @ONLY)
")
install(FILES ${velmora_wake_service} DESTINATION share/dbus-1/system-services)
install(FILES ${velmora_wake_dir}/org.velmora.WakeHelper.conf DESTINATION share/dbus-1/system.d)
install(FILES ${velmora_wake_dir}/org.velmora.wakehelper.policy DESTINATION share/polkit-1/actions)

# One package with both programs: `cpack` in a configured build folder
# (scripts/package).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "alarm clock and TXT novel reader for Chinese users")
# The long description below the summary; CPack indents each line by one
# space, so the list lines get two and are shown as they are.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Two desktop programs for Chinese-speaking users:
 * alarmdesk (Velmora闹钟): one-time and repeating alarms on Gregorian or
   Chinese lunar dates with reminder windows and sound, scheduled programs
   and power-offs, countdowns, stopwatch, notes, hourly chime, network time
   sync and a tray icon;
 * velReader (Velmora小说阅读器): a reader for long TXT novels with a
   bookrack, chapters, paging and automatic scrolling.
Both keep the users' tasks, notes and books in their home folders.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELMORA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELMORA_HOMEPAGE}")
# The libraries the binaries link (Qt's Core, Gui, Widgets, Network, DBus and
# Sql, libical and the rest) come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the programs load at run time that no binary links: the Chinese font,
# Qt's own Chinese texts, the SQLite driver, the sound mixer (opened with
# the first sound), OpenCC and its dictionaries for the reader's
# Simplified/Traditional display (OpenCC is opened when first used, so
# shlibdeps cannot see it and it is named here). The X11 platform plugin ships
# in libqt6gui6, which the binaries link (so shlibdeps adds it). A library
# shlibdeps finds is not named again here (scripts/package refuses a package
# that names one twice).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "fonts-noto-cjk | fonts-wqy-microhei, qt6-translations-l10n, libqt6sql6-sqlite, libsdl2-mixer-2.0-0, libopencc1.1, libopencc-data")
# The wake helper asks polkit before it sets the clock's wake alarm; without
# polkit, alarms do not wake the computer and the editor says so.
# The reader's "朗读" talks to the desktop's speech service with its Mandarin
# voice; without it the command says so and the reader works as before. The
# hot keys are global under Wayland through the desktop's portal; without it
# they fall back to an X11 key grab.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "xdg-utils, libspeechd2, speech-dispatcher, speech-dispatcher-espeak-ng, xdg-desktop-portal, polkitd")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
