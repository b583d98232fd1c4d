#!/bin/sh
# Runs a Windows program under wine with a quiet prefix of our own, made on first use: a 32-bit prefix
# for the win32 target, a 64-bit one for win64 (a prefix has one kind, and each target's test run starts
# and stops the wineserver of its own prefix only).
#   wine-run.sh [--win64] PROGRAM ARGS...   run a program
#   wine-run.sh [--win64] --up | --down     start a persistent wineserver for a test run, or stop it
# win32 uses WINEPREFIX when it is set. win64 uses WINE64PREFIX when it is set, else WINEPREFIX with
# "-64" added, so that one setting keeps both targets' prefixes apart from everyone else's.
if [ "$1" = "--win64" ]; then
  shift
  if [ -n "${WINE64PREFIX:-}" ]; then
    WINEPREFIX=$WINE64PREFIX
  elif [ -n "${WINEPREFIX:-}" ]; then
    WINEPREFIX=$WINEPREFIX-64
  else
    WINEPREFIX=${TMPDIR:-/tmp}/zpeps80n-wine64-$(id -u)
  fi
  WINEARCH=win64
else
  : "${WINEPREFIX:=${TMPDIR:-/tmp}/zpeps80n-wine-$(id -u)}"
  WINEARCH=win32
fi
export WINEPREFIX WINEARCH WINEDEBUG="${WINEDEBUG:--all}"
wine=wine
if [ "$WINEARCH" = win64 ]; then
  # Debian's wine command starts the 32-bit loader, which hands a 64-bit program on to the 64-bit one;
  # starting that one directly saves the hand-over (about 80 ms) on every run.
  for loader in "$(command -v wine64 2>/dev/null)" /usr/lib/wine/wine64; do
    if [ -x "$loader" ]; then
      wine=$loader
      export WINELOADER="$loader"
      break
    fi
  done
fi
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
if [ "$1" = "--down" ]; then
  wineserver -k </dev/null >/dev/null 2>&1
  exit 0
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot -i </dev/null >/dev/null 2>&1
      wineserver -w
    fi
  ) 9>"$WINEPREFIX.lock"
fi
if [ "$1" = "--up" ]; then
  wineserver -p </dev/null >/dev/null 2>&1
  "$wine" wineboot </dev/null >/dev/null 2>&1
  exit 0
fi
exec "$wine" "$@"
