#!/usr/bin/env bash
# Runs a Windows program under Wine, the way the tests need it:
#   wine-run.sh STATE_DIR PROGRAM.exe [ARGS...]
# STATE_DIR keeps one booted template prefix per locale; every run gets a
# fresh copy of it and its own Xvfb display (QUORIN_USE_DISPLAY=1 keeps
# $DISPLAY). The locale is QUORIN_WINE_LOCALE, zh_CN.UTF-8 when unset (the
# ANSI code page is then 936; en_US.UTF-8 gives 1252). The copy is removed
# afterwards. The program's exit code is this script's.
set -euo pipefail

state_dir=$1
shift
mkdir -p "$state_dir"
state_dir=$(cd "$state_dir" && pwd)

export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
locale=${QUORIN_WINE_LOCALE:-zh_CN.UTF-8}
export LANG=$locale LC_ALL=$locale

# Booted in its own locale: the prefix keeps locale settings of its own. Each
# locale's template is booted under a lock of its own, so both boot at once.
template="$state_dir/template.$locale"
(
  flock 9
  if [ ! -f "$template/.booted" ]; then
    rm -rf "$template"
    WINEPREFIX="$template" wine wineboot -i >/dev/null 2>&1 || true
    WINEPREFIX="$template" wineserver -w
    [ -f "$template/system.reg" ] || { echo "wine-run: could not boot a Wine prefix" >&2; exit 1; }
    touch "$template/.booted"
  fi
) 9>"$state_dir/.lock.$locale"

prefix=$(mktemp -d "$state_dir/run.XXXXXX")
xvfb_pid=""
cleanup() {
  WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT
cp -a "$template/." "$prefix/"
export WINEPREFIX="$prefix"

if [ -z "${QUORIN_USE_DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; then
  fifo="$prefix/.display"
  mkfifo "$fifo"
  Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp 7>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 20 display_number <"$fifo" || { echo "wine-run: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$display_number"
fi

set +e
wine "$@" 2> >(grep -v -e 'wine32 is missing' -e 'multiarch needs' -e 'dpkg --add-architecture' -e 'apt-get install wine32' >&2)
rc=$?
set -e
exit $rc
