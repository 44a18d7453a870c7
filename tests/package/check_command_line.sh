#!/usr/bin/env bash
# What both programs answer on a machine without a display, one case a
# line: --help and --version on standard output with status 0, kestro's
# usage text for a wrong number of words, and quarnel's one line on standard
# error when it has no display to show its windows on.
#   check_command_line.sh BIN_DIR SOURCE_DIR
set -u
bin=${1:?usage: check_command_line.sh BIN_DIR SOURCE_DIR}
source_dir=${2:?usage: check_command_line.sh BIN_DIR SOURCE_DIR}
bin=$(cd "$bin" && pwd) || exit 1
version=$(sed -n '1s/^quarnel (\([^)]*\)).*/\1/p' "$source_dir/debian/changelog")
work=$(mktemp -d "${TMPDIR:-/tmp}/quarnel-command-line.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

usage='\nUsage : KESTRO source_file_name dest_file_name [size]'
# program | words | status | standard output: "=TEXT" the whole of it, "^TEXT"
# its first line, "~TEXT" a line of it, "" nothing, TEXT with printf's
# backslash escapes | standard error: "" nothing, "one" one line that begins
# with the program's name and a colon.
cases=(
  "quarnel|--help|0|^Usage: quarnel [file]|"
  "quarnel|--version|0|^quarnel $version|"
  "quarnel|--version|0|~License GPL-3.0-or-later: GNU GPL version 3 or later.|"
  "quarnel|-divide x --help|0|^Usage: quarnel [file]|"
  "quarnel|--help --version|0|^Usage: quarnel [file]|"
  "quarnel||1||one"
  "quarnel|-divide $work/none|1||one"
  "quarnel|-- --help|1||one"
  "kestro|--help|0|^Usage: kestro source_file_name dest_file_name [size]|"
  "kestro|--help|0|~       kestro -r K source_file_name dest_file_name [size]|"
  "kestro|--version|0|^kestro $version|"
  "kestro|--version|0|~License GPL-3.0-or-later: GNU GPL version 3 or later.|"
  "kestro||1|=$usage|"
  "kestro|--help-me|1|=$usage|"
  "kestro|source|1|=$usage|"
  "kestro|-r 2 source|1|=$usage|"
)
for row in "${cases[@]}"; do
  IFS='|' read -r program words status want_out want_err <<<"$row"

  want_out=$(printf '%b' "$want_out")
  # No display, no desktop: only what a build daemon's shell has.
  read -ra argv <<<"$words"
  (cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work" XDG_RUNTIME_DIR="$work/runtime" LC_ALL=C.UTF-8 \
    "$bin/$program" "${argv[@]}" </dev/null >"$work/out" 2>"$work/err")
  got=$?
  what="$program $words"
  out=$(cat "$work/out")
  [ "$got" -eq "$status" ] || fail "$what: status $got, not $status; stderr: $(head -c 300 "$work/err")"
  case $want_out in
    =*) [ "$out" = "${want_out#=}" ] || fail "$what: printed $(printf %q "$out")" ;;
    ^*) [ "$(head -n 1 <<<"$out")" = "${want_out#^}" ] || fail "$what: first line $(head -n 1 <<<"$out")" ;;
    ~*) grep -qxF -- "${want_out#\~}" <<<"$out" || fail "$what: no line \"${want_out#\~}\" in: $out" ;;
    "") [ -z "$out" ] || fail "$what: printed on standard output: $out" ;;
  esac
  case $want_err in
    "") [ ! -s "$work/err" ] || fail "$what: printed on standard error: $(head -c 300 "$work/err")" ;;
    one) { [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "^$program: " "$work/err"; } ||
      fail "$what: standard error is not one line \"$program: ...\": $(head -c 600 "$work/err")" ;;
  esac
done
# A display that cannot be opened is told in one line too; help that cannot
# be written is a failure, told on standard error.
for run in "DISPLAY=:65000 quarnel" "WAYLAND_DISPLAY=no-such-wayland quarnel" "full quarnel --help" \
  "full kestro --help" "full kestro --version"; do
  read -ra words <<<"$run"
  output=$work/out
  environment=(PATH=/usr/bin:/bin HOME="$work" XDG_RUNTIME_DIR="$work/runtime")
  if [ "${words[0]}" = full ]; then
    output=/dev/full
  else
    environment+=("${words[0]}")
  fi
  program=${words[1]}
  (cd "$work" && env -i "${environment[@]}" "$bin/$program" "${words[@]:2}" </dev/null >"$output" 2>"$work/err")
  got=$?
  [ "$got" -eq 1 ] || fail "$run: status $got, not 1"
  { [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "^$program: " "$work/err"; } ||
    fail "$run: standard error is not one line \"$program: ...\": $(head -c 600 "$work/err")"
done

# Nothing of a run without a display lands in its home.
left=$(cd "$work" && find . -mindepth 1 ! -name out ! -name err ! -name runtime)
[ -z "$left" ] || fail "the runs left in their home: $left"

if [ "$failures" -ne 0 ]; then
  echo "check_command_line: $failures failures" >&2
  exit 1
fi
echo "check_command_line: $((${#cases[@]} + 5)) cases of $bin/quarnel and $bin/kestro"
