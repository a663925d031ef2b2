#!/usr/bin/env bash
# The wall door idle at its menu: starts pinbod (maintenance log-on, /F) in a scratch copy
# of node/ under tmux at 80x25, lets it sit for 10 s, and reports the CPU it used as a
# share of one core and how often it woke up, then quits it with q.
# Goals: under 0.1% of one core, at most 25 wake-ups a second.
#
#   bench/idle_door_bench.sh [path to pinbod]     (default build/bin/pinbod)
#   IDLE_SECONDS=30 bench/idle_door_bench.sh       (a longer sitting)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="$(realpath "${1:-$root/build/bin/pinbod}")"
seconds="${IDLE_SECONDS:-10}"
[ -x "$program" ] || { echo "idle_door: no program at $program" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/pinbod-idle.XXXXXX")"
socket="$work/tmux.sock"
tmux_() { tmux -S "$socket" "$@"; }
cleanup() {
  tmux_ kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cp -R "$root/node" "$work/node"
tmux_ new-session -d -x 80 -y 25 -e LANG=C.UTF-8 -e TERM=xterm-256color \
  "cd '$work/node' && exec '$program' /F"
pid="$(tmux_ display-message -p '#{pane_pid}')"

# The menu's choice prompt, 请选择...
for _ in $(seq 200); do
  tmux_ capture-pane -p | grep -q '请选择' && break
  sleep 0.1
done
tmux_ capture-pane -p | grep -q '请选择' || { echo "idle_door: the menu did not appear" >&2; exit 1; }
sleep 2  # past start-up, so that only the idle door is measured

# utime + stime in clock ticks (fields 14 and 15; the name in field 2 may hold blanks).
cpu_ticks() { sed 's/.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }'; }
wakeups() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$pid/status"; }
now_ns() { date +%s%N; }

ticks_before="$(cpu_ticks)"
wakeups_before="$(wakeups)"
start="$(now_ns)"
sleep "$seconds"
ticks_after="$(cpu_ticks)"
wakeups_after="$(wakeups)"
end="$(now_ns)"

tmux_ send-keys q
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
quit="ended with q"
kill -0 "$pid" 2>/dev/null && quit="did NOT end with q"

awk -v ticks="$((ticks_after - ticks_before))" -v hz="$(getconf CLK_TCK)" \
  -v switches="$((wakeups_after - wakeups_before))" -v ns="$((end - start))" -v quit="$quit" '
  BEGIN {
    elapsed = ns / 1e9
    cpuMs = ticks * 1000 / hz
    share = sprintf("%.3f", cpuMs / (elapsed * 1000) * 100) + 0
    rate = switches / elapsed
    printf "idle_door: %.1f s idle at the menu, %s\n", elapsed, quit
    printf "  CPU       %.3f%% of one core (%.0f ms user+system; resolution %.0f ms)  goal < 0.1%%: %s\n",
           share, cpuMs, 1000 / hz, share < 0.1 ? "met" : "MISSED"
    printf "  wake-ups  %.1f a second (%d voluntary context switches)  goal <= 25: %s\n",
           rate, switches, rate <= 25 ? "met" : "MISSED"
  }'
