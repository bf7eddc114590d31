# The C++ files under version control, the set that script/format formats and script/lint checks.
format_files() {
  git -C "$ROOT" ls-files -z -- '*.cpp' '*.h' | while IFS= read -r -d '' f; do
    [ -f "$ROOT/$f" ] && printf '%s\0' "$f"
  done
}

# Fails, naming them, when files are not formatted with the repository's .clang-format.
format_check() {
  local bad
  # One clang-format per file, in parallel; each prints its file's name when it would change it.
  bad=$(format_files | xargs -0 -r -n 1 -P "${RT_JOBS:-$(nproc)}" sh -c \
    'clang-format --style=file --dry-run --Werror "$1" >/dev/null 2>&1 || echo "$1"' sh | sort)
  if [ -n "$bad" ]; then
    echo "These files are not formatted with the repository's .clang-format:" >&2
    printf '%s\n' "$bad" | sed 's/^/  /' >&2
    echo "Fix them with: script/format" >&2
    return 1
  fi
  echo "all C++ files formatted"
}
