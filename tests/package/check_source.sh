#!/usr/bin/env bash
# Checks a built quarnel source package without unpacking it: the .dsc
# names one native tarball, whose every entry lies in the folder
# quarnel-<version>/, as dpkg-source -x unpacks it, so that a rebuild from the
# unpacked source makes the same tarball; and that tarball holds no build
# output or version-control data.
#   check_source.sh PATH-TO-DSC
set -u
dsc=${1:?usage: check_source.sh PATH-TO-DSC}
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

field() { awk -v name="$1:" '$1 == name { print $2; exit }' "$dsc"; }
version=$(dpkg-parsechangelog -l "$(dirname "$0")/../../debian/changelog" -S Version)
[ "$(field Source)" = quarnel ] || fail "Source is \"$(field Source)\""
[ "$(field Version)" = "$version" ] || fail "Version is \"$(field Version)\", the changelog says $version"
[ "$(awk '$1 == "Format:" { $1 = ""; print substr($0, 2) }' "$dsc")" = "3.0 (native)" ] || fail "not a native source package"
files=$(awk '/^Files:/ { on = 1; next } /^[^ ]/ { on = 0 } on { print $3 }' "$dsc")
[ "$files" = "quarnel_$version.tar.xz" ] || fail "the .dsc names $(tr '\n' ' ' <<<"$files"), not quarnel_$version.tar.xz alone"
tarball=$(dirname "$dsc")/quarnel_$version.tar.xz
if ! entries=$(tar -tJf "$tarball"); then
  fail "cannot list $tarball"
else
  folder=quarnel-$version
  outside=$(grep -v "^$folder/" <<<"$entries")
  [ -z "$outside" ] || fail "entries outside $folder/: $(head -n 5 <<<"$outside" | tr '\n' ' ')"
  for file in debian/control debian/copyright LICENSE CMakeLists.txt; do
    grep -qxF "$folder/$file" <<<"$entries" || fail "no $folder/$file in the tarball"
  done
  leftovers=$(grep -E "^$folder/(build[^/]*|obj-[^/]*|\.git)/" <<<"$entries")
  [ -z "$leftovers" ] || fail "build output or git data in the tarball: $(head -n 5 <<<"$leftovers" | tr '\n' ' ')"
fi

if [ "$failures" -ne 0 ]; then
  echo "check_source: $failures failures in $dsc" >&2
  exit 1
fi
echo "check_source: $tarball: $(wc -l <<<"$entries") entries in $folder/"
