#!/usr/bin/env bash
# Installs what the build needs on Debian 12 (patch applies the corrections to JUCE; and the tests:
# gdb writes the stacks of a hung hosting test, locales holds the sources of the Turkish locale some
# tests make), builds the plug-ins and installs them where hosts look (~/.vst3, ~/.vst) with the
# factory files in the common product folder.
# QUELIX_JOBS (a number, the machine's cores by default) sets how many compilers run at once.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${QUELIX_JOBS:-$(nproc)}
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
    echo "QUELIX_JOBS must be a whole number of at least 1, not '$jobs'" >&2
    exit 2
fi

packages=(build-essential cmake ninja-build pkg-config ccache juce-modules-source fst-dev
    libgtest-dev libbenchmark-dev libasound2-dev libfreetype-dev libx11-dev libxext-dev
    libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev libgl-dev libflac-dev
    libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev xvfb xauth libgl1-mesa-dri
    fonts-dejavu-core gdb patch locales)

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$PWD"
cmake -S . -B build -G Ninja
# Only what is installed: the tests and benchmarks are built by scripts/test.sh.
cmake --build build --parallel "$jobs" --target Quelix_VST3 Quelix_VST Quelix_Standalone

artefacts=build/Quelix_artefacts/Release
mkdir -p ~/.vst3 ~/.vst
rm -rf ~/.vst3/Quelix.vst3
cp -r "$artefacts/VST3/Quelix.vst3" ~/.vst3/
cp "$artefacts/VST/libQuelix.so" ~/.vst/Quelix.so
"${sudo_cmd[@]}" cmake --install build
echo "Quelix is built and installed: ~/.vst3/Quelix.vst3, ~/.vst/Quelix.so, $artefacts/Standalone/Quelix"
