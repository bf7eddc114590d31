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

# Wine's shared data folder (its fonts, wine.inf): beside the wine binary, or the
# distributions' usual places.
wine_share_dir() {
  local bin dir
  bin=$(readlink -f "$(command -v wine)" 2>/dev/null) || bin=""
  for dir in ${bin:+"$(dirname "$bin")/../share/wine" "$(dirname "$bin")/../../share/wine"} \
    /usr/share/wine /usr/local/share/wine; do
    if [ -f "$dir/wine.inf" ] || [ -f "$dir/fonts/marlett.ttf" ]; then
      (cd "$dir" && pwd)
      return 0
    fi
  done
  return 1
}

# Wine's own fonts (Tahoma, Marlett for the title-bar buttons, ...).
wine_fonts_dir() {
  local dir
  dir=$(wine_share_dir) && [ -f "$dir/fonts/marlett.ttf" ] && printf '%s\n' "$dir/fonts"
}

# Which Wine made a prefix: its version, and the time of the wine.inf it set the prefix up from
# (Wine updates a prefix when that changes).
wine_build_id() {
  local inf
  inf="$(wine_share_dir 2>/dev/null)/wine.inf"
  printf '%s %s\n' "$(wine --version 2>/dev/null)" "$(stat -c %Y "$inf" 2>/dev/null || echo -)"
}

# wineboot here leaves C:\windows\Fonts empty, and Wine then draws with substitutes: the
# title-bar buttons come out as letters and text is drawn wider than it measures. Copies
# Wine's fonts into the prefix; files already there are kept.
wine_prefix_fonts() {
  local from to="$WINEPREFIX/drive_c/windows/Fonts"
  from=$(wine_fonts_dir) || { echo "Wine's own fonts were not found; boxes will use substitutes" >&2; return 0; }
  mkdir -p "$to"
  cp -n "$from"/* "$to"/ 2>/dev/null || true
}

# Boots $WINEPREFIX anew as Windows of architecture $1 (win64 or win32) leaves its first boot,
# with the project's settings (unmanaged windows, no crash dialog) and Wine's fonts. DISPLAY
# must be set before a prefix's first Wine process, or its GUI programs fail later.
wine_prefix_boot() {
  wine_env
  export WINEARCH=$1
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  # The registry files appear only when the server has ended.
  wineboot -i >/dev/null 2>&1
  wineserver -w
  if [ ! -f "$WINEPREFIX/system.reg" ] || [ ! -d "$WINEPREFIX/drive_c/windows/system32" ]; then
    echo "wineboot failed for $WINEPREFIX" >&2
    return 1
  fi
  # Unmanaged windows close at once under a bare X server (managed ones stall 2 s);
  # a crashing program exits with a backtrace instead of waiting in a dialog.
  if ! "$ROOT/script/lib/wine-run" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
    >/dev/null 2>&1 ||
    ! "$ROOT/script/lib/wine-run" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
      >/dev/null 2>&1; then
    echo "could not set up the registry of $WINEPREFIX" >&2
    return 1
  fi
  wineserver -w
  wine_prefix_fonts
}

# The prefix every other prefix of the project's (win64) is a copy of: booted once for the Wine
# installed now, and never run in afterwards. Made again when another Wine is installed, or when
# it was left half-made (no ready mark); one script makes it at a time.
#
# Wine never updates it, nor a copy, in place (their .update-timestamp says "disable"): the
# copies share its Windows files (wine_prefix_copy), which an update would rewrite under all of
# them at once. The shared files' checksums, taken as it is made, are in .rt-shared.sums
# (wine_prefix_shared_check).
WINE_BASE="$ROOT/build/wine-base"
wine_prefix_base() {
  (
    export WINEPREFIX=$WINE_BASE
    wine_env
    build=$(wine_build_id)
    [ "$(cat "$WINEPREFIX/.rt-ready" 2>/dev/null)" != "$build" ] || exit 0
    if [ -z "${DISPLAY:-}" ]; then
      echo "wine_prefix_base: DISPLAY must be set before the prefix is made" >&2
      exit 1
    fi
    mkdir -p "$(dirname "$WINEPREFIX")"
    # Two scripts making it at once would spoil it.
    exec {lock_fd}>"$WINEPREFIX.lock"
    flock "$lock_fd"
    [ "$(cat "$WINEPREFIX/.rt-ready" 2>/dev/null)" != "$build" ] || exit 0
    wine_prefix_boot win64 || exit 1
    echo disable >"$WINEPREFIX/.update-timestamp"
    wine_prefix_shared_sums >"$WINEPREFIX/.rt-shared.sums"
    printf '%s\n' "$build" >"$WINEPREFIX/.rt-ready"
  )
}

# Makes $WINEPREFIX (build/wineprefix by default, the one script/run uses) once: a copy of the
# base prefix, made again when the base is. A c:\mydownloads made before (by hand, for dirwatch:
# a folder, or a file where the folder should be) outlives its making.
wine_prefix_ensure() {
  wine_env
  local made kept="$WINEPREFIX.mydownloads" rc=0
  wine_prefix_base || return 1
  made=$(stat -c '%Y.%i' "$WINE_BASE/.rt-ready")
  if [ -f "$WINEPREFIX/.rt-ready" ] && [ "$(cat "$WINEPREFIX/.rt-copy-of" 2>/dev/null)" = "$made" ]; then
    return 0
  fi
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec {lock_fd}>"$WINEPREFIX.lock"
  flock "$lock_fd"
  if [ ! -f "$WINEPREFIX/.rt-ready" ] || [ "$(cat "$WINEPREFIX/.rt-copy-of" 2>/dev/null)" != "$made" ]; then
    rm -rf "$kept"
    if [ -e "$WINEPREFIX/drive_c/mydownloads" ] || [ -L "$WINEPREFIX/drive_c/mydownloads" ]; then
      mv "$WINEPREFIX/drive_c/mydownloads" "$kept"
    fi
    wine_prefix_copy "$WINE_BASE" || rc=1
    if { [ -e "$kept" ] || [ -L "$kept" ]; } && [ -d "$WINEPREFIX/drive_c" ]; then
      mv "$kept" "$WINEPREFIX/drive_c/mydownloads"
    fi
  fi
  exec {lock_fd}>&-
  return "$rc"
}

# Windows' own files in the prefix, which its copies share: the programs, libraries, drivers,
# fonts and code pages (what Wine installs and never writes), not the text files that Windows
# keeps settings in (win.ini, hosts, ...) nor the registry. Paths from the prefix's folder.
WINE_SHARED_FILES='.*\.\(dll\|exe\|drv\|sys\|nls\|fon\|ttf\|ttc\|ocx\|cpl\|acm\|ax\|tlb\|vxd\|ds\|com\|mod\|msstyles\|icm\)'
wine_prefix_shared_list() {
  (cd "$1" && find ./drive_c -type f -iregex "$WINE_SHARED_FILES" -print0)
}

# The checksums of $WINEPREFIX's shared files, in sha1sum's form, several files at a time.
wine_prefix_shared_sums() {
  wine_prefix_shared_list "$WINEPREFIX" |
    (cd "$WINEPREFIX" && xargs -0 -r -n 64 -P "$(nproc)" sha1sum) | sort -k2
}

# Whether the shared files of ready prefix $1 are still as its making left them. When one is
# not, it names them and takes the prefix's ready mark away, so that the next run makes the
# prefix and its copies anew.
wine_prefix_shared_check() {
  local prefix=$1 changed parts
  [ -f "$prefix/.rt-shared.sums" ] || { echo "$prefix has no checksums of its shared files" >&2; return 1; }
  parts=$(mktemp -d)
  split -n l/"$(nproc)" "$prefix/.rt-shared.sums" "$parts/part."
  changed=$(cd "$prefix" && find "$parts" -name 'part.*' -size +0 -print0 |
    xargs -0 -r -n 1 -P "$(nproc)" sh -c 'sha1sum -c --quiet "$0" 2>&1 || true')
  rm -rf "$parts"
  if [ -n "$changed" ]; then
    echo "shared files of $prefix have changed since it was made (it will be made again):" >&2
    printf '%s\n' "$changed" | sed 's/^/  /' >&2
    rm -f "$prefix/.rt-ready"
    return 1
  fi
  echo "$(wc -l <"$prefix/.rt-shared.sums") shared files of $prefix as made"
}

# Makes $WINEPREFIX a copy of the ready prefix $1, made by wine_prefix_base: a copy takes about
# a second where a new prefix takes twenty, and test runs side by side each get their own
# wineserver and c:\mydownloads. A copy of the same making of $1 is kept as it is.
# The copy's folders, registry and settings files are its own; Windows' own files (1.2 GB, the
# files .rt-shared.sums lists) are hard links to $1's. A prefix that deletes, replaces or adds
# one changes only its own folder, and wine_prefix_shared_check finds one written in place.
# Where hard links cannot be made, everything is copied.
wine_prefix_copy() {
  local from=$1 made part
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
  part="$WINEPREFIX.part"
  rm -rf "$part"
  mkdir -p "$(dirname "$WINEPREFIX")"
  if cp -al "$from" "$part" 2>/dev/null; then
    # Every file but the shared ones becomes a file of the copy's own.
    (cd "$part" && find . -type f -print0) | sort -z >"$part.all"
    sed 's/^[0-9a-f]*  //' "$from/.rt-shared.sums" | tr '\n' '\0' | sort -z >"$part.shared"
    comm -z -23 "$part.all" "$part.shared" | (cd "$from" && xargs -0 -r cp -a --remove-destination \
      --parents -t "$part") || { echo "could not copy $from to $WINEPREFIX" >&2; rm -rf "$part" "$part".*; return 1; }
    rm -f "$part.all" "$part.shared"
  else
    rm -rf "$part"
    cp -a "$from" "$part" || { echo "could not copy $from to $WINEPREFIX" >&2; rm -rf "$part"; return 1; }
  fi
  mv "$part" "$WINEPREFIX"
  printf '%s\n' "$made" >"$WINEPREFIX/.rt-copy-of"
}

# Makes $WINEPREFIX anew, as Windows of architecture win64 or win32 leaves its first boot, with
# the settings of the project's prefix (unmanaged windows, no crash dialog) and Wine's fonts.
# For tests that need a Windows nothing has touched, such as an installer's. A win64 one is a
# copy of the base prefix, which nothing runs in.
wine_prefix_fresh() {
  wine_env
  export WINEARCH=$1
  if [ "$1" != win64 ]; then
    wine_prefix_boot "$1"
    return
  fi
  wine_prefix_base || return 1
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
  wine_prefix_copy "$WINE_BASE"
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
