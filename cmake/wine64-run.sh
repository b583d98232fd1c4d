#!/bin/sh
# wine-run.sh for the win64 target: the same, with a 64-bit prefix of its own.
exec "$(dirname "$0")/wine-run.sh" --win64 "$@"
