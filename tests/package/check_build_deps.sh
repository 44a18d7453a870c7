#!/usr/bin/env bash
# Every build dependency of debian/control is a package scripts/install-deps
# installs, so a machine set up by install-deps builds the package:
#   check_build_deps.sh SOURCE_DIR
set -u
source_dir=${1:?usage: check_build_deps.sh SOURCE_DIR}
# The package names of Build-Depends, without versions, profiles or
# architecture qualifiers; debhelper-compat is debhelper's.
wanted=$(awk '/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, ""); print; next }
              on && /^ / { print; next }
              { on = 0 }' "$source_dir/debian/control" |
  tr ',' '\n' | sed 's/[[(<].*//; s/:.*//; s/^ *//; s/ *$//' | grep . |
  sed 's/^debhelper-compat$/debhelper/')
# The packages array of install-deps.
offered=$(sed -n '/^packages=(/,/^)/p' "$source_dir/scripts/install-deps" | sed '1d;$d' | tr ' ' '\n' | grep .)
status=0
for package in $wanted; do
  if ! grep -qxF "$package" <<<"$offered"; then
    echo "FAIL: debian/control builds with $package, which scripts/install-deps does not install" >&2
    status=1
  fi
done
[ -n "$wanted" ] || { echo "FAIL: no Build-Depends read from debian/control" >&2; status=1; }
[ "$status" -eq 0 ] && echo "build dependencies, all in install-deps: $(tr '\n' ' ' <<<"$wanted")"
exit $status
