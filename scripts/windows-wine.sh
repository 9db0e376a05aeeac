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
  # Standard streams detached: a server holding the caller's pipes would make
  # every later wine call wait for it. (It fails harmlessly when one runs already.)
  wineserver -p </dev/null >/dev/null 2>&1 || true
  if [[ ! -f $WINEPREFIX/.tarvo-booted ]]; then
    timeout --kill-after=10 300 wineboot -i </dev/null >/dev/null 2>&1 || {
      echo "windows-wine: wineboot failed" >&2
      return 1
    }
    touch "$WINEPREFIX/.tarvo-booted"
  fi
  wineserver -p </dev/null >/dev/null 2>&1 || true
}

windows_wine_stop() {
  [[ -n ${WINEPREFIX:-} ]] && wineserver -k </dev/null >/dev/null 2>&1 || true
}
