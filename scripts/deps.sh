#!/usr/bin/env bash
# Installs the Debian packages Ketterly needs, only when missing.
#   scripts/deps.sh          what the program's build needs (scripts/run)
#   scripts/deps.sh --test   that, and what the tests and benchmarks need (scripts/test)
#   scripts/deps.sh --fuzz   that, and clang with its fuzzer runtime (scripts/fuzz)
#   scripts/deps.sh --legibility  that, and a virtual X server, xwd and tesseract (tools/legibility.py)
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libsqlite3-dev sqlite3
  libpcre2-dev
  qt6-base-dev libgl-dev qt6-svg-dev bootstrap-icons
  zlib1g-dev libjpeg62-turbo-dev
)
if [ "${1:-}" = "--test" ]; then
  # GoogleTest and Google Benchmark; the font the tests measure text in; pdfinfo and pdftotext
  # read the exported and printed PDFs back; pngcheck and Pillow read the PNG files back beside
  # Qt; desktop-file-validate checks the installed entry; /usr/bin/time measures the export
  # benchmark; Graphviz, PlantUML and Node.js (with npm, which fetches the Mermaid and DBML parsers
  # into the build folder) read the text exports back.
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core poppler-utils pngcheck python3-pil
             desktop-file-utils time graphviz plantuml)
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
elif [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
elif [ "${1:-}" = "--legibility" ]; then
  packages+=(xvfb xauth x11-apps tesseract-ocr tesseract-ocr-eng)
elif [ -n "${1:-}" ]; then
  echo "usage: scripts/deps.sh [--test | --fuzz | --legibility]" >&2
  exit 2
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0

install=(apt-get install -y -qq --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  echo "Ketterly needs these packages, and installing them needs root: ${missing[*]}" >&2
  echo "Run as root:  apt-get update && ${install[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" "${install[@]}"
