# The C++ files under version control, the set that script/format and script/test format.
format_files() {
  git -C "$ROOT" ls-files -z -- '*.cpp' '*.h' | while IFS= read -r -d '' f; do
    [ -f "$ROOT/$f" ] && printf '%s\0' "$f"
  done
}
