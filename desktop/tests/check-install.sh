#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and checks the installed tree as
# a user meets it: the program starts to its main menu from the installed
# files, pldtool works on an emulated card, the desktop entry and the
# metainfo validate, and the udev rule pldtool writes parses. Then an install
# into a home folder, whose share folder holds the user's data folder: the
# install and a second one leave the user's files alone, and a damaged
# Master.dat there is replaced from the installed template when asked. Last,
# the installed help's links and the commands it quotes (check-help.py).
#   check-install.sh BUILD_DIR PREFIX APP_ID SHARE_NAME
set -euo pipefail
build=$1 prefix=$2 id=$3 sharename=$4

scratch=$(mktemp -d)
program_pid=
xvfb_pid=
cleanup() {
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then kill -KILL "$program_pid"; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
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
         share/$sharename/Master.dat share/$sharename/MKENL-New.dat share/$sharename/CardInitial.dat share/$sharename/help/1.html \
         share/$sharename/help/index.html "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"; do
  [ -e "$root/$f" ] || fail "missing $f"
done
[ -d "$root/share/$sharename/音声サンプル" ] || fail "missing the sample voice folder"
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

# Waits until the program started as $program_pid shows its main menu on the
# data folder $1: the main menu opens a new settings set, so the working
# database appears. A first start copies the sample voices once the menu has
# painted; the folder appears whole, by a rename.
wait_for_menu() {
  for _ in $(seq 1 600); do
    [ -e "$1/MKENL-PC.dat" ] && [ -e "$1/音声サンプル" ] && return 0
    kill -0 "$program_pid" 2>/dev/null || { cat "$scratch/program.log"; fail "the program ended at start"; }
    sleep 0.1
  done
  cat "$scratch/program.log"
  fail "no main menu within 60 s"
}
# Ends the program with SIGTERM, as a logout does; from its main menu with
# nothing changed it removes the working database of data folder $1.
end_program() {
  kill -TERM "$program_pid"
  local rc=0
  wait "$program_pid" || rc=$?
  program_pid=
  [ "$rc" -eq 0 ] || { cat "$scratch/program.log"; fail "the program ended with $rc on SIGTERM"; }
  [ ! -e "$1/MKENL-PC.dat" ] || fail "the program did not end from its main menu"
}

step "the installed program starts to its main menu"
home="$scratch/home"
env QT_QPA_PLATFORM=offscreen MK586ENL_HOME="$home" PLD740_CARD_IMAGE="$card" \
    "$root/bin/MK586ENL" >"$scratch/program.log" 2>&1 &
program_pid=$!
wait_for_menu "$home"
for f in Master.dat CardInitial.dat 音声サンプル; do
  [ -e "$home/$f" ] || fail "the data folder was not seeded with $f"
done
cmp -s "$root/share/$sharename/CardInitial.dat" "$home/CardInitial.dat" || fail "CardInitial.dat is not the installed one"
# The first new set was written out from the installed ready copy: a build
# would have kept a copy of its own in its place.
cmp -s "$root/share/$sharename/MKENL-New.dat" "$home/MKENL-New.dat" || fail "the installed ready copy was not taken"
end_program "$home"
cat "$scratch/program.log"

step "an install into the home folder keeps out of the user's data"
# A user without root installs into ~/.local, the parent of the default data
# folder ($XDG_DATA_HOME/MK586ENL = ~/.local/share/MK586ENL).
user="$scratch/user"
local_prefix="$user/.local"
data="$local_prefix/share/MK586ENL"
as_user=(env -u MK586ENL_HOME -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$user")
install_home() {
  "${as_user[@]}" cmake --install "$build" --prefix "$local_prefix" >"$scratch/install-home.log" \
    || { cat "$scratch/install-home.log"; fail "cmake --install into the home folder"; }
  ! grep -F "$data/" "$scratch/install-home.log" || fail "the install wrote into the data folder"
}
install_home
[ -e "$local_prefix/share/$sharename/Master.dat" ] || fail "missing the installed Master.dat under ~/.local"
[ ! -e "$data" ] || fail "the install made the data folder"
"${as_user[@]}" QT_QPA_PLATFORM=offscreen PLD740_CARD_IMAGE="$card" "$local_prefix/bin/MK586ENL" >"$scratch/program.log" 2>&1 &
program_pid=$!
wait_for_menu "$data"
end_program "$data"
# The line defaults saved (既定値として保存 → はい) are kept in the data
# folder's Master.dat, as is the welcome window's first-start mark.
sqlite3 "$data/Master.dat" "UPDATE tblSetting SET fldValue = fldValue + 1 WHERE fldSetType = 1
                            AND fldSetNo = (SELECT MIN(fldSetNo) FROM tblSetting WHERE fldSetType = 1)"
cp "$data/Master.dat" "$scratch/saved-Master.dat"
! cmp -s "$data/Master.dat" "$local_prefix/share/$sharename/Master.dat" || fail "the saved defaults did not change Master.dat"
install_home
cmp -s "$data/Master.dat" "$scratch/saved-Master.dat" || fail "installing again replaced the saved defaults"

step "a damaged Master.dat in that data folder is replaced from the installed template when asked"
# Page 1's b-tree header overwritten: the start's check finds the file damaged.
printf 'damaged-damaged-damaged-damaged' | dd of="$data/Master.dat" bs=1 seek=100 conv=notrunc 2>/dev/null
cp "$data/Master.dat" "$scratch/damaged-Master.dat"
# The two boxes are answered through a real window: the check's message
# (OK), then the offer (はい, Y).
exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 1 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { cat "$scratch/xvfb.log"; fail "Xvfb did not start"; }
export DISPLAY=":$(head -n1 "$scratch/display")"
"${as_user[@]}" QT_QPA_PLATFORM=xcb PLD740_CARD_IMAGE="$card" "$local_prefix/bin/MK586ENL" >"$scratch/program.log" 2>&1 &
program_pid=$!
# Presses key $1 in the next message box of the program's title.
boxes() { xdotool search --onlyvisible --name '^MK-586ENL' 2>/dev/null || true; }
answer_box() {
  local w=
  for _ in $(seq 1 300); do
    w=$(boxes | head -n1)
    [ -n "$w" ] && break
    kill -0 "$program_pid" 2>/dev/null || { cat "$scratch/program.log"; fail "the program ended before its box"; }
    sleep 0.1
  done
  [ -n "$w" ] || fail "no box within 30 s"
  xdotool windowfocus --sync "$w" key "$1"
  for _ in $(seq 1 100); do boxes | grep -qx "$w" || return 0; sleep 0.1; done
  fail "the box stayed"
}
answer_box Return
answer_box y
wait_for_menu "$data"
end_program "$data"
kept=$(find "$data" -maxdepth 1 -name 'Master.dat.damaged-*')
[ -n "$kept" ] && cmp -s "$kept" "$scratch/damaged-Master.dat" || fail "the damaged Master.dat was not kept beside"
sqlite3 "$data/Master.dat" "PRAGMA quick_check" | grep -qx ok || fail "Master.dat was not replaced"
cmp -s "$local_prefix/share/$sharename/Master.dat" "$build/share/$sharename/Master.dat" || fail "the program wrote into its installation"
kill "$xvfb_pid" 2>/dev/null || true
xvfb_pid=

step "the installed help: its links, and the commands it quotes run as written"
# The home install stands for ~/.local, the DESTDIR one for $prefix.
python3 "$(dirname "$0")/check-help.py" "$root/share/$sharename/help" --home "$user" \
  --prefix "$prefix=$root" --scratch "$scratch/help"
echo "install tree OK"
