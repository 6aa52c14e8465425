# The Debian package (`make package`, i.e. `cpack -G DEB` in the build
# folder): the tree of cmake/Install.cmake below /usr, with the Debian 12
# packages the programs load at run time as dependencies, so that
# installing it on a fresh Debian 12 desktop gives a working system.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Corvane maintainers")
set(CPACK_PACKAGE_CONTACT "Corvane maintainers <corvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "scheduled bugle-call player and broadcast recorder")
set(CPACK_PACKAGE_DESCRIPTION
    "Corvane turns an ordinary desktop PC with a sound card and an amplifier
into an automatic bugle-call player: for each weekday it keeps a schedule
of seven bugle calls, music and news items and plays each at its time.
Quenlix records a broadcast programme between a start and an end time.
The desktop menu starts both in the data folder ~/Corvane.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Corvane maintainers <corvane@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)

# What the programs need at run time on Debian 12:
# - the Qt 6 libraries they link; libqt6multimedia6 also carries the
#   GStreamer media backend (plugins/multimedia/libgstreamermediaplugin.so)
#   and libqt6gui6 the X11 (xcb) platform plugin;
# - GStreamer: base (conversion), good (MP3, WAV, the PulseAudio sink and
#   source), bad (MIDI through fluidsynth) and a General MIDI soundfont;
# - a sound server: PulseAudio or PipeWire's PulseAudio service;
# - a CJK font, without which every Chinese caption is a row of boxes;
# - Qt's own Chinese translations, for the buttons of message boxes (是/否)
#   and the file dialog;
# - Qt's network library for the local socket between the window and the
#   service, and libsystemd for the service's word to systemd (sd_notify);
# - libsodium for the password hash; GStreamer's core library and GLib,
#   which the player also calls directly; libsndfile, which decodes the WAV
#   files GStreamer cuts short; the sound server's client library, which
#   the recorder captures through.
set(corvane_depends
  "libc6 (>= 2.36)"
  "libstdc++6 (>= 12)"
  "libgcc-s1"
  "libqt6core6 (>= 6.4.2)"
  "libqt6gui6 (>= 6.4.2)"
  "libqt6widgets6 (>= 6.4.2)"
  "libqt6multimedia6 (>= 6.4.2)"
  "libqt6network6 (>= 6.4.2)"
  "libsystemd0"
  "libsodium23 (>= 1.0.18)"
  "libsndfile1 (>= 1.2)"
  "libgstreamer1.0-0 (>= 1.22)"
  "libpulse0 (>= 16)"
  "libglib2.0-0"
  "gstreamer1.0-plugins-base"
  "gstreamer1.0-plugins-good"
  "gstreamer1.0-plugins-bad"
  "timgm6mb-soundfont"
  "pulseaudio | pipewire-pulse"
  "fonts-wqy-microhei"
  "qt6-translations-l10n")

# A sanitizer build also needs the sanitizer runtimes; let dpkg-shlibdeps
# find them (such a package is for tests only). It then names every library
# the programs link, so those are left out of the list above: a package
# named twice (libstdc++6) is an error to Debian's checker.
if(CORVANE_SANITIZE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  list(FILTER corvane_depends EXCLUDE REGEX "^lib")
endif()
list(JOIN corvane_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

include(CPack)
