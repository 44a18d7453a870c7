#!/usr/bin/env bash
# The build dependencies of debian/control and the packages that
# scripts/install-deps installs are the same lists, both ways, so that a
# machine set up by install-deps builds the package, and a clean root with
# only the Build-Depends passes the tests:
#   check_build_deps.sh SOURCE_DIR
# install-deps keeps three lists: build_packages, each in Build-Depends
# without a profile; test_packages, each in Build-Depends with <!nocheck>;
# tool_packages, none in Build-Depends. A new dependency goes into one of
# them and into debian/control alike.
set -u
source_dir=${1:?usage: check_build_deps.sh SOURCE_DIR}
control=$source_dir/debian/control
install_deps=$source_dir/scripts/install-deps
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

# The relations of the Build-Depends fields, one a line, as written.
relations=$(awk '/^Build-Depends(-Arch|-Indep)?:/ { on = 1; sub(/^[^:]*:/, ""); print; next }
                 on && /^[ \t]/ { print; next }
                 { on = 0 }' "$control" | tr ',' '\n' | sed 's/^[ \t]*//; s/[ \t]*$//' | grep .)
# The package name of a relation: the first alternative, without version,
# architecture qualifier or restrictions; debhelper-compat is debhelper's.
name_of() { sed 's/|.*//; s/[[(<].*//; s/:.*//; s/[ \t]*$//; s/^debhelper-compat$/debhelper/'; }
with_nocheck=$(grep -F '<!nocheck>' <<<"$relations" | name_of | sort)
without_profile=$(grep -v '<' <<<"$relations" | name_of | sort)
others=$(grep '<' <<<"$relations" | grep -vF '<!nocheck>')
[ -z "$others" ] || fail "Build-Depends holds restrictions other than <!nocheck>, which install-deps cannot tell: $others"

# One list of install-deps, one name a line; comments left out.
list() {
  sed -n "/^$1=(/,/^)/p" "$install_deps" | sed '1d;$d; s/#.*//' | tr ' \t' '\n\n' | grep . | sort
}
build=$(list build_packages)
tests=$(list test_packages)
tools=$(list tool_packages)
[ -n "$without_profile" ] || fail "no Build-Depends read from $control"
[ -n "$build" ] && [ -n "$tests" ] && [ -n "$tools" ] ||
  fail "$install_deps lacks one of its lists build_packages, test_packages, tool_packages"

# Names in the first list and not in the second.
only_in() { comm -23 <(printf '%s\n' "$1" | grep .) <(printf '%s\n' "$2" | grep .); }
for package in $(only_in "$without_profile" "$build"); do
  fail "debian/control builds with $package, which is not in build_packages of scripts/install-deps"
done
for package in $(only_in "$build" "$without_profile"); do
  fail "scripts/install-deps installs $package for the build, which Build-Depends of debian/control lacks"
done
for package in $(only_in "$with_nocheck" "$tests"); do
  fail "debian/control tests with $package <!nocheck>, which is not in test_packages of scripts/install-deps"
done
for package in $(only_in "$tests" "$with_nocheck"); do
  fail "scripts/install-deps installs $package for the tests, which Build-Depends of debian/control lacks (add it with <!nocheck>)"
done
for package in $(comm -12 <(printf '%s\n' "$tools") <(printf '%s\n%s\n' "$build" "$with_nocheck" | sort)); do
  fail "$package is in tool_packages of scripts/install-deps and in Build-Depends: it belongs to build_packages or test_packages"
done
twice=$(printf '%s\n%s\n%s\n' "$build" "$tests" "$tools" | grep . | sort | uniq -d)
[ -z "$twice" ] || fail "scripts/install-deps lists these in two lists: $(tr '\n' ' ' <<<"$twice")"

[ "$status" -eq 0 ] &&
  echo "build dependencies, the same in install-deps: $(tr '\n' ' ' <<<"$without_profile"); tests: $(tr '\n' ' ' <<<"$with_nocheck")"
exit $status
