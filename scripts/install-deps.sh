#!/usr/bin/env bash
# Installs the Debian packages that building, the demo and the tests need.
#   scripts/install-deps.sh          the normal build, the demo and the tests
#   scripts/install-deps.sh --fuzz   also clang with libFuzzer and the sanitizer runtimes (scripts/fuzz.sh)
set -euo pipefail

packages=(
    g++ cmake make pkg-config
    qtbase5-dev qtbase5-dev-tools
    zlib1g-dev                  # streamed unpacking of compressed downloads
    python3 python3-pyftpdlib   # the FTP server of the demo and the tests
    tinyproxy                   # the local HTTP proxy in front of the card service
    xvfb xauth x11-utils        # real windows for end-to-end tests and screenshots
    xdotool                     # clicks on bulletin's window in its end-to-end test
    imagemagick                 # import: the window screenshot of the bulletin demo
    curl
)
if [ "${1:-}" = "--fuzz" ]; then
    packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
