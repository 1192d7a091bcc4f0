#!/usr/bin/env bash
# The package's lock folders, from its unpacked files:
#   lock_folders_test.sh UNPACKED_ROOT CONTROL_FOLDER
# The tmpfiles entry gives other users no write access on /run outside /run/lock;
# postinst makes the entry's owners and modes in a temporary root (DPKG_ROOT), with
# systemd-tmpfiles and without it (its own shell steps alone), over what an older
# package or another user left there, and follows no link; postrm then leaves nothing
# in /run. Nothing of this machine's /run is touched.
set -euo pipefail
root=$1
control=$2

work=$(mktemp -d /tmp/lumo-lock-folders.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "lock_folders_test: $*" >&2
  exit 1
}

entry=$root/usr/lib/tmpfiles.d/lumo-key.conf
[ -f "$entry" ] || fail "the package holds no /usr/lib/tmpfiles.d/lumo-key.conf"
# The entry's lines: type, path, mode, user, group.
mapfile -t lines < <(grep -v -e '^#' -e '^[[:space:]]*$' "$entry")
[ ${#lines[@]} -gt 0 ] || fail "the tmpfiles entry makes nothing"
for line in "${lines[@]}"; do
  read -r type path mode user group _ <<<"$line"
  [ "$user" = root ] && [ "$group" = root ] || fail "$path is not root's: '$line'"
  case $path in
    /run/lock/*) ;;
    /run/*) (( (8#$mode & 8#022) == 0 )) || fail "$path is open to other users' writes: '$line'" ;;
    *) fail "the entry makes $path outside /run" ;;
  esac
done
grep -q '^f /run/lumo/lumo-sem-ex_sim.lock ' "$entry" || fail "the entry makes no key lock file in /run/lumo"

# A PATH of the tools postinst and postrm use, without systemd-tmpfiles and udevadm.
plain=$work/plain-bin
mkdir "$plain"
for tool in sh chmod chown find mkdir rm stat cat; do
  ln -s "$(command -v "$tool")" "$plain/$tool"
done

# What an older package and another user left: /run/lumo open to every user with a
# writable lock file, another user's file, folder, FIFO and a link to a secret file in
# it, and /run/lock/lumo made by another user as a link to a folder of theirs.
plant_leftovers() {
  local machine=$1
  mkdir -p "$machine/run/lock" "$machine/etc" "$machine/home/other"
  chmod 1777 "$machine/run/lock"
  echo secret >"$machine/etc/shadow"
  chmod 0600 "$machine/etc/shadow"
  mkdir -m 1777 "$machine/run/lumo"
  (umask 0 && : >"$machine/run/lumo/lumo-sem-ex_sim.lock")
  echo filler >"$machine/run/lumo/filler"
  mkdir "$machine/run/lumo/folder"
  mkfifo "$machine/run/lumo/fifo"
  ln -s "$machine/etc/shadow" "$machine/run/lumo/shadow"
  chown -R 65534:65534 "$machine/run/lumo/filler" "$machine/run/lumo/folder" "$machine/run/lumo/fifo" \
    "$machine/home/other"
  chown -h 65534:65534 "$machine/run/lumo/shadow"
  echo kept >"$machine/home/other/kept"
  ln -s "$machine/home/other" "$machine/run/lock/lumo"
  chown -h 65534:65534 "$machine/run/lock/lumo"
}

check_entry_made() {
  local machine=$1 how=$2
  for line in "${lines[@]}"; do
    read -r type path mode user group _ <<<"$line"
    local made=$machine$path
    [ ! -L "$made" ] || fail "$how: $path is a link"
    case $type in
      d) [ -d "$made" ] || fail "$how: $path is no folder" ;;
      f) [ -f "$made" ] || fail "$how: $path is no file" ;;
    esac
    local got
    got=$(stat -c '%a %U %G' "$made")
    [ "$got" = "$(printf '%o' "$((8#$mode))") root root" ] ||
      fail "$how: $path is '$got', the entry says '$mode $user $group'"
  done
  local left
  left=$(cd "$machine/run/lumo" && ls -A)
  [ "$left" = lumo-sem-ex_sim.lock ] || fail "$how: /run/lumo still holds: $left"
  [ "$(stat -c %a "$machine/etc/shadow")" = 600 ] || fail "$how: a link in /run/lumo was followed"
  [ -f "$machine/home/other/kept" ] || fail "$how: the link /run/lock/lumo was followed"
}

check_removed() {
  local machine=$1 how=$2
  DPKG_ROOT=$machine PATH=$plain "$control/postrm" remove || fail "$how: postrm remove failed"
  [ ! -e "$machine/run/lumo" ] && [ ! -L "$machine/run/lumo" ] || fail "$how: postrm left /run/lumo"
  [ ! -e "$machine/run/lock/lumo" ] && [ ! -L "$machine/run/lock/lumo" ] || fail "$how: postrm left /run/lock/lumo"
  [ -f "$machine/home/other/kept" ] || fail "$how: postrm followed a link"
}

if [ "$(id -u)" -ne 0 ]; then
  echo "lock_folders_test: the entry checked; postinst's owners need root, not run"
  exit 0
fi

# postinst's own steps (no systemd-tmpfiles on the PATH), then with systemd-tmpfiles.
machine=$work/plain
plant_leftovers "$machine"
DPKG_ROOT=$machine PATH=$plain "$control/postinst" configure || fail "postinst failed"
check_entry_made "$machine" "postinst without systemd-tmpfiles"
# Run again over its own folders: nothing changes, another user's lock file in the shared folder stays.
: >"$machine/run/lock/lumo/lumo-sem-other.lock"
chown 65534:65534 "$machine/run/lock/lumo/lumo-sem-other.lock"
DPKG_ROOT=$machine PATH=$plain "$control/postinst" configure || fail "postinst failed the second time"
check_entry_made "$machine" "postinst run twice"
[ -f "$machine/run/lock/lumo/lumo-sem-other.lock" ] || fail "postinst removed another user's lock file"
check_removed "$machine" "without systemd-tmpfiles"

if command -v systemd-tmpfiles >/dev/null; then
  machine=$work/tmpfiles
  plant_leftovers "$machine"
  mkdir -p "$machine/usr/lib/tmpfiles.d"
  cp "$entry" "$machine/usr/lib/tmpfiles.d/"
  tools=$work/tools-bin
  mkdir "$tools"
  ln -s "$(command -v systemd-tmpfiles)" "$tools/systemd-tmpfiles"
  DPKG_ROOT=$machine PATH=$tools:$plain "$control/postinst" configure || fail "postinst failed"
  check_entry_made "$machine" "postinst with systemd-tmpfiles"
  check_removed "$machine" "with systemd-tmpfiles"
fi
echo "lock_folders_test: the entry, postinst over leftovers and postrm hold"
