#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and checks the installed tree as
# a user meets it: the program starts to its main menu from the installed
# files, pldtool works on an emulated card, the desktop entry and the
# metainfo validate, and the udev rule pldtool writes parses.
#   check-install.sh BUILD_DIR PREFIX APP_ID
set -euo pipefail
build=$1 prefix=$2 id=$3

scratch=$(mktemp -d)
program_pid=
cleanup() {
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then kill -KILL "$program_pid"; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "--- $*"; }

step "install into a scratch DESTDIR"
DESTDIR="$scratch/dest" cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" || { cat "$scratch/install.log"; fail "cmake --install"; }
root="$scratch/dest$prefix"
(cd "$scratch/dest" && find . | sort)

step "the installed tree"
for f in bin/MK586ENL bin/pldtool bin/mkprint bin/DozeGard lib/libPld_MkEnl.so lib/libmk_sound_output.so lib/libmk_print_output.so \
         share/MK586ENL/Master.dat share/MK586ENL/MKENL-New.dat share/MK586ENL/CardInitial.dat share/MK586ENL/help/1.html \
         share/MK586ENL/help/index.html "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"; do
  [ -e "$root/$f" ] || fail "missing $f"
done
[ -d "$root/share/MK586ENL/音声サンプル" ] || fail "missing the sample voice folder"
for size in 16 22 24 32 48 64 128 256; do
  icon="$root/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -s "$icon" ] || fail "missing icon $size"
  # PNG signature, then the IHDR's width and height (big-endian).
  [ "$(od -An -tx1 -N8 "$icon" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "icon $size is not a PNG"
  read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$icon")
  [ $(( (w0 << 24) | (w1 << 16) | (w2 << 8) | w3 )) -eq "$size" ] && [ $(( (h0 << 24) | (h1 << 16) | (h2 << 8) | h3 )) -eq "$size" ] \
    || fail "icon $size is not $size x $size"
done
# The programs load the installed control, not the build tree's.
for exe in MK586ENL DozeGard; do
  runpath=$(readelf -d "$root/bin/$exe" | sed -n 's/.*R\(UN\)\?PATH.*\[\(.*\)\]/\2/p')
  [ "$runpath" = '$ORIGIN/../lib' ] || fail "$exe looks for libraries in '$runpath'"
done

step "desktop entry and metainfo"
desktop-file-validate "$root/share/applications/$id.desktop"
grep -qx "Exec=$prefix/bin/MK586ENL" "$root/share/applications/$id.desktop" || fail "Exec is not the installed program"
grep -qx "Icon=$id" "$root/share/applications/$id.desktop" || fail "Icon is not the installed icon"
grep -q '^Name\[ja\]=' "$root/share/applications/$id.desktop" || fail "no Japanese name"
grep -q '^Comment\[ja\]=' "$root/share/applications/$id.desktop" || fail "no Japanese comment"
appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml"

step "pldtool on an emulated card"
pldtool="$root/bin/pldtool"
card="$scratch/card.img"
"$pldtool" create "$card" --chips 75
"$pldtool" -i "$card" format | grep -q '\[0\]' || fail "format"
# A voice file converted as the README says is taken by the control.
sox -n -r 44100 -c 2 -b 16 "$scratch/tone.wav" synth 1.5 sine 440
sox -G "$scratch/tone.wav" -r 8000 -c 1 -e mu-law -b 8 "$scratch/MSG_11.wav"
"$pldtool" -i "$card" write-msg 11 "$scratch/MSG_11.wav" | grep -q '\[0\]' || fail "write-msg"
PLD740_CARD_IMAGE="$card" "$pldtool" dump | grep -qE '^ +11: [0-9]+, 1500$' || fail "channel 11 is not 1.5 s long"
PLD740_CARD_IMAGE="$card" "$pldtool" verify | grep -q '\[0\]' || fail "verify"

step "reader id and udev rule"
export XDG_CONFIG_HOME="$scratch/config"
env -u PLD740_USB_ID "$pldtool" set-reader 1a2b:3c4d
grep -qx 'usb-id=1a2b:3c4d' "$XDG_CONFIG_HOME/MK586ENL/reader.conf" || fail "reader file"
rules="$scratch/70-pld740.rules"
env -u PLD740_USB_ID "$pldtool" udev-rule --install "$rules"
cat "$rules"
if udevadm verify --help >/dev/null 2>&1; then
  udevadm verify "$rules"
else
  echo "skipped udevadm verify: $(command -v udevadm >/dev/null && echo "this udev ($(udevadm --version)) has no verify command" || echo "udevadm is not installed")"
  # Without it, every rule line must still be comma-separated KEY op "value" pairs.
  grep -v '^#' "$rules" | grep -v '^$' | while read -r line; do
    echo "$line" | grep -qE '^([A-Z]+(\{[A-Za-z_]+\})?(==|!=|=|\+=) *"[^"]*"(, *|$))+$' || fail "rule line does not parse: $line"
  done
  grep -q 'ATTR{idVendor}=="1a2b", ATTR{idProduct}=="3c4d", TAG+="uaccess"' "$rules" || fail "rule is not for the configured reader"
fi

step "the installed program starts to its main menu"
home="$scratch/home"
env QT_QPA_PLATFORM=offscreen MK586ENL_HOME="$home" PLD740_CARD_IMAGE="$card" \
    "$root/bin/MK586ENL" >"$scratch/program.log" 2>&1 &
program_pid=$!
# The main menu opens a new settings set: the working database appears. A
# first start copies the sample voices once the menu has painted; the folder
# appears whole, by a rename.
for _ in $(seq 1 600); do
  [ -e "$home/MKENL-PC.dat" ] && [ -e "$home/音声サンプル" ] && break
  kill -0 "$program_pid" 2>/dev/null || { cat "$scratch/program.log"; fail "the program ended at start"; }
  sleep 0.1
done
[ -e "$home/MKENL-PC.dat" ] || { cat "$scratch/program.log"; fail "no main menu within 60 s"; }
for f in Master.dat CardInitial.dat 音声サンプル; do
  [ -e "$home/$f" ] || fail "the data folder was not seeded with $f"
done
cmp -s "$root/share/MK586ENL/CardInitial.dat" "$home/CardInitial.dat" || fail "CardInitial.dat is not the installed one"
# The first new set was written out from the installed ready copy: a build
# would have kept a copy of its own in its place.
cmp -s "$root/share/MK586ENL/MKENL-New.dat" "$home/MKENL-New.dat" || fail "the installed ready copy was not taken"
kill -TERM "$program_pid"
rc=0
wait "$program_pid" || rc=$?
program_pid=
[ "$rc" -eq 0 ] || { cat "$scratch/program.log"; fail "the program ended with $rc on SIGTERM"; }
# An end from the main menu with nothing changed removes the working database.
[ ! -e "$home/MKENL-PC.dat" ] || fail "the program did not end from its main menu"
cat "$scratch/program.log"
echo "install tree OK"
