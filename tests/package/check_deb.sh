#!/usr/bin/env bash
# Checks a built quarnel .deb without installing it: its file list
# (dpkg-deb -c) and its control fields (dpkg-deb -f).
#   check_deb.sh PATH-TO-DEB
set -u
deb=${1:?usage: check_deb.sh PATH-TO-DEB}
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! contents=$(dpkg-deb -c "$deb"); then
  echo "FAIL: dpkg-deb -c $deb" >&2
  exit 1
fi
# The paths alone, without the leading "." and without directories.
files=$(awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' <<<"$contents" | sort)

expected=(
  /usr/bin/kestro
  /usr/bin/quarnel
  /usr/share/applications/quarnel-divide.desktop
  /usr/share/applications/quarnel-unite.desktop
  /usr/share/applications/quarnel.desktop
  /usr/share/doc/quarnel/changelog.gz
  /usr/share/file-manager/actions/quarnel-divide.desktop
  /usr/share/file-manager/actions/quarnel-unite.desktop
  /usr/share/kio/servicemenus/quarnel.desktop
  /usr/share/nemo/actions/quarnel-divide.nemo_action
  /usr/share/nemo/actions/quarnel-unite.nemo_action
  /usr/share/doc/quarnel/copyright
  /usr/share/lintian/overrides/quarnel
  /usr/share/man/man1/kestro.1.gz
  /usr/share/man/man1/quarnel.1.gz
  /usr/share/metainfo/example.quarnel.Quarnel.metainfo.xml
)
for size in 16 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/quarnel.png")
done
missing=$(comm -13 - <(printf '%s\n' "${expected[@]}" | sort) <<<"$files")
extra=$(comm -23 - <(printf '%s\n' "${expected[@]}" | sort) <<<"$files")
[ -z "$missing" ] || fail "the package lacks: $(tr '\n' ' ' <<<"$missing")"
[ -z "$extra" ] || fail "the package holds files it should not: $(tr '\n' ' ' <<<"$extra")"

# Nothing of the build tree: no folder of the build, of the sources or of
# the machine it was built on.
if grep -E '(obj-|/build|/src/|debian/tmp|/work/|/home/|/root/|/tmp/)' <<<"$files"; then
  fail "paths of the build tree in the package (above)"
fi
# Everything belongs to root, and only the programs are executable.
awk '$2 != "root/root" { print }' <<<"$contents" | grep . && fail "files not owned by root/root (above)"
executables=$(awk '$1 ~ /^-..x/ { sub(/^\./, "", $6); print $6 }' <<<"$contents" | sort)
if [ "$executables" != "$(printf '%s\n' /usr/bin/kestro /usr/bin/quarnel)" ]; then
  fail "executable files are not exactly the two programs: $(tr '\n' ' ' <<<"$executables")"
fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quarnel ] || fail "Package is \"$(field Package)\""
version=$(dpkg-parsechangelog -l "$(dirname "$0")/../../debian/changelog" -S Version)
[ "$(field Version)" = "$version" ] || fail "Version is \"$(field Version)\", the changelog says $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "Architecture is \"$(field Architecture)\", not $(dpkg --print-architecture)"
for name in Maintainer Description Installed-Size Section Priority; do
  [ -n "$(field "$name")" ] || fail "no $name field"
done
depends=$(field Depends)
# ${shlibs:Depends} filled in: the libraries the programs link, each with a
# version; no substitution variable left over.
grep -q '\${' <<<"$depends" && fail "Depends still holds a substitution variable: $depends"
names=$(sed 's/ ([^)]*)//g; s/, */\n/g' <<<"$depends")
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
  grep -qxF "$library" <<<"$names" || fail "Depends lacks $library: $depends"
done
# What the manual pages' examples and the file managers' actions use
# beside the programs: xxh128sum for the check files, and the extension
# without which Caja shows no actions.
relations() { sed 's/ ([^)]*)//g; s/ *| */\n/g; s/, */\n/g' <<<"$(field "$1")"; }
grep -qxF xxhash <<<"$(relations Recommends)" || fail "Recommends lacks xxhash: $(field Recommends)"
grep -qxF caja-actions <<<"$(relations Suggests)" || fail "Suggests lacks caja-actions: $(field Suggests)"

if [ "$failures" -ne 0 ]; then
  echo "check_deb: $failures failures in $deb" >&2
  exit 1
fi
echo "check_deb: $deb: $(wc -l <<<"$files") files, Depends: $depends"
