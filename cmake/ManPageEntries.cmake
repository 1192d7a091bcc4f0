# The entries of the manual pages' ENVIRONMENT and FILES sections, in roff: a page
# names the entries its program uses (lumo_manual_page in cmake/LumoPackage.cmake).
# Each is a variable man_<entry>; @NAME@ is the page's program.

# ENVIRONMENT.
set(man_LUMO_DEBUG [=[
.TP
.B LUMO_DEBUG
Set and neither empty nor
.BR 0 :
the platform layer and the key libraries say on standard error, one line each,
what failed and why (a device that cannot be opened or is passed over, a call on it
that failed, a lock that cannot be had, which process holds a lock waited for 2 s),
never a report's bytes, a code, a key or a PIN. Read once per process; without it
nothing more is said.
]=])
set(man_LUMO_DEBUG_by_verbose [=[
.TP
.B LUMO_DEBUG
As for the key programs: set and neither empty nor
.BR 0 ,
the platform layer says on standard error, one line each, why a call on a device
failed and why a device is no key.
.B \-\-verbose
sets it.
]=])
set(man_LUMO_KEYSIM_DIR [=[
.TP
.B LUMO_KEYSIM_DIR
The folder of the key simulator
.BR lumo\-keysim (1),
whose devices are used after the attached keys (see FILES).
]=])
set(man_LUMO_KEYSIM_DIR_served [=[
.TP
.B LUMO_KEYSIM_DIR
The simulator folder when
.B \-\-dir
is not given (see FILES); the programs look for the simulator there.
]=])
set(man_XDG_RUNTIME_DIR [=[
.TP
.B XDG_RUNTIME_DIR
Without
.BR LUMO_KEYSIM_DIR ,
the simulator folder is
.IR $XDG_RUNTIME_DIR/lumo\-keysim .
]=])
# A window program's: the simulator folder, and the runtime folder it gives Qt.
set(man_XDG_RUNTIME_DIR_window "${man_XDG_RUNTIME_DIR}")
string(APPEND man_XDG_RUNTIME_DIR_window [=[
When it is unset or empty (no desktop session: a console, Xvfb), the program
gives Qt the runtime folder
.I /tmp/lumo\-runtime\-<uid>
(see FILES) and sets
.B LUMO_KEYSIM_DIR
to the simulator folder found without it, so it still finds the simulator
started from the same shell.
]=])
set(man_XDG_CONFIG_HOME [=[
.TP
.B XDG_CONFIG_HOME
The folder of the settings file
.I $XDG_CONFIG_HOME/lumo/@NAME@.ini
when it is an absolute path; else
.I ~/.config
.RB ( HOME ,
else the user's entry in the password file).
]=])
set(man_LUMO_SCREENSHOT [=[
.TP
.B LUMO_SCREENSHOT
A file path: the program saves a PNG picture of its window once it has shown (of
the whole screen when a message box is in front of it), closes any message box and
ends, with exit code 0 when the picture was saved, else 1. For a look at the
program on a machine without a display.
]=])

# FILES.
set(man_hidraw [=[
.TP
.I /dev/hidraw*
The HID nodes of the attached keys (vendor:product 3689:8762, 3689:2020 or
2020:2020).
]=])
set(man_hidraw_listed [=[
.TP
.I /dev/hidraw*
The HID nodes listed, real devices before the simulator's; of a node that cannot
be opened the vendor and product come from
.IR /sys/class/hidraw/*/device/uevent .
]=])
set(man_udev_rule [=[
.TP
.I /lib/udev/rules.d/70\-lumo\-key.rules
The udev rule that lets the user at the desktop (uaccess) open an attached key's
hidraw node without root; after its install unplug and replug the key.
]=])
set(man_lock_files [=[
.TP
.I /run/lumo/lumo\-sem\-ex_sim.lock
The lock of the key's semaphore "ex_sim", root's and read-only for users (made at
boot from
.IR /usr/lib/tmpfiles.d/lumo\-key.conf ).
Every key operation holds it (flock), so the programs of all users take turns with
the keys. When it cannot be had, standard error names the file and why, and the
operation finds no key.
.TP
.I /run/lock/lumo/
The lock files of semaphores of other names.
.TP
.I /tmp/lumo\-sem\-*.lock
The lock files when the package's folders are missing (a build not installed).
]=])
set(man_simulator_folder [=[
.TP
.IR $LUMO_KEYSIM_DIR ", else " $XDG_RUNTIME_DIR/lumo\-keysim ", else " /tmp/lumo\-keysim\-<uid>
The folder of the key simulator
.BR lumo\-keysim (1);
its devices come after the attached keys. It is used only when it is a folder
itself (not a link), the user's own and closed to others; else standard error says
why and its devices are ignored.
]=])
set(man_simulator_folder_served [=[
.TP
.IR $LUMO_KEYSIM_DIR ", else " $XDG_RUNTIME_DIR/lumo\-keysim ", else " /tmp/lumo\-keysim\-<uid>
The simulator folder (or
.BR \-\-dir ):
created with mode 0700 when missing, refused when it is a link, another user's or
open to others. It holds the device list
.I devices
and a socket per device,
.IR hid\-<index> ,
and
.I drive\-<letter>
for a key given
.BR \-\-drive ;
they are removed when the simulator stops. It takes no key lock and opens no
hidraw node.
]=])
set(man_runtime_folder [=[
.TP
.I /tmp/lumo\-runtime\-<uid>
The runtime folder given to Qt when
.B XDG_RUNTIME_DIR
is missing: made with mode 0700; one that is a link, another user's or of
another mode is not used, and standard error says why.
]=])
set(man_update_settings [=[
.TP
.I ~/.config/lumo/UpateLumoData.ini
The settings, read at each update and never written (the folder: see
.BR XDG_CONFIG_HOME ):
section [Update], keys DefaultVerfCode (the verification code tried when the
update file's does not open the key) and InitialDownloadKey (the download key set
on a key that neither code opens). Without the file, a section, a key or with an
empty value the built-in values are used.
]=])
set(man_auth_settings [=[
.TP
.I /usr/bin/Setting.ini
The first values of the two fields, section [Auth], keys VerCode and BinFile, in
UTF-8 or GBK: read once at start, never written. The program reads
.I Setting.ini
in its own folder, which for the installed program is
.IR /usr/bin ;
without the file both fields start empty.
]=])
set(man_no_id_file [=[
.TP
.I /usr/bin/ID.txt
Not written: the program writes no file (the chip ID goes to the clipboard).
]=])
