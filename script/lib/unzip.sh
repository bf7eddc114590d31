# Unpacking a release zip, for the scripts that check one.
#   unzip_into FOLDER ZIP   unpacks ZIP into FOLDER (made if need be); fails when nothing came out
# CMake's tar, under the C locale, unpacks nothing from a zip whose path is not ASCII (a clone
# in "rt démo", say) and still exits 0, so it runs in C.UTF-8, and a zip that gave no file is a
# failure rather than an empty folder that every later check would pass over.
unzip_into() {
  local folder=$1 zip=$2 before after
  mkdir -p "$folder"
  before=$(find "$folder" -type f | wc -l)
  (cd "$folder" && LC_ALL=C.UTF-8 cmake -E tar xf "$zip") || return 1
  after=$(find "$folder" -type f | wc -l)
  [ "$after" -gt "$before" ] || { echo "$zip: nothing was unpacked" >&2; return 1; }
}
