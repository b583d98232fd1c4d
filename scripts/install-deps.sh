#!/usr/bin/env bash
# Installs everything the build, the tests and the tools around them use, on Debian 12, as root.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
dpkg --add-architecture i386
apt-get update -q
apt-get install -y -q --no-install-recommends \
  g++ cmake make ninja-build pkg-config googletest libbenchmark-dev \
  libpng-dev libtiff-dev libtiff-tools zlib1g-dev libjpeg62-turbo-dev \
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 libz-mingw-w64-dev \
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  wine wine32:i386 wine64 \
  ghostscript netpbm epstool imagemagick \
  clang libclang-rt-14-dev time
