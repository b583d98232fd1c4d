#!/bin/sh
# Runs a Windows program under wine with a quiet 32-bit prefix of our own, made on first use.
#   wine-run.sh PROGRAM ARGS...   run a program
#   wine-run.sh --up | --down     start a persistent wineserver for a test run, or stop it
: "${WINEPREFIX:=${TMPDIR:-/tmp}/zpeps80n-wine-$(id -u)}"
export WINEPREFIX WINEARCH=win32 WINEDEBUG="${WINEDEBUG:--all}"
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
  wine wineboot </dev/null >/dev/null 2>&1
  exit 0
fi
exec wine "$@"
