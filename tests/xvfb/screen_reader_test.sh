#!/usr/bin/env bash
# The "Divide file" dialog as a screen reader reads it: quarnel on its own
# Xvfb, on a private session bus with the accessibility bus of at-spi2-core,
# read through pyatspi by read_dialog.py:
#   screen_reader_test.sh PATH-TO-QUARNEL
# Every wait has a timeout, so a hang fails instead of blocking.
set -u

quarnel=${1:?usage: screen_reader_test.sh PATH-TO-QUARNEL}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/quarnel-atspi.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

mkdir -m 700 "$work/runtime"
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/runtime
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset SESSION_MANAGER XDG_CURRENT_DESKTOP DESKTOP_SESSION QT_QPA_PLATFORMTHEME DBUS_SESSION_BUS_ADDRESS
printf 'some bytes' >"$work/a.bin"

# Inside a private session bus: Xvfb, quarnel -divide, then the reader.
# The bus activates the accessibility bus (at-spi-bus-launcher) and its
# registry when the first program asks for them; the bus and all that it
# started end with dbus-run-session.
timeout 120 dbus-run-session -- bash -c '
  set -u
  work=$1 quarnel=$2 reader=$3
  setpriv --pdeathsig TERM Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 \
    3>"$work/display" </dev/null >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  if ! timeout 30 bash -c "until grep -q \"^[0-9][0-9]*\$\" \"\$1\"; do sleep 0.1; done" _ "$work/display"; then
    echo "FAIL: Xvfb did not start" >&2
    exit 1
  fi
  export DISPLAY=:$(head -n 1 "$work/display")
  setpriv --pdeathsig TERM "$quarnel" -divide "$work/a.bin" </dev/null >"$work/quarnel.log" 2>&1 &
  app=$!
  # Debian'"'"'s own Python, which pyatspi (python3-pyatspi) is installed for.
  python=/usr/bin/python3
  [ -x "$python" ] || python=python3
  "$python" "$reader" "Divide file"
  status=$?
  kill "$app" "$xvfb" 2>/dev/null
  wait "$app" "$xvfb" 2>/dev/null
  if [ "$status" -ne 0 ]; then
    echo "--- quarnel.log" >&2
    cat "$work/quarnel.log" >&2
  fi
  exit "$status"
' _ "$work" "$quarnel" "$here/read_dialog.py" 2>"$work/bus.log"
status=$?
if [ "$status" -ne 0 ]; then
  echo "--- the buses' log" >&2
  cat "$work/bus.log" >&2
else
  echo "the Divide file dialog as a screen reader reads it: every field named"
fi
exit "$status"
