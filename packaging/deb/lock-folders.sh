# The steps on the lock folders that postinst and postrm share (the build puts this
# text into both at their line "#@lock-folders.sh@"). Only root writes to /run, so
# what stands at a path there changes by these steps alone; /run/lock is open to every
# user (1777, sticky), so a path there may change between any two of them. No step
# removes a path and then makes it again: postinst makes a folder under a fresh name
# and puts it in place in one step; what stood there is renamed into a folder of
# root's where no other user reaches it by its path, loses every other user's write
# access, and is removed there. No link is followed.
# DPKG_ROOT, when dpkg sets it, is the root of the system being changed.

package=lumo-key-tools
root=${DPKG_ROOT:-}
run=$root/run
key_folder=$run/lumo
lock_run=$run/lock
shared_folder=$lock_run/lumo

say() {
    echo "$package: $*" >&2
}

# What stands at the path $1, in words for the admin.
standing() {
    if [ -L "$1" ]; then
        echo "a link to $(readlink -- "$1") of user $(stat -c %U -- "$1")"
    elif [ -e "$1" ]; then
        stat -c 'a %F of user %U, mode %a' -- "$1"
    else
        echo nothing
    fi
}

# Makes the folder $1 and every folder in it root's with the mode 0700, each before
# what it holds is read. A process of another user inside one (its working folder, an
# open folder) can then add nothing to it, nor rename what it holds: a folder found in
# it is still that folder, not a link put in its place, when its turn comes (chown and
# chmod follow a link). Only folders change: a hard link cannot name one, and a file
# or link is removed as it is.
disarm() {
    chown 0:0 -- "$1" 2>/dev/null && chmod 0700 -- "$1" 2>/dev/null || return 0
    for entry in "$1"/* "$1"/.[!.]* "$1"/..?*; do
        if [ -d "$entry" ] && [ ! -L "$entry" ]; then
            (disarm "$entry")
        fi
    done
}

# Removes the tree $1, which no other user reaches by its path, once it is disarmed; a
# later pass takes what an earlier one could not.
remove_tree() {
    for _ in 1 2 3; do
        disarm "$1"
        if rm -rf -- "$1" 2>/dev/null; then
            return 0
        fi
    done
    say "$1: not removed: $(find -P "$1" 2>/dev/null | wc -l) entries stay in it"
    return 1
}

# Renames what stands at the path $1 into a fresh folder of root's (mode 0700) in the
# folder $2, on the same file system, and removes it there.
discard() {
    [ -e "$1" ] || [ -L "$1" ] || return 0
    if ! aside=$(mktemp -d "$2/.lumo-removed.XXXXXXXXXX"); then
        say "$1: not removed, no folder could be made in $2: $(standing "$1") stays"
        return 1
    fi
    if ! mv -T -- "$1" "$aside/old" 2>/dev/null; then
        rmdir -- "$aside"
        say "$1: could not be moved aside to be removed: $(standing "$1") stays"
        return 1
    fi
    remove_tree "$aside"
}
