#!/usr/bin/env bash
# The main job, on a fresh machine: build, lay out an installation folder and an emulated machine,
# start the printer simulator with two printers on two ports, run a device-report collection
# ("orvek Ravlin") and a notification collection ("orvek Notification"), and show what they wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/setup.sh
scripts/build.sh default

demo=$root/build/demo
rm -rf "$demo"
mkdir -p "$demo"
install_dir=$demo/Zentari
cp -r "$root/build/default/zentari" "$install_dir"
export ZENTARI_MACHINE=$demo/machine
# Every fixed wait of the programs (ready delays, retry pauses) runs ten times faster.
export ZENTARI_TIME_SCALE=${ZENTARI_TIME_SCALE:-10}

"$install_dir/zmachine" init

# Two simulated printers: a mono laser and a colour laser of our own make.
ready=$demo/pjlsim.ready
"$install_dir/pjlsim" --printer "$install_dir/pjlsim-profiles/mono-laser.profile:0" \
                      --printer "$install_dir/pjlsim-profiles/colour-laser.profile:0" \
                      --ready-file "$ready" --log "$demo/pjlsim.log" &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$ready" ] && break; sleep 0.1; done
[ -s "$ready" ] || { echo "demo: the printer simulator did not start" >&2; exit 1; }
mono_port=$(sed -n 1p "$ready" | awk '{print $NF}')
colour_port=$(sed -n 2p "$ready" | awk '{print $NF}')

# Declare the ports and the printers installed on them, as an administrator would.
"$install_dir/zmachine" spool add-port "LPT1:" "socket://127.0.0.1:$mono_port"
"$install_dir/zmachine" spool add-port "USB001" "socket://127.0.0.1:$colour_port"
"$install_dir/zmachine" spool add-printer "Velmora LX-4200" "LPT1:"
"$install_dir/zmachine" spool add-printer "Velmora CX-5300" "USB001"
"$install_dir/zmachine" spool list

for profile in Ravlin Notification; do
  echo
  echo "=== orvek $profile"
  set +e
  "$install_dir/orvek" "$profile"
  echo "exit code $?"
  set -e
done

for file in Ravlin.dat notification.dat; do
  echo
  echo "=== $file"
  if [ -f "$install_dir/$file" ]; then tr -d '\r' < "$install_dir/$file"; else echo "(not written)"; fi
done
