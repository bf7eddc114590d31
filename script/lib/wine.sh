# Helpers for running the project's Windows programs under Wine, sourced by the scripts.
# They keep everything inside the project's own Wine prefix under build/, never ~/.wine.

# The checkout's root, for a caller that has not set ROOT (a shell that sourced this by hand).
ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}

# Quiet Wine, no Mono/Gecko install prompts.
wine_env() {
  export WINEPREFIX="${WINEPREFIX:-$ROOT/build/wineprefix}"
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  export WINEARCH=win64
}

# Wine's 64-bit loader. Debian keeps it out of PATH, beside the 32-bit one that `wine` runs.
wine64_loader() {
  local found
  for found in "$(command -v wine64 2>/dev/null)" /usr/lib/wine/wine64 \
    "$(dirname "$(readlink -f "$(command -v wine)" 2>/dev/null)")/wine64"; do
    if [ -n "$found" ] && [ -x "$found" ]; then
      printf '%s\n' "$found"
      return 0
    fi
  done
  return 1
}

# Wine's own fonts (Tahoma, Marlett for the title-bar buttons, ...): the folder they ship in
# beside the wine binary, or the distributions' usual places.
wine_fonts_dir() {
  local bin dir
  bin=$(readlink -f "$(command -v wine)" 2>/dev/null) || bin=""
  for dir in ${bin:+"$(dirname "$bin")/../share/wine/fonts" "$(dirname "$bin")/../../share/wine/fonts"} \
    /usr/share/wine/fonts /usr/local/share/wine/fonts; do
    if [ -f "$dir/marlett.ttf" ]; then
      (cd "$dir" && pwd)
      return 0
    fi
  done
  return 1
}

# wineboot here leaves C:\windows\Fonts empty, and Wine then draws with substitutes: the
# title-bar buttons come out as letters and text is drawn wider than it measures. Copies
# Wine's fonts into the prefix; files already there are kept.
wine_prefix_fonts() {
  local from to="$WINEPREFIX/drive_c/windows/Fonts"
  from=$(wine_fonts_dir) || { echo "Wine's own fonts were not found; boxes will use substitutes" >&2; return 0; }
  mkdir -p "$to"
  cp -n "$from"/* "$to"/ 2>/dev/null || true
  touch "$WINEPREFIX/.rt-fonts"
}

# Makes the prefix once; a prefix left half-made (no ready mark) is made again, and one made
# before its fonts were installed gets them now. DISPLAY must be set before the prefix's first
# Wine process, or its GUI programs fail later.
wine_prefix_ensure() {
  wine_env
  if [ -f "$WINEPREFIX/.rt-ready" ] && [ -f "$WINEPREFIX/.rt-fonts" ]; then
    return 0
  fi
  if [ -z "${DISPLAY:-}" ]; then
    echo "wine_prefix_ensure: DISPLAY must be set before the prefix is made" >&2
    return 1
  fi
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Two scripts making the same prefix at once would spoil it.
  exec {lock_fd}>"$WINEPREFIX.lock"
  flock "$lock_fd"
  if [ -f "$WINEPREFIX/.rt-ready" ] && [ ! -f "$WINEPREFIX/.rt-fonts" ]; then
    wine_prefix_fonts
  fi
  if [ ! -f "$WINEPREFIX/.rt-ready" ]; then
    wineserver -k >/dev/null 2>&1 || true
    # A c:\mydownloads made before the prefix was (by hand, for dirwatch) outlives its making.
    local kept="$WINEPREFIX.mydownloads"
    rm -rf "$kept"
    if [ -d "$WINEPREFIX/drive_c/mydownloads" ]; then
      mv "$WINEPREFIX/drive_c/mydownloads" "$kept"
    fi
    rm -rf "$WINEPREFIX"
    # The registry files appear only when the server has ended.
    wineboot -i >/dev/null 2>&1
    wineserver -w
    if [ -d "$kept" ] && [ -d "$WINEPREFIX/drive_c" ]; then
      mv "$kept" "$WINEPREFIX/drive_c/mydownloads"
    fi
    if [ ! -f "$WINEPREFIX/system.reg" ] || [ ! -d "$WINEPREFIX/drive_c/windows/system32" ]; then
      echo "wineboot failed for $WINEPREFIX" >&2
      exec {lock_fd}>&-
      return 1
    fi
    # Unmanaged windows close at once under a bare X server (managed ones stall 2 s);
    # a crashing program exits with a backtrace instead of waiting in a dialog.
    if ! "$ROOT/script/lib/wine-run" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
      >/dev/null 2>&1 ||
      ! "$ROOT/script/lib/wine-run" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1; then
      echo "could not set up the registry of $WINEPREFIX" >&2
      exec {lock_fd}>&-
      return 1
    fi
    wineserver -w
    wine_prefix_fonts
    touch "$WINEPREFIX/.rt-ready"
  fi
  exec {lock_fd}>&-
}

# Makes $WINEPREFIX a copy of the ready prefix $1, made by wine_prefix_ensure: a copy takes about
# a second where a new prefix takes twenty, and test runs side by side each get their own
# wineserver and c:\mydownloads. A copy of the same making of $1 is kept as it is.
wine_prefix_copy() {
  local from=$1 made
  wine_env
  [ "$(realpath -m "$from")" != "$(realpath -m "$WINEPREFIX")" ] ||
    { echo "wine_prefix_copy: $from is WINEPREFIX itself" >&2; return 1; }
  made=$(stat -c '%Y.%i' "$from/.rt-ready" 2>/dev/null) ||
    { echo "wine_prefix_copy: $from is not a ready prefix" >&2; return 1; }
  if [ -f "$WINEPREFIX/.rt-ready" ] && [ "$(cat "$WINEPREFIX/.rt-copy-of" 2>/dev/null)" = "$made" ]; then
    return 0
  fi
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"
  cp -a "$from" "$WINEPREFIX" || { echo "could not copy $from to $WINEPREFIX" >&2; return 1; }
  printf '%s\n' "$made" >"$WINEPREFIX/.rt-copy-of"
}

# Makes $WINEPREFIX anew, as Windows of architecture win64 or win32 leaves its first boot, with
# the settings of the project's prefix (unmanaged windows, no crash dialog) and Wine's fonts.
# For tests that need a Windows nothing has touched, such as an installer's.
wine_prefix_fresh() {
  wine_env
  export WINEARCH=$1
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  "$ROOT/script/lib/wine-run" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ \
    /d N /f >/dev/null 2>&1
  "$ROOT/script/lib/wine-run" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog \
    /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wineserver -w
  wine_prefix_fonts
}

# Whether a wineserver is serving the prefix now: its socket accepts a connection. The server's
# folder is /tmp/<name kept in the prefix's "wineserver" file> (older Wine: /tmp/.wine-<uid>).
wine_server_running() {
  wine_env
  local base=".wine-$(id -u)" dir
  if [ -r "$WINEPREFIX/wineserver" ]; then
    base=$(cat "$WINEPREFIX/wineserver")
  fi
  dir="/tmp/$base/server-$(stat -c '%D' "$WINEPREFIX" 2>/dev/null)-$(printf '%x' "$(stat -c '%i' "$WINEPREFIX" 2>/dev/null || echo 0)")"
  [ -S "$dir/socket" ] || return 1
  python3 -c 'import socket, sys
s = socket.socket(socket.AF_UNIX)
try:
    s.connect(sys.argv[1])
except OSError:
    sys.exit(1)' "$dir/socket"
}

# Starts a persistent wineserver for the prefix unless one runs already, and warms it so the
# first test does not pay for the start: both halves of the prefix, a 32-bit program and a
# 64-bit one, so that neither is first used by many test processes at once. Output goes nowhere: a server or a service inheriting a pipe keeps
# whoever reads that pipe waiting. wine_server_stop ends only a server started here.
WINE_SERVER_STARTED=""
wine_server_start() {
  wine_env
  if wine_server_running; then
    return 0
  fi
  wineserver -p >/dev/null 2>&1 </dev/null || { echo "wineserver -p failed for $WINEPREFIX" >&2; return 1; }
  WINE_SERVER_STARTED=1
  local run="$ROOT/script/lib/wine-run"
  "$run" 'C:\windows\syswow64\cmd.exe' /c exit >/dev/null 2>&1 </dev/null ||
    { echo "32-bit programs do not start in $WINEPREFIX" >&2; return 1; }
  # A 64-bit program goes through the 32-bit loader and start.exe, as the 64-bit tests do.
  "$run" 'C:\windows\system32\cmd.exe' /c exit >/dev/null 2>&1 </dev/null ||
    { echo "64-bit programs do not start in $WINEPREFIX" >&2; return 1; }
  # The desktop process is otherwise started by the first program that opens a window, and
  # holds that program's stdout and stderr until the server ends: the test that happened to be
  # first then lasted as long as the whole run. Started here, it holds nothing.
  local wine64
  if wine64=$(wine64_loader); then
    "$wine64" explorer.exe /desktop </dev/null >/dev/null 2>&1 &
  fi
}

wine_server_stop() {
  if [ -n "$WINE_SERVER_STARTED" ]; then
    wine_env
    wineserver -k >/dev/null 2>&1 || true
    WINE_SERVER_STARTED=""
  fi
}

# The Linux folder behind C:\ of the prefix.
wine_c_drive() {
  wine_env
  printf '%s\n' "$WINEPREFIX/drive_c"
}

# The Windows path of a Linux path, as programs in the prefix see it.
wine_path() {
  wine_env
  winepath -w "$1" 2>/dev/null
}
