# Starts a private Xvfb when there is no display; xvfb_stop ends only the one we started.
XVFB_PID=""

xvfb_start() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    return 0
  fi
  local n number file
  file=$(mktemp)
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    # Another run may be starting a server on the same number at this moment: only one of the
    # two servers gets it. Xvfb writes the number to fd 3 once it serves the display, and
    # nothing when it could not take it, so a display is ours only when our server says so.
    : >"$file"
    Xvfb ":$n" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$file" >/dev/null 2>&1 &
    XVFB_PID=$!
    number=""
    for _ in $(seq 1 100); do
      read -r number <"$file" || number=""
      [ -z "$number" ] || break
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.05
    done
    if [ "$number" = "$n" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
      rm -f "$file"
      export DISPLAY=":$n"
      return 0
    fi
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  done
  rm -f "$file"
  echo "could not start Xvfb" >&2
  return 1
}

xvfb_stop() {
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  fi
}
