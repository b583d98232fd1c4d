#!/bin/sh
# Installs the build into a fresh folder and packs it, and checks the release a user gets: the tree,
# the version of every binary, the header's ordinals against the binaries, and on Windows the example
# host built from the installed tree alone and run beside the installed libraries.
#   install_tree_test.sh windows BUILD SOURCE WORK VERSION RUN CC WINDRES OBJDUMP
#   install_tree_test.sh native  BUILD SOURCE WORK VERSION
set -eu
kind=$1 build=$2 source=$3 work=$4 version=$5
fail() { echo "FAIL: $*"; exit 1; }

rm -rf "$work" && mkdir -p "$work"
dir=$work/install
cmake --install "$build" --prefix "$dir" >/dev/null

if [ "$kind" = windows ]; then
  binaries="QXKRN80N.DLL ZPEPS80N.DLL ZPTIF80N.DLL epsfilter.exe"
  bin=bin
else
  binaries="QXKRN80N.DLL ZPEPS80N.DLL ZPTIF80N.DLL epsfilter"
  bin=lib/zpeps80n
fi
expected=$(
  for b in $binaries; do echo "$bin/$b"; done
  [ "$kind" = native ] && echo bin/epsfilter
  echo include/zpeps80n/common/call_convention.h
  echo include/zpeps80n/filter/host_records.h
  echo include/zpeps80n/filter/result_codes.h
  echo include/zpeps80n/kernel/kernel_ordinals.h
  echo share/doc/zpeps80n/README.md
  echo share/doc/zpeps80n/examples/host.c)
tree=$(cd "$dir" && find . ! -type d | sed 's|^\./||' | sort)
[ "$tree" = "$(echo "$expected" | sort)" ] || fail "installed tree:
$tree"
echo "installed: $(echo "$tree" | tr '\n' ' ')"

# The zip holds the same tree under one top folder.
(cd "$build" && cpack -G ZIP -B "$work/pack" >/dev/null)
zip=$(ls "$work"/pack/*.zip)
mkdir -p "$work/unzipped" && (cd "$work/unzipped" && cmake -E tar xf "$zip")
top=$(basename "$zip" .zip)
zipped=$(cd "$work/unzipped/$top" && find . ! -type d | sed 's|^\./||' | sort)
[ "$zipped" = "$tree" ] || fail "zip tree differs:
$zipped"
echo "packed: $(basename "$zip")"

sample=$source/samples/gradient.pgm
if [ "$kind" = native ]; then
  [ -L "$dir/bin/epsfilter" ] || fail "bin/epsfilter is not a symbolic link"
  out=$("$dir/bin/epsfilter" --version)
  [ "$out" = "epsfilter $version" ] || fail "version: $out"
  # Through the link the program finds the module beside its real path.
  "$dir/bin/epsfilter" save "$sample" "$work/sample.eps"
  "$dir/bin/epsfilter" load "$work/sample.eps" "$work/back.pgm"
  cmp "$sample" "$work/back.pgm" || fail "round trip through the installed program"
  echo "native install: link, version and round trip"
  exit 0
fi

run=$6 cc=$7 windres=$8 objdump=$9
for b in $binaries; do
  rc=$("$windres" -i "$dir/bin/$b" -O rc) || fail "$b has no resources"
  for field in "FileVersion\", \"$version\"" "ProductVersion\", \"$version\"" "OriginalFilename\", \"$b\"" \
               "FileDescription\", \"[^\"]"; do
    printf '%s\n' "$rc" | grep -q "VALUE \"$field" || fail "$b: no $field in its version resource"
  done
  echo "$b: version $version"
done
out=$("$run" "$dir/bin/epsfilter.exe" --version | tr -d '\r')
[ "$out" = "epsfilter $version" ] || fail "epsfilter.exe --version: $out"

# The ordinals the header gives a host are the ones the binaries export.
ordinals() { sed -n "s/^ *$1[A-Za-z]* = [A-Z_]*([A-Za-z0-9_]*, *[0-9]*, *\([0-9]*\)),*$/\1/p" "$2" | sort -n | tr '\n' ' '; }
exported() {
  "$objdump" -p "$1" | sed -n '/Export Address Table -- Ordinal Base/,/^$/p' |
    sed -n 's/.*+base\[ *\([0-9]*\)\].*/\1/p' | sort -n | tr '\n' ' '
}
module_ordinals=$(ordinals FltOrdinal "$dir/include/zpeps80n/filter/host_records.h")
[ "$module_ordinals" = "$(exported "$dir/bin/ZPEPS80N.DLL")" ] || fail "module ordinals: header $module_ordinals"
kernel_exports=" $(exported "$dir/bin/QXKRN80N.DLL")"
for n in $(ordinals KernelOrdinal "$dir/include/zpeps80n/kernel/kernel_ordinals.h"); do
  case "$kernel_exports" in *" $n "*) ;; *) fail "the kernel does not export ordinal $n" ;; esac
done
echo "ordinals: module $module_ordinals, kernel services all exported"

# The example host, built from the installed tree with nothing else, beside the installed libraries.
(cd "$dir/bin" && "$cc" -std=c99 -Wall -Werror -I "$dir/include" "$dir/share/doc/zpeps80n/examples/host.c" -o host.exe)
crlf() { printf '%s\r\n' "$@"; }
# W H BITS COMPONENTS HEXLINE...: a text EPS with one hexadecimal image, as the module reads them.
eps() {
  w=$1 h=$2 bits=$3 n=$4; shift 4
  call="image"; [ "$n" -gt 1 ] && call="false $n colorimage"
  crlf "%!PS-Adobe-3.0 EPSF-3.0" "%%BoundingBox: 0 0 $w $h" "/picstr $((w * n)) string def" \
       "$w $h $bits [$w 0 0 -$h 0 $h] {currentfile picstr readhexstring pop} $call" "$@" showpage
}
cases=$work/cases && mkdir -p "$cases"
"$run" "$dir/bin/epsfilter.exe" save "$sample" "$cases/grey8.eps" >/dev/null
eps 5 2 1 1 A8 50 > "$cases/grey1.eps"
eps 3 2 4 1 0F70 F080 > "$cases/grey4.eps"
eps 3 2 8 3 FF000000FF000000FF 102030405060708090 > "$cases/rgb24.eps"
eps 2 2 8 4 FF00000000FF0000 0000FF0000000080 > "$cases/cmyk32.eps"
for c in grey8:pgm grey1:pgm grey4:pgm rgb24:ppm cmyk32:ppm; do
  name=${c%:*} kind=${c#*:}
  "$run" "$dir/bin/host.exe" "$cases/$name.eps" "$cases/$name-host.out" || fail "host on $name"
  # The example host calls the first pair (fltInfo, fltLoad), whose answers --letter gives.
  "$run" "$dir/bin/epsfilter.exe" load --letter "$cases/$name.eps" "$cases/$name.$kind"
  cmp "$cases/$name-host.out" "$cases/$name.$kind" || fail "host and epsfilter differ on $name"
done
cmp "$cases/grey8-host.out" "$sample" || fail "the example host does not give back the sample"
status=0
err=$("$run" "$dir/bin/host.exe" "$source/README.md" "$cases/none.pgm" 2>&1) || status=$?
[ "$status" = 1 ] || fail "host on a text file: status $status"
case "$err" in *ResultNotRecognized*) ;; *) fail "host on a text file: $err" ;; esac
[ ! -e "$cases/none.pgm" ] || fail "host left an output for a file it could not read"
left=$(ls "$cases" | grep -v '\.eps$\|\.pgm$\|\.ppm$\|\.out$' || true)
[ -z "$left" ] || fail "stray files: $left"
echo "example host: grey 1, 4, 8 bits as PGM, RGB and CMYK as PPM, the same as epsfilter; ResultNotRecognized"
