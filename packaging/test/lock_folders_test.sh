#!/usr/bin/env bash
# The package's lock folders, from its tmpfiles entry and the maintainer scripts the
# build made (those the package holds):
#   lock_folders_test.sh TMPFILES_ENTRY CONTROL_FOLDER
# The tmpfiles entry gives other users no write access on /run outside /run/lock.
# postinst makes the entry's owners and modes in a temporary root (DPKG_ROOT), with
# systemd-tmpfiles and without it (its own shell steps alone), over what an older
# package or another user left there, while another user's processes race it (a loop
# filling a folder of theirs from inside it, planting a link or folder again and
# again, writing through a descriptor opened before), and follows no link; postrm then
# leaves nothing in /run. Where another user keeps a path (a folder of theirs mounted
# there, as a stand-in for a race they always win) the scripts say so on standard
# error, and postinst fails when that path is the key's own folder. Nothing of this
# machine's /run is touched. Run by a user who is not root (who can neither own files
# as root nor act as another user), it checks the entry alone and exits 77: skipped.
set -euo pipefail
entry=$1
control=$2
umask 022

fail() {
  echo "lock_folders_test: $*" >&2
  exit 1
}

[ -f "$entry" ] || fail "no tmpfiles entry $entry"
for script in postinst postrm; do
  [ -x "$control/$script" ] || fail "no executable $control/$script"
done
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

if [ "$(id -u)" -ne 0 ]; then
  echo "lock_folders_test: the entry checked; postinst and postrm need root: skipped"
  exit 77
fi

other=65534 # the other user: nobody
work=$(mktemp -d /tmp/lumo-lock-folders.XXXXXX)
chmod 0755 "$work" # the other user's processes reach the temporary roots
loops=()
loops_started=0
stop_loops() {
  local pid
  for pid in "${loops[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  loops=()
}
trap 'stop_loops; rm -rf "$work"' EXIT
mkdir "$work/other"
chown "$other:$other" "$work/other"

# A PATH of the tools postinst and postrm use, without systemd-tmpfiles and udevadm.
plain=$work/plain-bin
mkdir "$plain"
for tool in sh chgrp chmod chown dirname find mkdir mktemp mv readlink rm rmdir stat wc; do
  ln -s "$(command -v "$tool")" "$plain/$tool"
done

# The same tools as a loaded machine runs them, for the cases of a racing user: rm
# pauses between emptying a folder and removing it, mkdir, chown and chmod before they
# act, so the other user's loop acts in the windows a slow machine leaves it.
slow=$work/slow-bin
mkdir "$slow"
for tool in bash sleep; do
  ln -s "$(command -v "$tool")" "$slow/$tool"
done
cat >"$slow/rm" <<'EOF'
#!/usr/bin/env bash
plain=${0%/*}/../plain-bin
recursive=false
targets=()
for arg; do
  case $arg in
    --) ;;
    -*) [[ $arg == *r* ]] && recursive=true ;;
    *) targets+=("$arg") ;;
  esac
done
remove() {
  local entry
  if [ -d "$1" ] && [ ! -L "$1" ] && $recursive; then
    for entry in "$1"/* "$1"/.[!.]* "$1"/..?*; do
      [ -e "$entry" ] || [ -L "$entry" ] || continue
      remove "$entry" || true
    done
    sleep 0.05
    "$plain/rmdir" -- "$1" 2>/dev/null && return 0
    echo "rm: cannot remove '$1': Directory not empty" >&2
    return 1
  fi
  "$plain/rm" -f -- "$1"
}
status=0
for target in "${targets[@]}"; do
  remove "$target" || status=1
done
exit $status
EOF
for tool in chmod mkdir; do
  printf '#!/bin/sh\nsleep 0.05\nexec "%s" "$@"\n' "$plain/$tool" >"$slow/$tool"
done
# Where a case asks for it (swap_request), the other user's process swaps a folder of
# theirs for a link just before each chown of root's acts.
swap_request=$work/other/swap-request
swap_done=$work/other/swap-done
cat >"$slow/chown" <<EOF
#!/bin/sh
if [ -p "$swap_request" ]; then
  $(command -v timeout) 5 sh -c 'echo >"\$1" && read -r _ <"\$2"' sh "$swap_request" "$swap_done" || true
fi
sleep 0.05
exec "$plain/chown" "\$@"
EOF
chmod 0755 "$slow"/*

as_other() {
  setpriv --reuid="$other" --regid="$other" --clear-groups "$@"
}
# start_loop SCRIPT ARG...: runs the sh SCRIPT as the other user beside the test (its
# $0 is a file it makes once it runs, its $1... the ARGs) and waits until it runs.
start_loop() {
  local ready=$work/other/ready.$((loops_started += 1))
  setpriv --reuid="$other" --regid="$other" --clear-groups sh -c "$1" "$ready" "${@:2}" &
  loops+=($!)
  for _ in $(seq 200); do
    [ -e "$ready" ] && return 0
    sleep 0.05
  done
  fail "the other user's loop did not start: $1"
}
# The other user's loops: filling the folder $1 from inside it (its working folder, so
# a rename of the folder does not stop it: only losing the write access does); planting
# a link $1 to $2, or a folder $1, again whenever it is gone; putting a link to $2 in
# the place of a folder of theirs in $1 each time it is asked to through the FIFO $3
# (and saying so through $4); writing to the file $1 through a descriptor opened
# before the script runs, all the time or at each SIGUSR1.
fill_from_inside='cd "$1" || exit 1; : >"$0"; i=0
  while :; do { true >"f$((i % 100))"; } 2>/dev/null; i=$((i + 1)); done'
replant_link=': >"$0"; while :; do ln -s "$2" "$1" 2>/dev/null; done'
replant_folder=': >"$0"; while :; do mkdir "$1" 2>/dev/null; done'
swap_on_request='exec 2>/dev/null; cd "$1" || exit 1; mkdir sub; : >"$0"
  while read -r _ <"$3"; do [ -L sub ] || { mv -T sub sub.old; ln -s "$2" sub; }; echo >"$4"; done'
write_on_signal='exec 3<>"$1"; trap "printf x >&3" USR1; : >"$0"; while :; do sleep 0.05; done'
write_through='exec 3<>"$1"; : >"$0"; while :; do printf x >&3; sleep 0.05; done'

# A temporary root as /run stands before an install: /run root's 0755, /run/lock 1777.
new_machine() {
  machine=$work/$1
  mkdir -p "$machine/run/lock" "$machine/etc" "$machine/home/other"
  chmod 1777 "$machine/run/lock"
  chown "$other:$other" "$machine/home/other"
  echo kept >"$machine/home/other/kept"
}
# An older package's /run/lumo (root's, open to every user) with its key lock, 0666.
old_key_folder() {
  mkdir -m 1777 "$machine/run/lumo"
  (umask 0 && : >"$machine/run/lumo/lumo-sem-ex_sim.lock")
}
# A /run/lumo as postinst makes it (root's 0755, the lock 0644 root's, empty).
fit_key_folder() {
  mkdir -m 0755 "$machine/run/lumo"
  : >"$machine/run/lumo/lumo-sem-ex_sim.lock"
}
# other_folder PATH MODE: a folder of the other user's.
other_folder() {
  mkdir -m "$2" "$1"
  chown "$other:$other" "$1"
}

# run_script SCRIPT ACTION [PATH]: runs the script on $machine; its status goes to
# $status, its standard error to $work/stderr.
run_script() {
  status=0
  DPKG_ROOT=$machine PATH=${3:-$plain} "$control/$1" "$2" 2>"$work/stderr" || status=$?
}
said() {
  cat "$work/stderr"
}

# only_entries FOLDER NAME...: FOLDER holds these entries and no other.
only_entries() {
  local folder=$1 held expected="" name
  shift
  held=$(cd "$folder" && ls -A | tr '\n' ' ')
  for name; do expected+="$name "; done
  [ "$held" = "$expected" ] || fail "$how: $folder holds '$held', not '$*'"
}
# What postinst makes, as the entry says; nothing else stays in /run and no link was followed.
check_made() {
  local line made got
  for line in "${lines[@]}"; do
    read -r type path mode user group _ <<<"$line"
    made=$machine$path
    [ ! -L "$made" ] || fail "$how: $path is a link"
    case $type in
      d) [ -d "$made" ] || fail "$how: $path is no folder: $(stat -c %F "$made")" ;;
      f)
        [ -f "$made" ] || fail "$how: $path is no regular file: $(stat -c %F "$made")"
        got=$(stat -c '%h %s' "$made")
        [ "$got" = "1 0" ] || fail "$how: $path has links and size '$got', not '1 0'"
        ;;
    esac
    got=$(stat -c '%a %U %G' "$made")
    [ "$got" = "$(printf '%o' "$((8#$mode))") root root" ] ||
      fail "$how: $path is '$got', the entry says '$mode $user $group'"
  done
  only_entries "$machine/run" lock lumo
  only_entries "$machine/run/lumo" lumo-sem-ex_sim.lock
  [ -f "$machine/home/other/kept" ] || fail "$how: a link to the other user's folder was followed"
}
check_removed() {
  only_entries "$machine/run" lock
  only_entries "$machine/run/lock"
  [ -f "$machine/home/other/kept" ] || fail "$how: postrm followed a link"
}
inode() {
  stat -c %i "$1"
}

# What an older package and another user left: /run/lumo open to every user with a
# writable lock file, another user's file, folder, FIFO and a link to a secret file in
# it, and /run/lock/lumo made by another user as a link to a folder of theirs.
plant_leftovers() {
  old_key_folder
  echo secret >"$machine/etc/shadow"
  chmod 0600 "$machine/etc/shadow"
  echo filler >"$machine/run/lumo/filler"
  mkdir "$machine/run/lumo/folder"
  mkfifo "$machine/run/lumo/fifo"
  ln -s "$machine/etc/shadow" "$machine/run/lumo/shadow"
  chown "$other:$other" "$machine/run/lumo/filler" "$machine/run/lumo/folder" "$machine/run/lumo/fifo"
  chown -h "$other:$other" "$machine/run/lumo/shadow"
  ln -s "$machine/home/other" "$machine/run/lock/lumo"
  chown -h "$other:$other" "$machine/run/lock/lumo"
}
leftovers_held() {
  [ "$(stat -c %a "$machine/etc/shadow")" = 600 ] || fail "$how: a link in /run/lumo was followed"
}

# postinst's own steps (no systemd-tmpfiles on the PATH), then with systemd-tmpfiles.
new_machine plain
how="postinst over leftovers without systemd-tmpfiles"
plant_leftovers
run_script postinst configure
[ $status -eq 0 ] || fail "$how: postinst failed ($status): $(said)"
check_made
leftovers_held
# Run again over its own folders: nothing changes, the key's lock is the same file (a
# process that holds it keeps excluding the others), another user's lock file in the
# shared folder stays.
how="postinst run twice"
lock_inode=$(inode "$machine/run/lumo/lumo-sem-ex_sim.lock")
: >"$machine/run/lock/lumo/lumo-sem-other.lock"
chown "$other:$other" "$machine/run/lock/lumo/lumo-sem-other.lock"
run_script postinst configure
[ $status -eq 0 ] && [ ! -s "$work/stderr" ] || fail "$how: postinst failed ($status) or spoke: $(said)"
check_made
[ "$(inode "$machine/run/lumo/lumo-sem-ex_sim.lock")" = "$lock_inode" ] || fail "$how: the key's lock was replaced"
[ -f "$machine/run/lock/lumo/lumo-sem-other.lock" ] || fail "$how: postinst removed another user's lock file"
how="postrm after postinst without systemd-tmpfiles"
run_script postrm remove
[ $status -eq 0 ] && [ ! -s "$work/stderr" ] || fail "$how: postrm failed ($status) or spoke: $(said)"
check_removed

if command -v systemd-tmpfiles >/dev/null; then
  new_machine tmpfiles
  how="postinst over leftovers with systemd-tmpfiles"
  plant_leftovers
  mkdir -p "$machine/usr/lib/tmpfiles.d"
  cp "$entry" "$machine/usr/lib/tmpfiles.d/lumo-key.conf"
  tools=$work/tools-bin
  mkdir "$tools"
  ln -s "$(command -v systemd-tmpfiles)" "$tools/systemd-tmpfiles"
  run_script postinst configure "$tools:$plain"
  [ $status -eq 0 ] || fail "$how: postinst failed ($status): $(said)"
  check_made
  leftovers_held
  rm -rf "$machine/usr"
  how="postrm with systemd-tmpfiles"
  run_script postrm purge "$tools:$plain"
  [ $status -eq 0 ] || fail "$how: postrm failed ($status): $(said)"
  check_removed
fi

# Another user who races the scripts, or left what they must not keep: each case
# plants on a new temporary root and starts the other user's loops (plant_<case>),
# runs the script with the slow tools, checks what it made (check_made or
# check_removed) and what the case adds (held_<case>, where there is one), then stops
# the loops. The script reaches its layout and says nothing.
#   case                       script
cases=(
  "old_folder_filled         postinst"
  "lock_named_folder_filled  postinst"
  "stray_folder_filled       postinst"
  "old_lock_written          postinst"
  "fit_folder_lock_written   postinst"
  "lock_with_content         postinst"
  "lock_open_for_writes      postinst"
  "other_users_key_folder    postinst"
  "other_users_shared_folder postinst"
  "hard_linked_lock          postinst"
  "fifo_lock                 postinst"
  "shared_link_replanted     postinst"
  "shared_folder_replanted   postinst"
  "shared_folder_filled      postrm"
  "folder_swapped_for_link   postinst"
)
# Upgrade over an older /run/lumo open to every user, holding a folder of the other
# user's that their loop fills from inside.
plant_old_folder_filled() {
  old_key_folder
  other_folder "$machine/run/lumo/mine" 0755
  start_loop "$fill_from_inside" "$machine/run/lumo/mine"
}
# The other user's folder in the older /run/lumo, named as the key's lock and filled.
plant_lock_named_folder_filled() {
  mkdir -m 1777 "$machine/run/lumo"
  other_folder "$machine/run/lumo/lumo-sem-ex_sim.lock" 0755
  start_loop "$fill_from_inside" "$machine/run/lumo/lumo-sem-ex_sim.lock"
}
# A fit /run/lumo with a sound lock and a folder of the other user's, open to them,
# that they fill: the folder goes, the lock stays the same file.
plant_stray_folder_filled() {
  fit_key_folder
  lock_inode=$(inode "$machine/run/lumo/lumo-sem-ex_sim.lock")
  other_folder "$machine/run/lumo/mine" 0777
  start_loop "$fill_from_inside" "$machine/run/lumo/mine"
}
held_stray_folder_filled() {
  [ "$(inode "$machine/run/lumo/lumo-sem-ex_sim.lock")" = "$lock_inode" ] || fail "$how: the sound key lock was replaced"
}
# The older package's lock, 0666, holding 10 MB the other user wrote, who writes on
# through a descriptor opened before the upgrade: the new lock is another file, and
# stays empty (check_made).
plant_old_lock_written() {
  old_key_folder
  lock_written
}
lock_written() {
  local lock=$machine/run/lumo/lumo-sem-ex_sim.lock
  as_other sh -c 'head -c 10M /dev/zero >>"$1"' sh "$lock"
  start_loop "$write_through" "$lock"
  writer=${loops[-1]}
}
held_old_lock_written() {
  [ "$(stat -L -c %i "/proc/$writer/fd/3")" != "$(inode "$machine/run/lumo/lumo-sem-ex_sim.lock")" ] ||
    fail "$how: the descriptor opened before the upgrade names the new key lock"
}
# The same with a fit /run/lumo (root's 0755) and a lock still open to every user.
plant_fit_folder_lock_written() {
  fit_key_folder
  chmod 0666 "$machine/run/lumo/lumo-sem-ex_sim.lock"
  lock_written
}
held_fit_folder_lock_written() {
  held_old_lock_written
}
# An empty lock still open to every user's writes in a fit /run/lumo, and the other
# user's descriptor on it that writes only once the upgrade is done: replaced all the
# same, the new lock stays empty.
plant_lock_open_for_writes() {
  fit_key_folder
  chmod 0666 "$machine/run/lumo/lumo-sem-ex_sim.lock"
  start_loop "$write_on_signal" "$machine/run/lumo/lumo-sem-ex_sim.lock"
  writer=${loops[-1]}
}
held_lock_open_for_writes() {
  kill -USR1 "$writer"
  sleep 0.3
  held_old_lock_written
  [ "$(stat -c %s "$machine/run/lumo/lumo-sem-ex_sim.lock")" = 0 ] || fail "$how: the older descriptor wrote into the key's lock"
}
# Root's 0644 lock with content (written by root, or before a chmod): replaced.
plant_lock_with_content() {
  fit_key_folder
  echo content >"$machine/run/lumo/lumo-sem-ex_sim.lock"
}
# /run/lumo a folder of the other user's (0755, holding their own empty 0644 lock):
# replaced by root's own folder, not taken over.
plant_other_users_key_folder() {
  other_folder "$machine/run/lumo" 0755
  as_other sh -c ': >"$1"' sh "$machine/run/lumo/lumo-sem-ex_sim.lock"
  folder_inode=$(inode "$machine/run/lumo")
}
held_other_users_key_folder() {
  [ "$(inode "$machine/run/lumo")" != "$folder_inode" ] || fail "$how: the other user's folder was taken over"
}
# /run/lock/lumo a folder of the other user's, 1777 as the entry's: replaced.
plant_other_users_shared_folder() {
  other_folder "$machine/run/lock/lumo" 1777
}
# The key's lock in a fit /run/lumo a hard link to root's empty 0600 file elsewhere:
# replaced, that file's mode untouched.
plant_hard_linked_lock() {
  mkdir -m 0755 "$machine/run/lumo"
  : >"$machine/etc/empty-secret"
  chmod 0600 "$machine/etc/empty-secret"
  ln "$machine/etc/empty-secret" "$machine/run/lumo/lumo-sem-ex_sim.lock"
}
held_hard_linked_lock() {
  local got
  got=$(stat -c '%a %h' "$machine/etc/empty-secret")
  [ "$got" = "600 1" ] || fail "$how: the file the lock was linked to is '$got', not '600 1'"
}
# The key's lock in a fit /run/lumo root's FIFO, 0644: replaced by a regular file.
plant_fifo_lock() {
  mkdir -m 0755 "$machine/run/lumo"
  mkfifo -m 0644 "$machine/run/lumo/lumo-sem-ex_sim.lock"
}
# The other user plants /run/lock/lumo as a link to a folder of theirs, or as their own
# folder, again each time it is gone.
plant_shared_link_replanted() {
  ln -s "$machine/home/other" "$machine/run/lock/lumo"
  chown -h "$other:$other" "$machine/run/lock/lumo"
  start_loop "$replant_link" "$machine/run/lock/lumo" "$machine/home/other"
}
plant_shared_folder_replanted() {
  other_folder "$machine/run/lock/lumo" 0777
  start_loop "$replant_folder" "$machine/run/lock/lumo"
}
# dpkg -r while the other user fills a folder of theirs in /run/lock/lumo from inside.
plant_shared_folder_filled() {
  run_script postinst configure
  [ $status -eq 0 ] || fail "$how: postinst failed ($status): $(said)"
  other_folder "$machine/run/lock/lumo/mine" 0755
  start_loop "$fill_from_inside" "$machine/run/lock/lumo/mine"
}
# The other user, inside a folder of theirs in the older /run/lumo, puts a link to
# root's folder where a folder of theirs was just before each chown of root's: the link
# is removed, never followed.
plant_folder_swapped_for_link() {
  old_key_folder
  other_folder "$machine/run/lumo/mine" 0755
  mkdir -m 0755 "$machine/etc/folder"
  mkfifo "$swap_request" "$swap_done"
  chown "$other:$other" "$swap_request" "$swap_done"
  start_loop "$swap_on_request" "$machine/run/lumo/mine" "$machine/etc/folder" "$swap_request" "$swap_done"
}
held_folder_swapped_for_link() {
  [ "$(stat -c '%a %U' "$machine/etc/folder")" = "755 root" ] || fail "$how: a link to root's folder was followed"
}

for row in "${cases[@]}"; do
  read -r name script <<<"$row"
  how="$name ($script)"
  new_machine "$name"
  "plant_$name"
  case $script in
    postinst) run_script postinst configure "$slow:$plain" ;;
    postrm) run_script postrm remove "$slow:$plain" ;;
  esac
  # A writer's next write comes after the script.
  sleep 0.2
  [ $status -eq 0 ] || fail "$how: the script failed ($status): $(said)"
  [ ! -s "$work/stderr" ] || fail "$how: the script spoke: $(said)"
  case $script in
    postinst) check_made ;;
    postrm) check_removed ;;
  esac
  if declare -F "held_$name" >/dev/null; then
    "held_$name"
  fi
  stop_loops
  rm -f "$swap_request" "$swap_done"
done

# A path the other user keeps whatever the scripts do: a folder of theirs mounted
# there (a mount point is neither renamed nor removed), in a mount namespace of the
# test's own. At /run/lumo postinst fails, naming the path and its owner; at
# /run/lock/lumo it goes on and says so, as postrm does.
unshare=$(command -v unshare || true)
mount=$(command -v mount || true)
if [ -z "$unshare" ] || [ -z "$mount" ] || ! "$unshare" -m true 2>/dev/null; then
  echo "lock_folders_test: no mount namespace here: the paths another user keeps are not tried"
else
  # held_run PATH SCRIPT ACTION: runs the script with a folder of the other user's mounted at PATH.
  held_run() {
    local held=$machine/home/other/held
    [ -d "$held" ] || other_folder "$held" 0777
    mkdir -p "$1"
    status=0
    DPKG_ROOT=$machine "$unshare" -m sh -c '"$1" --bind "$2" "$3" && PATH=$4 exec "$5" "$6"' sh \
      "$mount" "$held" "$1" "$plain" "$control/$2" "$3" 2>"$work/stderr" || status=$?
  }
  # held_case HOW PATH SCRIPT ACTION STATUS SAID: the script ends with the status (0 or
  # "failed") and its standard error holds SAID, after the path.
  held_case() {
    how=$1
    held_run "$2" "$3" "$4"
    case $5 in
      0) [ $status -eq 0 ] || fail "$how: $3 failed ($status): $(said)" ;;
      *) [ $status -ne 0 ] || fail "$how: $3 did not fail: $(said)" ;;
    esac
    grep -qF "$2$6" "$work/stderr" || fail "$how: $3 did not say '$2$6': $(said)"
  }
  new_machine key-folder-held
  held_case "postinst with /run/lumo kept by the other user" "$machine/run/lumo" postinst configure \
    failed " is a directory of user nobody"
  only_entries "$machine/run" lock lumo
  new_machine shared-folder-held
  held_case "postinst with /run/lock/lumo kept by the other user" "$machine/run/lock/lumo" postinst configure \
    0 ": not made, a directory of user nobody"
  only_entries "$machine/run/lock" lumo
  only_entries "$machine/run/lumo" lumo-sem-ex_sim.lock
  held_case "postrm with /run/lock/lumo kept by the other user" "$machine/run/lock/lumo" postrm remove \
    0 ": could not be moved aside to be removed: a directory of user nobody, mode 777 stays"
  only_entries "$machine/run" lock
fi
echo "lock_folders_test: the entry, postinst over leftovers and racing users, postrm hold"
