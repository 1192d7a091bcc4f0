#!/usr/bin/env bash
# Builds the Debian package from a build tree, unpacks it into a temporary folder
# (never onto the machine) and runs its programs from there, so a relocated install
# shows that it finds its shared libraries:
#   package_test.sh BUILD_TREE PACKAGE_NAME [WINDOW_PROGRAM]
# lintian and desktop-file-validate check the package when they are installed.
set -euo pipefail
build=$1
name=$2
window_program=${3:-}

work=$(mktemp -d /tmp/lumo-package-test.XXXXXX)
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "package_test: $*" >&2
  exit 1
}

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack failed"
fi
debs=("$work/cpack/${name}_"*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no ${name}_*.deb"
deb=${debs[0]}
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# The dependencies come from the binaries (dpkg-shlibdeps), the package's own libraries not among them.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
[[ "$depends" == *libc6* ]] || fail "no computed dependency on libc6: '$depends'"

root=$work/root
dpkg-deb -x "$deb" "$root"
expected=(
  usr/bin/lumo-devices usr/bin/lumo-keysim
  usr/lib/lumo-system/libkernel.so usr/lib/lumo-system/libsetupapi.so usr/lib/lumo-system/libhid.so
  lib/udev/rules.d/70-lumo-key.rules usr/lib/tmpfiles.d/lumo-key.conf
  usr/share/man/man1/lumo-devices.1.gz usr/share/man/man1/lumo-keysim.1.gz
  "usr/share/doc/$name/copyright" "usr/share/doc/$name/changelog.Debian.gz"
)
if [ -n "$window_program" ]; then
  for program in UpateLumoData TEST LumoRemoteAuthTool KeyInfoView ChipIdTool; do
    lower=$(echo "$program" | tr '[:upper:]' '[:lower:]')
    expected+=("usr/bin/$program" "usr/share/applications/lumo-$lower.desktop" "usr/share/man/man1/$program.1.gz")
  done
fi
for file in "${expected[@]}"; do
  [ -f "$root/$file" ] || fail "the package holds no /$file"
done
if [ -d "$root/etc" ]; then
  fail "the package holds files in /etc: $(cd "$root" && find etc -type f | tr '\n' ' ')"
fi
gzip -t "$root/usr/share/man/man1/lumo-keysim.1.gz"
zcat "$root/usr/share/man/man1/lumo-keysim.1.gz" | grep -q -e '\\-\\-keys' || fail "lumo-keysim's manual page lacks its --help"

# The maintainer scripts: in the package, and an install where udev and systemd-tmpfiles
# fail (a chroot, a container) is no failed install. They run on a temporary root
# (DPKG_ROOT) with stand-ins of the tools: nothing of this machine is touched.
control=$work/control
dpkg-deb -e "$deb" "$control"
for script in postinst postrm; do
  [ -x "$control/$script" ] || fail "the package has no executable $script"
  sh -n "$control/$script" || fail "$script is no valid shell script"
done
stubs=$work/stubs
mkdir "$stubs"
for tool in systemd-tmpfiles udevadm; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$tool" "$work/calls.txt" >"$stubs/$tool"
  chmod +x "$stubs/$tool"
done
machine=$work/machine
mkdir -p "$machine/run/lock"
DPKG_ROOT=$machine PATH=$stubs:$PATH "$control/postinst" configure || fail "postinst failed where systemd-tmpfiles fails"
grep -qx "systemd-tmpfiles --create --root=$machine lumo-key.conf" "$work/calls.txt" ||
  fail "postinst did not create the lock folders"
"$(dirname "$0")/lock_folders_test.sh" "$root" "$control"

bin=$root/usr/bin
"$bin/lumo-keysim" --help >"$work/keysim-help.txt" || fail "the unpacked lumo-keysim --help failed"
grep -q '^Usage: lumo-keysim' "$work/keysim-help.txt" || fail "lumo-keysim --help printed no usage"

# The unpacked lumo-devices, linked to the unpacked libraries, sees the unpacked simulator's key.
sim=$work/sim
coproc SIM { exec "$bin/lumo-keysim" --dir "$sim" --keys 1; }
sim_pid=$SIM_PID
read -r -t 20 line <&"${SIM[0]}" || true
[ "${line:-}" = ready ] || fail "the unpacked lumo-keysim did not start"
LUMO_KEYSIM_DIR=$sim "$bin/lumo-devices" >"$work/devices.txt" 2>&1 || { cat "$work/devices.txt" >&2; fail "the unpacked lumo-devices failed"; }
grep -q "^$sim/.* key$" "$work/devices.txt" || { cat "$work/devices.txt" >&2; fail "lumo-devices did not list the simulated key"; }

# A window program started without a desktop session says nothing about XDG_RUNTIME_DIR.
if [ -n "$window_program" ]; then
  shot=$work/$window_program.png
  if ! env -u XDG_RUNTIME_DIR LUMO_KEYSIM_DIR="$sim" LUMO_SCREENSHOT="$shot" "$bin/$window_program" \
      >"$work/window.txt" 2>&1; then
    cat "$work/window.txt" >&2
    fail "the unpacked $window_program failed"
  fi
  [ -s "$shot" ] || fail "the unpacked $window_program showed no window"
  if grep -q XDG_RUNTIME_DIR "$work/window.txt"; then
    cat "$work/window.txt" >&2
    fail "$window_program spoke of XDG_RUNTIME_DIR"
  fi
fi

if command -v desktop-file-validate >/dev/null; then
  for entry in "$root"/usr/share/applications/*.desktop; do
    [ -e "$entry" ] || continue
    desktop-file-validate "$entry" || fail "desktop-file-validate refused $(basename "$entry")"
  done
fi
if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
  cat "$work/lintian.txt"
  if grep -q '^E:' "$work/lintian.txt"; then
    fail "lintian reports errors"
  fi
fi
echo "package_test: the unpacked package runs"
