#!/bin/sh
# Checks that the module's folders include only downwards:
#   common/ (includes nothing of the module), kernel/, platform/  <  psread/, psfilters/, preview/, epswrite/, psimage/
#   <  filter/
# The only includes allowed to point up are the host records and the codes, which every layer speaks.
# Folders of one layer may include each other one way only.
# No file of the module includes anything of toolkit/.
#   check_layers.sh SOURCE_DIR
set -eu
cd "$1"

layer() {
  case $1 in
    common | kernel | platform) echo 1 ;;
    psread | psfilters | preview | epswrite | psimage) echo 2 ;;
    filter) echo 3 ;;
    *) echo 0 ;;
  esac
}

allowed_upward() {
  case "$1 $2" in
    *" filter/host_records.h" | *" filter/result_codes.h") return 0 ;;
  esac
  return 1
}

found=0
sideways=""
for file in $(find common kernel platform psread psfilters preview epswrite psimage filter -name '*.h' -o -name '*.cpp' | sort); do
  from=${file%%/*}
  for included in $(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file"); do
    to=${included%%/*}
    [ "$to" = "$from" ] && continue
    if [ "$from" = common ] || [ "$to" = toolkit ]; then
      echo "include against the layers: $file -> $included"
      found=1
      continue
    fi
    to_layer=$(layer "$to")
    from_layer=$(layer "$from")
    [ "$to_layer" = 0 ] && continue
    if [ "$to_layer" -gt "$from_layer" ]; then
      allowed_upward "$file" "$included" && continue
      echo "upward include: $file -> $included"
      found=1
    elif [ "$to_layer" = "$from_layer" ]; then
      sideways="$sideways $from>$to"
    fi
  done
done
for pair in $sideways; do
  back="${pair#*>}>${pair%>*}"
  case " $sideways " in *" $back "*) echo "folders of one layer include each other: $pair"; found=1 ;; esac
done
[ "$found" = 0 ] || exit 1
echo "layers: every include points down"
