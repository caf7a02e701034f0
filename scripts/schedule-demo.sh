#!/usr/bin/env bash
# A scheduled collection, on a fresh machine: the service host runs the scheduler as the service
# KalviSvc, the machine's clock runs a minute per second from one minute before 09:00, and the
# rule "D*/*/*_9:00" runs "orvek Ravlin" against a simulated printer.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/setup.sh
scripts/build.sh default

demo=$root/build/schedule-demo
rm -rf "$demo"
mkdir -p "$demo"
install_dir=$demo/Zentari
cp -r "$root/build/default/zentari" "$install_dir"
export ZENTARI_MACHINE=$demo/machine
unset ZENTARI_TIME_SCALE
zmachine() { "$install_dir/zmachine" "$@"; }

zmachine init
ready=$demo/pjlsim.ready
"$install_dir/pjlsim" --printer "$install_dir/pjlsim-profiles/mono-laser.profile:0" \
                      --ready-file "$ready" --log "$demo/pjlsim.log" &
sim=$!
trap 'zmachine service stop KalviSvc >/dev/null 2>&1 || true; kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$ready" ] && break; sleep 0.1; done
[ -s "$ready" ] || { echo "schedule-demo: the printer simulator did not start" >&2; exit 1; }
zmachine spool add-port "LPT1:" "socket://127.0.0.1:$(awk '{print $NF}' "$ready")"
zmachine spool add-printer "Velmora LX-4200" "LPT1:"

printf '[VERSION]\r\nVer=1\r\n[DEBUG]\r\nWindow=1\r\n[RULES]\r\nD*/*/*_9:00\t= orvek.exe Ravlin\r\n' > "$install_dir/kalvi.ini"
zmachine clock set "2026-03-02 08:59" --rate 60
zmachine service create KalviSvc --binpath "\"$install_dir/sundrel\"" --start auto
zmachine boot
zmachine service query KalviSvc

for _ in $(seq 100); do [ -s "$install_dir/Ravlin.dat" ] && break; sleep 0.1; done
echo
echo "=== the scheduler's rule listing"
cat "$ZENTARI_MACHINE/windows/kalvi-window.txt" | tr -d '\r'
echo
echo "=== Ravlin.dat, written by the rule at 09:00 machine time"
if [ -f "$install_dir/Ravlin.dat" ]; then tr -d '\r' < "$install_dir/Ravlin.dat" | head -8; else echo "(not written)"; exit 1; fi
echo
zmachine service stop KalviSvc
