# Sourced by the Windows scripts: a private Wine prefix and one persistent
# wineserver for it, so no test pays Wine's start-up or hangs on inherited pipes.
#   windows_wine_start   sets WINEPREFIX/WINEDEBUG, boots the prefix once, starts the server
#   windows_wine_stop    ends that server (only the one of this prefix)
windows_wine_start() {
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  export WINEPREFIX=${TARVO_WINEPREFIX:-$root/build-win/wineprefix}
  export WINEDEBUG=-all
  # No Mono or Gecko installer dialogs: the program needs neither.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEARCH=win64
  unset DISPLAY
  mkdir -p "$WINEPREFIX"
  # A server still running (or still shutting down) for this prefix may hold
  # some caller's pipes open: end it and wait, then start one with its standard
  # streams detached. Otherwise every wine call whose output is read through a
  # pipe waits for the server to go away.
  windows_wine_stop
  wineserver -p </dev/null >/dev/null 2>&1 || true
  # The first boot makes the prefix; later ones start its background services
  # here, detached, rather than inside the first test with that test's pipes.
  local boot=()
  [[ -f $WINEPREFIX/.tarvo-booted ]] || boot=(-i)
  timeout --kill-after=10 300 wineboot "${boot[@]}" </dev/null >/dev/null 2>&1 || {
    echo "windows-wine: wineboot failed" >&2
    return 1
  }
  touch "$WINEPREFIX/.tarvo-booted"
}

windows_wine_stop() {
  [[ -n ${WINEPREFIX:-} ]] || return 0
  wineserver -k </dev/null >/dev/null 2>&1 || true
  timeout 30 wineserver -w </dev/null >/dev/null 2>&1 || true
}
