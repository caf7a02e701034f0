#!/usr/bin/env bash
# The main job, on a fresh machine: build, lay out an installation folder and an emulated machine,
# start a local SMTP server and the printer simulator, and follow one printer through a paper jam:
#   1. "orvek Notification" collects while the mono printer is jammed; its follow-up list starts
#      the mailer, which sends an error notification;
#   2. the jam is cleared and the next collection brings the "resolved" mail;
#   3. "orvek Ravlin" collects the device report, which the mailer sends as a CSV attachment.
# Every mail goes to the local SMTP server on 127.0.0.1; the script shows what arrived.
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

pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT

# A local SMTP server (Debian's python3-aiosmtpd) that files every mail it receives.
mailbox=$demo/mailbox
/usr/bin/python3 "$root/tests/support/smtp_sink.py" --mailbox "$mailbox" --ready "$demo/smtp.ready" 2>"$demo/smtp.log" &
pids+=($!)

# Three simulated printers: the mono laser with a paper jam, the colour laser, and the mono laser
# again as it answers once the jam is cleared.
sed 's/^CODE=10001$/CODE=40022/; s/^DISPLAY="Ready"$/DISPLAY="Paper Jam"/' \
    "$install_dir/pjlsim-profiles/mono-laser.profile" > "$demo/mono-laser-jammed.profile"
ready=$demo/pjlsim.ready
"$install_dir/pjlsim" --printer "$demo/mono-laser-jammed.profile:0" \
                      --printer "$install_dir/pjlsim-profiles/colour-laser.profile:0" \
                      --printer "cleared=$install_dir/pjlsim-profiles/mono-laser.profile:0" \
                      --ready-file "$ready" --log "$demo/pjlsim.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$ready" ] && [ -s "$demo/smtp.ready" ] && break; sleep 0.1; done
[ -s "$ready" ] || { echo "demo: the printer simulator did not start" >&2; exit 1; }
[ -s "$demo/smtp.ready" ] || { echo "demo: the SMTP server did not start (see $demo/smtp.log)" >&2; exit 1; }
jammed_port=$(sed -n 1p "$ready" | awk '{print $NF}')
colour_port=$(sed -n 2p "$ready" | awk '{print $NF}')
cleared_port=$(sed -n 3p "$ready" | awk '{print $NF}')
smtp_port=$(cat "$demo/smtp.ready")

# Declare the ports and the printers installed on them, as an administrator would.
"$install_dir/zmachine" spool add-port "LPT1:" "socket://127.0.0.1:$jammed_port"
"$install_dir/zmachine" spool add-port "USB001" "socket://127.0.0.1:$colour_port"
"$install_dir/zmachine" spool add-printer "Velmora LX-4200" "LPT1:"
"$install_dir/zmachine" spool add-printer "Velmora CX-5300" "USB001"
"$install_dir/zmachine" spool list

# The mailer's settings, as the settings program would write them.
printf '%s\r\n' "[SMTPSERVER]" "SMTP Server Address=127.0.0.1" "SMTP Server Port Number=$smtp_port" \
  "From Address=zentari@pc-one.example" \
  "[NOTIFICATION]" "Notification=ON" "Email Address=printer-admin@example.com" \
  "[REPORT]" "Email Report=ON" "Email Address=printer-admin@example.com" "Report Format=CSV" \
  "Subject=[Zentari] Local Devices Report %FILEFORMAT%" > "$install_dir/Dovrin.ini"

mails() { find "$mailbox" -mindepth 1 -maxdepth 1 -type d ! -name '*.part' 2>/dev/null | wc -l; }
# The data files carry times in seconds: a new collection must be in a later second to be new.
next_second() { local now; now=$(date +%s); while [ "$(date +%s)" = "$now" ]; do sleep 0.05; done; }
# Runs a collection; its follow-up list starts the mailer, which we wait for by its mails.
collect() {
  local profile=$1 expected=$2
  echo
  echo "=== orvek $profile"
  set +e
  "$install_dir/orvek" "$profile"
  echo "exit code $?"
  set -e
  for _ in $(seq 300); do [ "$(mails)" -ge "$expected" ] && break; sleep 0.1; done
  echo "mails in the mailbox: $(mails)"
}

collect Notification 1
echo
echo "=== notification.dat"
tr -d '\r' < "$install_dir/notification.dat"

echo
echo "=== the paper jam is cleared"
"$install_dir/zmachine" spool add-port "LPT1:" "socket://127.0.0.1:$cleared_port"
next_second
collect Notification 2

next_second
collect Ravlin 3
echo
echo "=== Ravlin.dat"
tr -d '\r' < "$install_dir/Ravlin.dat"

echo
echo "=== the local SMTP server's mailbox"
for mail in $(find "$mailbox" -mindepth 1 -maxdepth 1 -type d ! -name '*.part' | sort); do
  echo
  echo "--- $(basename "$mail")"
  echo "From:    $(sed -n 1p "$mail/envelope")"
  echo "To:      $(sed -n '2,$p' "$mail/envelope" | paste -sd, -)"
  echo "Subject: $(cat "$mail/subject")"
  echo
  cat "$mail/body"
  [ -z "$(tail -c1 "$mail/body")" ] || echo
  n=0
  while IFS= read -r name; do
    n=$((n + 1))
    echo "[attachment: $name]"
    tr -d '\r' < "$mail/attachment.$n"
  done < "$mail/attachments"
done
