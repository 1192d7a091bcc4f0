#!/usr/bin/env bash
# Builds the Debian package from a build tree, unpacks it into a temporary folder
# (never onto the machine) and runs its programs from there, so a relocated install
# shows that it finds its shared libraries:
#   package_test.sh BUILD_TREE PACKAGE_NAME [WINDOW_PROGRAM]
# It checks the package's dependencies, desktop entries and their icons, manual pages and --version;
# the hardening of its binaries only when BUILD_TREE was configured with LUMO_HARDENING
# (as scripts/package's build/package is; the tests' build is not). lintian,
# desktop-file-validate and man check the package when they are installed.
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

# The window programs of the table of the programs that this tree builds.
mapfile -t programs <"$build/package-files/programs.txt"
if [ -n "$window_program" ]; then
  [ ${#programs[@]} -gt 0 ] || fail "$build/package-files/programs.txt names no program"
fi
# The dependencies come from the binaries (dpkg-shlibdeps), the package's own libraries not among them.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
[[ "$depends" == *libc6* ]] || fail "no computed dependency on libc6: '$depends'"
# The windows' texts are Chinese: a font that has their characters.
if [ ${#programs[@]} -gt 0 ]; then
  [[ "$depends" == *"fonts-wqy-microhei | fonts-noto-cjk"* ]] || fail "no dependency on a CJK font: '$depends'"
fi
version=$(dpkg-deb -f "$deb" Version)

root=$work/root
dpkg-deb -x "$deb" "$root"
expected=(
  usr/bin/lumo-devices usr/bin/lumo-keysim
  usr/lib/lumo-system/libkernel.so usr/lib/lumo-system/libsetupapi.so usr/lib/lumo-system/libhid.so
  lib/udev/rules.d/70-lumo-key.rules usr/lib/tmpfiles.d/lumo-key.conf
  usr/share/man/man1/lumo-devices.1.gz usr/share/man/man1/lumo-keysim.1.gz
  "usr/share/doc/$name/copyright" "usr/share/doc/$name/changelog.Debian.gz"
)
for program in "${programs[@]}"; do
  lower=$(echo "$program" | tr '[:upper:]' '[:lower:]')
  expected+=("usr/bin/$program" "usr/share/applications/lumo-$lower.desktop" "usr/share/man/man1/$program.1.gz")
done
for file in "${expected[@]}"; do
  [ -f "$root/$file" ] || fail "the package holds no /$file"
done
if [ -d "$root/etc" ]; then
  fail "the package holds files in /etc: $(cd "$root" && find etc -type f | tr '\n' ' ')"
fi
# Every manual page says what the program reads of its environment and which files it
# uses, and man renders it without a warning.
man=$root/usr/share/man/man1
pages=("$man"/*.1.gz)
for page in "${pages[@]}"; do
  gzip -t "$page" || fail "$(basename "$page") is no gzip file"
  for section in ENVIRONMENT FILES; do
    zcat "$page" | grep -qx "\.SH $section" || fail "$(basename "$page") has no $section section"
  done
  if command -v man >/dev/null; then
    MANWIDTH=80 man --warnings -l "$page" 2>"$work/man-warnings.txt" >/dev/null || fail "man -l $(basename "$page") failed"
    [ ! -s "$work/man-warnings.txt" ] || { cat "$work/man-warnings.txt" >&2; fail "man warns of $(basename "$page")"; }
  fi
done
# What a page names, one case a line: the page, then a text its source holds.
cases=(
  "lumo-devices LUMO_DEBUG" "lumo-devices /run/lumo/lumo\\-sem\\-ex_sim.lock" "lumo-devices /run/lock/lumo/"
  "lumo-devices /lib/udev/rules.d/70\\-lumo\\-key.rules" "lumo-devices \$XDG_RUNTIME_DIR/lumo\\-keysim"
  "lumo-keysim LUMO_KEYSIM_DIR" "lumo-keysim /tmp/lumo\\-keysim\\-<uid>" "lumo-keysim \\-\\-keys"
)
for program in "${programs[@]}"; do
  cases+=("$program LUMO_DEBUG" "$program LUMO_SCREENSHOT" "$program /run/lumo/lumo\\-sem\\-ex_sim.lock"
          "$program /tmp/lumo\\-sem\\-*.lock" "$program /lib/udev/rules.d/70\\-lumo\\-key.rules"
          "$program /tmp/lumo\\-runtime\\-<uid>")
done
# What an installed program reads or writes beside it or in the user's configuration.
if [ ${#programs[@]} -gt 0 ]; then
  cases+=("LumoRemoteAuthTool /usr/bin/Setting.ini" "UpateLumoData XDG_CONFIG_HOME" "UpateLumoData UpateLumoData.ini"
          "ChipIdTool /usr/bin/ID.txt")
fi
for case in "${cases[@]}"; do
  program=${case%% *}
  text=${case#* }
  zcat "$man/$program.1.gz" | grep -qF -e "$text" || fail "$program's manual page does not name $text"
done
# lumo-keysim's page: a short DESCRIPTION, then its long list of options.
zcat "$man/lumo-keysim.1.gz" | awk '
  /^\.SH DESCRIPTION/ { in_description = 1; next }
  /^\.SH OPTIONS/ { options = 1; in_description = 0 }
  in_description { lines++ }
  END { exit !(options && lines > 0 && lines <= 12) }' ||
  fail "lumo-keysim's manual page has no short DESCRIPTION before its OPTIONS"

# The maintainer scripts: in the package, and an install where systemd-tmpfiles fails
# (a chroot, a container) is no failed install. They run on a temporary root
# (DPKG_ROOT) with stand-ins of the tools: nothing of this machine is touched, and an
# install into another root leaves this machine's devices to its udev.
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
! grep -q '^udevadm' "$work/calls.txt" || fail "postinst ran udevadm for the root $machine: $(cat "$work/calls.txt")"
# lock_folders_test runs the scripts of the build tree: they are these.
for script in postinst postrm; do
  cmp -s "$control/$script" "$build/package-files/control/$script" || fail "the package's $script is not the build's"
done

bin=$root/usr/bin
"$bin/lumo-keysim" --help >"$work/keysim-help.txt" || fail "the unpacked lumo-keysim --help failed"
grep -q '^Usage: lumo-keysim' "$work/keysim-help.txt" || fail "lumo-keysim --help printed no usage"
for tool in lumo-devices lumo-keysim; do
  printed=$("$bin/$tool" --version) || fail "$tool --version failed"
  [ "$printed" = "$tool $version" ] || fail "$tool --version printed '$printed', not '$tool $version'"
done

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

# The width and height of a PNG file (its IHDR chunk), as WxH; nothing for another file.
png_size() {
  local header
  header=$(od -An -v -tx1 -N24 "$1" | tr -d ' \n')
  [ "${header:0:16}" = 89504e470d0a1a0a ] && [ "${header:24:8}" = 49484452 ] || return 0
  echo "$((16#${header:32:8}))x$((16#${header:40:8}))"
}
# The sizes of the hicolor theme at which a menu icon is drawn.
icon_sizes=(16 22 24 32 48 64 128 256)

# A desktop entry is named by what its program does, in English and Chinese, and names
# an icon of the theme that the package holds at each size.
for entry in "$root"/usr/share/applications/*.desktop; do
  [ -e "$entry" ] || continue
  entry_name=$(sed -n 's/^Name=//p' "$entry")
  exec_name=$(sed -n 's/^Exec=//p' "$entry")
  [ -n "$entry_name" ] && [ "$entry_name" != "$exec_name" ] ||
    fail "$(basename "$entry") is named '$entry_name', not by what $exec_name does"
  grep -q '^Name\[zh_CN\]=.' "$entry" || fail "$(basename "$entry") has no Name[zh_CN]"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [[ "$icon" =~ ^[a-z0-9][a-z0-9.-]*$ && "$icon" != *.png ]] ||
    fail "$(basename "$entry") names no icon of the theme: Icon='$icon'"
  for size in "${icon_sizes[@]}"; do
    png=usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
    [ -f "$root/$png" ] || fail "$(basename "$entry") names the icon $icon, and the package holds no /$png"
    drawn=$(png_size "$root/$png")
    [ "$drawn" = "${size}x${size}" ] || fail "/$png is no ${size}x${size} PNG file (${drawn:-not PNG})"
  done
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "desktop-file-validate refused $(basename "$entry")"
  fi
done

# The hardening of Debian's packages, seen in each binary: full RELRO with bindnow,
# position-independent executables, and fortified calls in a binary that calls a C
# library function with a checked variant (as lintian counts them: memcpy, memmove and
# memset, often proven safe by the compiler, not).
hardened=false
grep -qx 'LUMO_HARDENING:BOOL=ON' "$build/CMakeCache.txt" && hardened=true
if $hardened; then
  fortifiable='^(strcpy|strncpy|stpcpy|strcat|strncat|sprintf|snprintf|vsprintf|vsnprintf|fprintf|vfprintf|printf|read|pread|pread64|fgets|fread|realpath|getcwd|readlink|poll|wcscpy)$'
  mapfile -t elves < <(find "$root/usr/bin" "$root/usr/lib/lumo-system" -type f -exec sh -c 'head -c 4 "$1" | grep -q ELF' _ {} \; -print)
  [ ${#elves[@]} -gt 0 ] || fail "the package holds no binary"
  for elf in "${elves[@]}"; do
    file=${elf#"$root"/}
    readelf -lW "$elf" | grep -q GNU_RELRO || fail "/$file has no RELRO"
    readelf -dW "$elf" | grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW|\(BIND_NOW\)' || fail "/$file is not bound now"
    case $file in
      usr/bin/*) readelf -hW "$elf" | grep -q 'Type:.*DYN' || fail "/$file is no position-independent executable" ;;
    esac
    symbols=$(readelf --dyn-syms -W "$elf" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }')
    if grep -Eq "$fortifiable" <<<"$symbols"; then
      grep -Eq '^__.*_chk$' <<<"$symbols" || fail "/$file calls no fortified function"
    fi
  done
  echo "package_test: every binary is hardened (RELRO, bindnow, PIE, fortify)"
else
  echo "package_test: $build was configured without LUMO_HARDENING: the binaries' hardening is not checked"
fi

if command -v lintian >/dev/null; then
  lintian --pedantic -I --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
  cat "$work/lintian.txt"
  if grep -q '^E:' "$work/lintian.txt"; then
    fail "lintian reports errors"
  fi
  if $hardened && grep -q ' hardening-' "$work/lintian.txt"; then
    fail "lintian finds binaries without hardening"
  fi
fi
echo "package_test: the unpacked package runs"
