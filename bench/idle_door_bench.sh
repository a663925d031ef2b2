#!/usr/bin/env bash
# The wall door idle at its menu: starts pinbod (maintenance log-on, /F) in a scratch copy
# of node/ under tmux at 80x25, lets it sit for 20 s, and reports the CPU it used as a
# share of one core and how often it woke up, then quits it with q.
# CPU time comes from /proc/<pid>/schedstat (nanoseconds, not 10 ms clock ticks); a
# wake-up is a context switch, voluntary or not, from /proc/<pid>/status.
# Goals: under 0.1% of one core, at most 25 wake-ups a second. Then the same is measured
# of a plain loop sleeping 100 ms at a time, as often as the quiet door wakes: what a
# wake-up costs on this machine in the same run.
#
#   bench/idle_door_bench.sh [path to pinbod]     (default build/bin/pinbod)
#   IDLE_SECONDS=60 bench/idle_door_bench.sh       (a longer sitting)
#
# Prints RESULT<TAB>what<TAB>measured<TAB>goal rows on stdout.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="$(realpath "${1:-$root/build/bin/pinbod}")"
seconds="${IDLE_SECONDS:-20}"
[ -x "$program" ] || { echo "idle_door: no program at $program" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/pinbod-idle.XXXXXX")"
socket="$work/tmux.sock"
tmux_() { tmux -S "$socket" "$@"; }
cleanup() {
  tmux_ kill-server 2>/dev/null || true
  [ -z "${sleeper:-}" ] || kill "$sleeper" 2>/dev/null || true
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

# Time on the CPU in nanoseconds, summed over the process's threads.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ sum += $1 } END { printf "%d", sum }'; }
wakeups() {
  awk '/^(non)?voluntary_ctxt_switches/ { sum += $2 } END { print sum }' "/proc/$1/status"
}
now_ns() { date +%s%N; }
# "CPU-ns wake-ups elapsed-ns" of process $1 over $seconds.
sitting() {
  local cpu="$(cpu_ns "$1")" woke="$(wakeups "$1")" start="$(now_ns)"
  sleep "$seconds"
  echo "$(($(cpu_ns "$1") - cpu)) $(($(wakeups "$1") - woke)) $(($(now_ns) - start))"
}

read -r door_cpu door_switches door_ns <<<"$(sitting "$pid")"

tmux_ send-keys q
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && echo "idle_door: the door did NOT end with q" >&2

# The floor in the same run: a plain loop that sleeps 100 ms at a time wakes as often as
# the quiet door and costs what a wake-up costs on this machine.
python3 -c 'import time
while True: time.sleep(0.1)' &
sleeper=$!
sleep 1
read -r floor_cpu floor_switches floor_ns <<<"$(sitting "$sleeper")"
kill "$sleeper"

awk -v cpu="$door_cpu" -v switches="$door_switches" -v ns="$door_ns" \
  -v floor_cpu="$floor_cpu" -v floor_switches="$floor_switches" -v floor_ns="$floor_ns" '
  BEGIN {
    elapsed = ns / 1e9
    printf "idle_door: %.1f s idle at the menu, %.3f ms on the CPU, %d context switches\n",
           elapsed, cpu / 1e6, switches > "/dev/stderr"
    printf "RESULT\tidle at the menu, CPU (local session, %.0f s)\t%.4f%% of a core\tunder 0.1%%\n",
           elapsed, cpu / ns * 100
    printf "RESULT\tidle at the menu, wake-ups (local session, %.0f s)\t%.1f a second\tat most 25 a second\n",
           elapsed, switches / elapsed
    printf "RESULT\ta plain loop sleeping 100 ms at a time, CPU (%.0f s, same run)\t%.4f%% of a core, %.1f wake-ups a second\t—\n",
           floor_ns / 1e9, floor_cpu / floor_ns * 100, floor_switches / (floor_ns / 1e9)
  }'
