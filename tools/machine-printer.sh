#!/usr/bin/env bash
# A printing system such as a desktop machine has: a CUPS scheduler of its own (not the machine's)
# with a default queue that prints into a file, for checking that the tests never see or print on
# the machine's printers. Usage:
#   tools/machine-printer.sh start FOLDER   starts it in FOLDER and prints the socket for CUPS_SERVER
#   tools/machine-printer.sh jobs FOLDER    prints how many jobs it has been given
#   tools/machine-printer.sh stop FOLDER    ends it
set -euo pipefail
command="$1"
folder="$2"
socket="$folder/run/cups.sock"
case "$command" in
start)
    mkdir -p "$folder"/{spool,cache,state,log,run,out}
    chmod 755 "$folder"
    if [ "$(id -u)" -eq 0 ]; then user=lp; group=lp; system=root
    else user=$(id -un); group=$(id -gn); system=$group; fi
    cat > "$folder/cupsd.conf" <<CONF
Listen $socket
LogLevel warn
Browsing Off
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
    cat > "$folder/cups-files.conf" <<CONF
ServerRoot $folder
RequestRoot $folder/spool
CacheDir $folder/cache
StateDir $folder/state
TempDir $folder/spool
ErrorLog $folder/log/error_log
AccessLog $folder/log/access_log
PageLog $folder/log/page_log
FileDevice Yes
User $user
Group $group
SystemGroup $system
CONF
    /usr/sbin/cupsd -c "$folder/cupsd.conf" -s "$folder/cups-files.conf"
    for _ in $(seq 100); do
        CUPS_SERVER=$socket lpstat -r >/dev/null 2>&1 && break
        sleep 0.1
    done
    CUPS_SERVER=$socket /usr/sbin/lpadmin -p office -E -v "file://$folder/out/office" \
        -m drv:///sample.drv/generic.ppd 2>/dev/null
    CUPS_SERVER=$socket /usr/sbin/lpadmin -d office
    echo "$socket"
    ;;
jobs)
    CUPS_SERVER=$socket lpstat -W all -o | grep -c . || true
    ;;
stop)
    pkill -f "cupsd -c $folder/cupsd.conf" || true
    ;;
esac
