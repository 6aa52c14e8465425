#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Idempotent: packages already installed are skipped, and apt is not touched
# at all when nothing is missing.
set -euo pipefail

packages=(
  # build
  build-essential cmake make pkg-config git
  qt6-base-dev qt6-multimedia-dev libsodium-dev
  # corvanectl's Chinese catalog: lupdate and lrelease, and CMake's
  # qt_add_translations (Qt6LinguistTools)
  qt6-l10n-tools qt6-tools-dev
  # the player decodes the WAV files GStreamer cuts short (scheduler/player)
  libsndfile1-dev
  # playback: WAV and MP3 (good), MIDI through fluidsynth (bad) and a GM soundfont
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  timgm6mb-soundfont
  # the player tunes GStreamer's audio sink buffer (scheduler/player)
  libgstreamer1.0-dev
  # the recorder captures from the sound server's client library, which
  # reconnects on its own after a server restart (recorder/)
  libpulse-dev
  # corvaned tells systemd it is ready and alive (sd_notify, handover/)
  libsystemd-dev
  # sound server, headless screens, Chinese captions
  pulseaudio pulseaudio-utils xvfb xauth x11-utils imagemagick fonts-wqy-microhei
  # Qt's own Chinese texts (message-box buttons, the file dialog)
  qt6-translations-l10n
  # window tests and screenshots under a real window manager; faked midnight
  openbox faketime
  # screenshots: clicking menus on the headless screen
  xdotool
  # test media and measurements
  sox libsox-fmt-mp3 lame
  # the README's recipe for a zip made on a Chinese Windows, and the test
  # that makes such a zip
  libarchive-tools python3
  # install checks and packaging; lintian checks the .deb as Debian would
  desktop-file-utils dpkg-dev fakeroot lintian
)

if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
fi

# A package counts as installed once it is unpacked and configured; one whose
# triggers are still to run ("triggers-pending", "triggers-awaited", e.g.
# while another apt is busy) works already, and asking apt for it then would
# only fail on apt's lock.
is_installed() {
  case "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" in
    installed | triggers-pending | triggers-awaited) return 0 ;;
    *) return 1 ;;
  esac
}

missing=()
for p in "${packages[@]}"; do
  if ! is_installed "$p"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
