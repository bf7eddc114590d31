# Helpers for running the project's Windows programs under Wine, sourced by the scripts.
# They keep everything inside the project's own Wine prefix under build/, never ~/.wine.

# Quiet Wine, no Mono/Gecko install prompts.
wine_env() {
  export WINEPREFIX="${WINEPREFIX:-$ROOT/build/wineprefix}"
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  export WINEARCH=win64
}

# Makes the prefix once. DISPLAY must be set before the prefix's first Wine process.
wine_prefix_ensure() {
  wine_env
  if [ -f "$WINEPREFIX/.rt-ready" ]; then
    return 0
  fi
  rm -rf "$WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"
  wineboot -i >/dev/null 2>&1 || { echo "wineboot failed for $WINEPREFIX" >&2; return 1; }
  # Unmanaged windows close at once under a bare X server (managed ones stall 2 s);
  # a crashing program exits with a backtrace instead of waiting in a dialog.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.rt-ready"
}

# The Linux folder behind C:\ of the prefix.
wine_c_drive() {
  wine_env
  printf '%s\n' "$WINEPREFIX/drive_c"
}
