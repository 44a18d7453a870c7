#!/usr/bin/env bash
# The quarnel program on its own Xvfb, driven with real keys through xdotool:
#   quarnel_binary_test.sh PATH-TO-QUARNEL
# Every wait has a timeout, so a hang fails instead of blocking.
set -u

quarnel=${1:?usage: quarnel_binary_test.sh PATH-TO-QUARNEL}
wait_s=30   # generous: the machine may be busy with other tests

work=$(mktemp -d "${TMPDIR:-/tmp}/quarnel-xvfb.XXXXXX") || exit 1
xvfb_pid=
app_pid=
failures=0

cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Nothing of the user's: settings, runtime files, session bus.
mkdir -m 700 "$work/runtime"
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/runtime
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus QT_QPA_PLATFORM=xcb
unset SESSION_MANAGER XDG_CURRENT_DESKTOP DESKTOP_SESSION QT_QPA_PLATFORMTHEME

# Xvfb and quarnel run under setpriv --pdeathsig: they end with this script
# even when it is killed outright (a test timeout), with no trap run.
# Xvfb picks a free display and writes its number to fd 3 once it listens.
setpriv --pdeathsig TERM Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 \
  3>"$work/display" </dev/null >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
if ! timeout "$wait_s" bash -c 'until grep -q "^[0-9][0-9]*$" "$1"; do sleep 0.1; done' _ "$work/display"; then
  echo "FAIL: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=:$(head -n 1 "$work/display")

# Prints the id of the visible window titled exactly $1, waiting for it.
find_window() {
  timeout "$wait_s" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}
# Waits until no visible window is titled exactly $1.
window_gone() {
  timeout "$wait_s" bash -c 'while xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; do sleep 0.1; done' _ "$1"
}
# Gives window $1 the keyboard (there is no window manager to do it).
focus() {
  timeout "$wait_s" xdotool windowfocus --sync "$1"
}
keys() {
  timeout "$wait_s" xdotool key --clearmodifiers "$@"
}
# Waits for quarnel to end; sets status to its exit status (124 if it did not).
wait_app() {
  status=124
  if timeout "$wait_s" bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 0.1; done' _ "$app_pid"; then
    wait "$app_pid"
    status=$?
    app_pid=
  fi
}

# --- Start, Divide with Ctrl+D, Escape, Alt+X ---------------------------------
setpriv --pdeathsig TERM "$quarnel" </dev/null >"$work/quarnel.log" 2>&1 &
app_pid=$!
main=$(find_window "Untitled - Quarnel")
if [ -z "$main" ]; then
  fail "no window \"Untitled - Quarnel\" appeared"
else
  # A file-size limit (ulimit -f) makes a write fail, and the failure is
  # shown; SIGXFSZ, which would close the window without a word, is ignored.
  ignored=$(awk '/^SigIgn:/ { print $2 }' "/proc/$app_pid/status")
  if ! (( (16#${ignored:-0} >> 24) & 1 )); then
    fail "quarnel does not ignore SIGXFSZ (SigIgn ${ignored:-unknown})"
  fi
  focus "$main" || fail "cannot focus the main window"
  keys ctrl+d || fail "xdotool key ctrl+d"
  divide=$(find_window "Divide file")
  if [ -z "$divide" ]; then
    fail "Ctrl+D opened no window \"Divide file\""
  else
    focus "$divide" || fail "cannot focus the Divide file dialog"
    keys Escape || fail "xdotool key Escape"
    window_gone "Divide file" || fail "Escape left \"Divide file\" open"
  fi
  focus "$main" || fail "cannot focus the main window again"
  keys alt+x || fail "xdotool key alt+x"
  wait_app
  if [ "$status" -eq 124 ]; then
    fail "Alt+X did not end quarnel"
  elif [ "$status" -ne 0 ]; then
    fail "quarnel ended with status $status after Alt+X, not 0"
  fi
fi
if [ -n "$app_pid" ]; then
  kill "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  app_pid=
fi

# --- A document that cannot be opened: a failure box, then a failed start ----
window_gone "Untitled - Quarnel" || fail "the first quarnel's window is still there"
setpriv --pdeathsig TERM "$quarnel" /no/such/file </dev/null >"$work/quarnel-missing.log" 2>&1 &
app_pid=$!
box=$(find_window "Quarnel")
if [ -z "$box" ]; then
  fail "quarnel /no/such/file showed no box titled \"Quarnel\""
else
  if xdotool search --onlyvisible --name '^Untitled - Quarnel$' >/dev/null 2>&1; then
    fail "a main window is up behind the failure box"
  fi
  focus "$box" || fail "cannot focus the failure box"
  keys Return || fail "xdotool key Return"
  wait_app
  if [ "$status" -eq 124 ]; then
    fail "quarnel /no/such/file did not end after its box was answered"
  elif [ "$status" -eq 0 ]; then
    fail "quarnel /no/such/file ended with status 0"
  fi
fi

# --- -divide FILE and -unite PIECE: the dialog opens with the file chosen ---
# OK straight away works only when both fields were filled in: the pieces
# land beside the file as result_1, result_2, ..., and uniting them from
# result_1 gives the file back as result.
# Runs quarnel with "$@", expects the main window and the dialog titled $1,
# presses OK there, expects the box "Information", then closes everything.
run_switch() {
  local dialog_title=$1
  shift
  setpriv --pdeathsig TERM "$quarnel" "$@" </dev/null >"$work/quarnel-switch.log" 2>&1 &
  app_pid=$!
  local main dialog box
  main=$(find_window "Untitled - Quarnel")
  [ -n "$main" ] || fail "quarnel $*: no main window"
  dialog=$(find_window "$dialog_title")
  if [ -z "$dialog" ]; then
    fail "quarnel $*: no window \"$dialog_title\""
  else
    focus "$dialog" || fail "cannot focus $dialog_title"
    keys Return || fail "xdotool key Return"
    box=$(find_window "Information")
    if [ -z "$box" ]; then
      fail "quarnel $*: OK showed no box \"Information\""
    else
      focus "$box" || fail "cannot focus the box"
      keys Return || fail "xdotool key Return"
      window_gone "Information" || fail "the box stayed"
    fi
    focus "$dialog" || fail "cannot focus $dialog_title again"
    keys Escape || fail "xdotool key Escape"
    window_gone "$dialog_title" || fail "Escape left \"$dialog_title\" open"
  fi
  if [ -n "$main" ]; then
    focus "$main" || fail "cannot focus the main window"
    keys alt+x || fail "xdotool key alt+x"
  fi
  wait_app
  [ "$status" -eq 0 ] || fail "quarnel $* ended with status $status"
  if [ -n "$app_pid" ]; then
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    app_pid=
  fi
}
mkdir "$work/files"
head -c 2500000 /dev/urandom >"$work/files/big.bin"
cd "$work/files" || exit 1
run_switch "Divide file" -divide big.bin  # a name relative to the current folder
cd / || exit 1
for n in 1 2 3; do
  [ -f "$work/files/result_$n" ] || fail "-divide big.bin made no piece result_$n"
done
[ ! -e "$work/files/result_4" ] || fail "-divide big.bin made a fourth piece"
run_switch "Unite File" -unite "$work/files/result_2"
cmp -s "$work/files/big.bin" "$work/files/result" || fail "-unite result_2 did not give big.bin back as result"
# A name that is not UTF-8 (Latin-1 "café.bin", as an older system wrote it)
# reaches the dialog byte for byte.
mkdir "$work/latin1"
legacy=$work/latin1/$(printf 'caf\351.bin')
printf 'not UTF-8' >"$legacy"
run_switch "Divide file" -divide "$legacy"
cmp -s "$legacy" "$work/latin1/result_1" || fail "-divide of a Latin-1 name did not divide that file"

if [ "$failures" -ne 0 ]; then
  for log in "$work"/quarnel*.log; do
    echo "--- $(basename "$log")" >&2
    cat "$log" >&2
  done
  exit 1
fi
echo "quarnel under Xvfb: all checks passed"
