#!/usr/bin/env bash
# The main job, on a fresh machine: the whole product, installed and left to run on its own.
#   1. build, and take the release folder the build lays out (the installation media);
#   2. make a new emulated machine, two simulated printers (one with a paper jam) on its ports, and
#      a local SMTP server;
#   3. install silently from the media ("Install -p 11562 -l ... -c ..."), as an administrator's
#      script would, and boot the machine: the agent service and the scheduler's service start;
#   4. act as the management server: read the agent's identity and give it a collection schedule;
#   5. the machine's clock runs a minute per second, so the schedule soon falls due: the hourly
#      notification check (minute 40) and the scheduled device report (minute 42) collect from
#      the printers, and the mailer sends an error notification and the report;
#   6. fetch the device data file from the agent, show the data files and the mailbox;
#   7. uninstall in both phases (the second at the next log-on): only data and settings stay
#      until the log-on, then the installation is gone.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/setup.sh
scripts/build.sh default

demo=$root/build/demo
rm -rf "$demo"
mkdir -p "$demo"
# The installation media, and the tools that are not part of the product: the machine's
# administration tool, the printer simulator and the management server's console.
media=$demo/media
cp -r "$root/build/default/release" "$media"
tools=$root/build/default/zentari
zmachine=$tools/zmachine
console=$tools/zentari-console
export ZENTARI_MACHINE=$demo/machine
step() { echo; echo "=== $*"; }

"$zmachine" init

pids=()
stop_everything() {
  "$zmachine" service stop KalviSvc >/dev/null 2>&1 || true
  "$zmachine" service stop ZNTA_Agent >/dev/null 2>&1 || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap stop_everything EXIT

step "printers and a mail server"
mailbox=$demo/mailbox
/usr/bin/python3 "$root/tests/support/smtp_sink.py" --mailbox "$mailbox" --ready "$demo/smtp.ready" 2>"$demo/smtp.log" &
pids+=($!)
sed 's/^CODE=10001$/CODE=40022/; s/^DISPLAY="Ready"$/DISPLAY="Paper Jam"/' \
    "$tools/pjlsim-profiles/mono-laser.profile" > "$demo/mono-laser-jammed.profile"
ready=$demo/pjlsim.ready
"$tools/pjlsim" --printer "$demo/mono-laser-jammed.profile:0" \
                --printer "$tools/pjlsim-profiles/colour-laser.profile:0" \
                --ready-file "$ready" --log "$demo/pjlsim.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$ready" ] && [ -s "$demo/smtp.ready" ] && break; sleep 0.1; done
[ -s "$ready" ] || { echo "demo: the printer simulator did not start" >&2; exit 1; }
[ -s "$demo/smtp.ready" ] || { echo "demo: the SMTP server did not start (see $demo/smtp.log)" >&2; exit 1; }
"$zmachine" spool add-port "LPT1:" "socket://127.0.0.1:$(sed -n 1p "$ready" | awk '{print $NF}')"
"$zmachine" spool add-port "USB001" "socket://127.0.0.1:$(sed -n 2p "$ready" | awk '{print $NF}')"
"$zmachine" spool add-printer "Velmora LX-4200" "LPT1:"
"$zmachine" spool add-printer "Velmora CX-5300" "USB001"
"$zmachine" spool list

step "silent installation from the media"
# The agent's command port: 11562 as usual, or a free one when another agent holds it already.
agent_port=$(/usr/bin/python3 -c '
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
try:
    s.bind(("0.0.0.0", 11562))
except OSError:
    s.bind(("0.0.0.0", 0))
print(s.getsockname()[1])')
ls "$media" "$media/files"
set +e
"$media/Install" -p "$agent_port" -l "Lab 2, second floor" -c "Printer Admin"
result=$?
set -e
echo "installer result $result (1: installed)"
[ "$result" -eq 1 ] || exit 1
install_dir=$("$zmachine" reg query HKLM 'Software\Velmora\Zentari\Settings' "Install Dir")
echo "installed into $install_dir:"
ls "$install_dir"

# The mail settings, as the settings program would store them: the local SMTP server, an error
# notification and a CSV device report to the printer administrator.
printf '%s\r\n' "[SMTPSERVER]" "SMTP Server Address=127.0.0.1" "SMTP Server Port Number=$(cat "$demo/smtp.ready")" \
  "From Address=zentari@pc-one.example" \
  "[NOTIFICATION]" "Notification=ON" "Email Address=printer-admin@example.com" \
  "[REPORT]" "Email Report=ON" "Email Address=printer-admin@example.com" "Report Format=CSV" \
  "Subject=[Zentari] Local Devices Report %FILEFORMAT%" > "$install_dir/Dovrin.ini"

step "the machine's clock runs a minute per second from 08:32, and the machine boots on it"
# (The placeholder driver ZoVod has nothing to start on the emulated machine.)
"$zmachine" clock set "2026-03-02 08:32:00" --rate 60
"$zmachine" boot || true
"$zmachine" service query

step "the management server: the agent's identity, and a collection schedule at minute 42"
"$console" --port "$agent_port" add 127.0.0.1
"$console" --port "$agent_port" set-schedule 127.0.0.1 "D*/*/*_*:42"
echo "--- kalvi.ini as the agent wrote it"
tr -d '\r' < "$install_dir/kalvi.ini"

mails() { find "$mailbox" -mindepth 1 -maxdepth 1 -type d ! -name '*.part' 2>/dev/null | wc -l; }
# The notification check falls due at 08:40 and the report at 08:42, some ten seconds from the
# boot; each collection's follow-up list starts the mailer. Two mails are expected: the paper
# jam, and the device report.
for _ in $(seq 600); do [ "$(mails)" -ge 2 ] && [ -f "$install_dir/Ravlin.dat" ] && break; sleep 0.1; done
"$zmachine" clock show
echo "mails in the mailbox: $(mails)"

step "the device data file, fetched from the agent as the server does"
"$console" --port "$agent_port" fetch 127.0.0.1 | tr -d '\r' | head -20
for file in notification.dat Ravlin.dat; do
  step "$file"
  if [ -f "$install_dir/$file" ]; then tr -d '\r' < "$install_dir/$file" | head -30; else echo "(not written)"; fi
done

step "the local SMTP server's mailbox"
for mail in $(find "$mailbox" -mindepth 1 -maxdepth 1 -type d ! -name '*.part' | sort); do
  echo
  echo "--- $(basename "$mail")"
  echo "From:    $(sed -n 1p "$mail/envelope")"
  echo "To:      $(sed -n '2,$p' "$mail/envelope" | paste -sd, -)"
  echo "Subject: $(cat "$mail/subject")"
  echo
  head -30 "$mail/body"
  n=0
  while IFS= read -r name; do
    n=$((n + 1))
    echo "[attachment: $name]"
    tr -d '\r' < "$mail/attachment.$n" | head -5
  done < "$mail/attachments"
done

step "uninstall, first phase: services stopped and removed, data and settings files stay"
"$install_dir/uninstall" -h
"$zmachine" service query
ls "$install_dir"
step "the next log-on runs the second phase"
"$zmachine" logon
ls "$(dirname "$install_dir")"
echo "(the installation folder is gone)"
