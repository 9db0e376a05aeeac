#!/usr/bin/env bash
# Runs one step of CI (scripts/ci.mk) and notes how it went, for the table scripts/test.sh prints:
#   bash scripts/ci-step.sh NAME TITLE COMMANDS
# COMMANDS run in bash with errexit and pipefail. Their output is shown and kept in
# $TARVO_CI_LOGS/NAME.log; NAME.time holds "status start end processor title", the times in
# seconds since $TARVO_CI_T0 and the processor time being user + system of all its processes.
set -uo pipefail
name=$1 title=$2 commands=$3
logs=${TARVO_CI_LOGS:?run by scripts/test.sh}
t0=${TARVO_CI_T0:-$EPOCHSECONDS}
# make's options are not meant for the Makefiles the step's builds run.
unset MAKEFLAGS MFLAGS MAKELEVEL
start=$((EPOCHSECONDS - t0))
# make shows a step's output once it has ended; the start is shown as it happens, so that a long
# step is seen running.
# The step's own processes do not get that stream: a server one of them leaves running (Wine's)
# would keep it open.
if [[ -n ${TARVO_CI_PROGRESS_FD:-} ]]; then
  echo "-- $title: started at $start s" >&"$TARVO_CI_PROGRESS_FD"
  exec {TARVO_CI_PROGRESS_FD}>&-
  unset TARVO_CI_PROGRESS_FD
fi
echo "== $title =="
bash -euo pipefail -c "$commands" 2>&1 | tee "$logs/$name.log"
status=${PIPESTATUS[0]}
end=$((EPOCHSECONDS - t0))
# "times" must run in this shell, not in a command substitution, hence the file.
times >"$logs/$name.times"
cpu=$(awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%d\n", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' \
  "$logs/$name.times")
echo "-- $title: $((end - start)) s, processor $cpu s$( ((status == 0)) || echo ", FAILED (status $status)")"
echo "$status $start $end $cpu $title" >"$logs/$name.time"
exit "$status"
