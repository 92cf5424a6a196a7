#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what lands there:
# the programs, the public library with its soname and nothing but the
# public calls exported, the headers, pkg-config and CMake files that let a
# program build against it, the desktop entry, the file type (also for a
# document without an extension), icons, the thumbnailer and the manual
# pages.
#   install_check.sh BUILD_DIR CONFORMANCE_DIR
# No pipefail: `grep -q` ends its pipe early, which would count as a failure.
set -u
build=$1
conformance=$2
prefix=$(mktemp -d /tmp/orvex-install-XXXXXX)
trap 'rm -rf "$prefix"' EXIT
problems=0
fail() {
  echo "FAIL: $*" >&2
  problems=$((problems + 1))
}

cmake --install "$build" --prefix "$prefix/usr" >"$prefix/install.log" 2>&1 ||
  { cat "$prefix/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }
root=$prefix/usr
libdir=$(cd "$root" && dirname "$(find . -name 'libnefo.so.0' | head -1)")
libdir=${libdir#./}
[ -n "$libdir" ] || fail "no libnefo.so.0"

# What lands, and nothing private: the headers are exactly the public ones.
expected=(
  bin/orvex bin/nefo
  "$libdir/libnefo.so" "$libdir/libnefo.so.0"
  include/nefo/Document.h include/nefo/Encode.h
  "$libdir/pkgconfig/nefo.pc"
  "$libdir/cmake/Nefo/NefoConfig.cmake" "$libdir/cmake/Nefo/NefoConfigVersion.cmake"
  "$libdir/cmake/Nefo/NefoTargets.cmake"
  share/applications/orvex.desktop share/mime/packages/orvex.xml
  share/thumbnailers/orvex.thumbnailer
  share/man/man1/orvex.1 share/man/man1/nefo.1
  share/orvex/HTMLhelp/contents.html
  share/icons/hicolor/scalable/apps/orvex.svg
  share/icons/hicolor/scalable/mimetypes/image-x-nefo.svg
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/orvex.png"
    "share/icons/hicolor/${size}x${size}/mimetypes/image-x-nefo.png")
done
for f in "${expected[@]}"; do [ -e "$root/$f" ] || fail "missing $f"; done
headers=$(cd "$root/include" && find . -type f | sort | tr '\n' ' ')
[ "$headers" = "./nefo/Document.h ./nefo/Encode.h " ] || fail "installed headers: $headers"
for size in 16 48 256; do
  file "$root/share/icons/hicolor/${size}x${size}/apps/orvex.png" |
    grep -q "PNG image data, $size x $size" || fail "icon $size is not a $size x $size PNG"
done

# The library: its soname, and only the public calls exported.
soname=$(objdump -p "$root/$libdir/libnefo.so" | awk '$1 == "SONAME" { print $2 }')
[ "$soname" = libnefo.so.0 ] || fail "soname '$soname'"
private=$(nm -D -C --defined-only "$root/$libdir/libnefo.so" | awk '{ $1 = ""; $2 = ""; print }' |
  sed 's/^ *//' | grep -v '^nefo::' | grep -v '^LIBNEFO\|^$' || true)
[ -z "$private" ] || fail "exported beyond the public calls: $(echo "$private" | head -5)"
for program in orvex nefo; do
  ldd "$root/bin/$program" | grep -q 'not found' && fail "$program misses a library"
done

# A program builds against the installed library through pkg-config and
# through the CMake package, and runs.
example=$build/example/nefo_example.cpp
if [ -f "$example" ]; then
  export PKG_CONFIG_PATH=$root/$libdir/pkgconfig
  # shellcheck disable=SC2046
  c++ -std=c++17 -o "$prefix/example" "$example" $(pkg-config --cflags --libs nefo) ||
    fail "the example does not build with pkg-config"
  LD_LIBRARY_PATH=$root/$libdir "$prefix/example" "$conformance/bg_only.nefo" 1 "$prefix/page.ppm" ||
    fail "the example built with pkg-config does not run"
  LD_LIBRARY_PATH=$root/$libdir ldd "$prefix/example" | grep -q "$root/$libdir/libnefo.so.0" || fail "the example is not linked to libnefo.so.0"
  mkdir -p "$prefix/cmake-use"
  cp "$example" "$prefix/cmake-use/example.cpp"
  cat >"$prefix/cmake-use/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.22)
project(NefoUse CXX)
find_package(Nefo 0.1 REQUIRED)
add_executable(example example.cpp)
target_link_libraries(example PRIVATE Nefo::nefo)
CMAKE
  cmake -S "$prefix/cmake-use" -B "$prefix/cmake-use/build" -DCMAKE_PREFIX_PATH="$root" \
    >"$prefix/cmake.log" 2>&1 && cmake --build "$prefix/cmake-use/build" >>"$prefix/cmake.log" 2>&1 ||
    { cat "$prefix/cmake.log" >&2; fail "the example does not build with find_package(Nefo)"; }
  "$prefix/cmake-use/build/example" "$conformance/bg_only.nefo" 1 "$prefix/page2.ppm" ||
    fail "the example built with CMake does not run"
fi

# The desktop entry and the file type as the desktop reads them.
desktop-file-validate "$root/share/applications/orvex.desktop" || fail "desktop-file-validate"
grep -q '^Exec=orvex %F$' "$root/share/applications/orvex.desktop" || fail "Exec is not 'orvex %F'"
xmllint --noout "$root/share/mime/packages/orvex.xml" || fail "xmllint"
XDG_DATA_DIRS=$root/share update-mime-database "$root/share/mime" >"$prefix/mime.log" 2>&1 || fail "update-mime-database"
[ -s "$prefix/mime.log" ] && fail "update-mime-database: $(cat "$prefix/mime.log")"
for pattern in '\*\.nefo$' '\*\.nef$' '\*\.iw44$' '\*\.iw4$'; do
  grep -q ":image/x-nefo:$pattern" "$root/share/mime/globs2" || fail "no glob $pattern"
done
# Documents renamed without an extension: the magic, or the form type when
# a file has no magic, tells the type.
mkdir -p "$prefix/docs"
cp "$conformance/bilevel.nefo" "$prefix/docs/page"
cp "$conformance/color_5x3.iw44" "$prefix/docs/photo"
[ -f "$conformance/bench/bundle50.nefo" ] && cp "$conformance/bench/bundle50.nefo" "$prefix/docs/bundle"
tail -c +5 "$conformance/bilevel.nefo" >"$prefix/docs/no-magic"
printf 'FORM\0\0\0\4AIFF' >"$prefix/docs/other-form"
for doc in "$prefix"/docs/*; do
  type=$(XDG_DATA_DIRS=$root/share XDG_DATA_HOME=$prefix/none XDG_CURRENT_DESKTOP= DE= \
    xdg-mime query filetype "$doc" 2>&1)
  case ${doc##*/} in
  other-form) [ "$type" != image/x-nefo ] || fail "an IFF file of another form is taken as Nefo" ;;
  *) [ "$type" = image/x-nefo ] || fail "xdg-mime says '$type' for ${doc##*/}" ;;
  esac
done

# The thumbnailer runs the installed program.
exec_line=$(sed -n 's/^Exec=//p' "$root/share/thumbnailers/orvex.thumbnailer")
[ "$exec_line" = "nefo thumbnail %i %o %s" ] || fail "thumbnailer Exec '$exec_line'"
"$root/bin/nefo" thumbnail "$conformance/bilevel.nefo" "$prefix/thumb.png" 64 ||
  fail "the installed thumbnailer failed"
file "$prefix/thumb.png" | grep -q 'PNG image data, 64 x 48' || fail "thumbnail: $(file "$prefix/thumb.png")"

# Manual pages: troff without warnings, every nefo command in its page.
for page in orvex nefo; do
  warnings=$(groff -man -Tutf8 -ww -z "$root/share/man/man1/$page.1" 2>&1)
  [ -z "$warnings" ] || fail "$page.1: $warnings"
done
for command in $("$root/bin/nefo" --help | awk '/^commands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }'); do
  grep -q "^\.SS $command\$" "$root/share/man/man1/nefo.1" || fail "nefo.1 lacks '$command'"
done

[ $problems -eq 0 ] || exit 1
echo "install check: all good"
