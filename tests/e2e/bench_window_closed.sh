#!/usr/bin/env bash
# A benchmark whose window goes before it is done, by its close box or by a
# termination signal (which SDL turns into a close), stops within seconds,
# with a non-zero status and none of its "name value" figure lines: a run
# that goes on without a window times nothing worth reporting.
set -u
bench_dir=$(dirname "$1")
close_window=$3
work=$(mktemp -d)
bench_pid=
trap '[[ -n "$bench_pid" ]] && kill -9 "$bench_pid" 2>/dev/null; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- its output (last lines):" >&2
  tail -n 15 "$work/out" "$work/err" >&2 2>/dev/null
  exit 1
}

# program and arguments | how its window goes | the line it prints once it is
# playing (bench_game_frame's comes after its rounds, before 30 s of play alone)
cases=(
  "bench_memory gl 10|signal|memory: play on the OpenGL device"
  "bench_memory gl 10|close box|memory: play on the OpenGL device"
  "bench_game_frame 1 30|signal|  in play: "
  "bench_game_frame 1 30|close box|  in play: "
)

for entry in "${cases[@]}"; do
  IFS='|' read -r command how playing <<<"$entry"
  name="$command, window closed by $how"
  read -r -a argv <<<"$command"
  [[ -x "$bench_dir/${argv[0]}" ]] || fail "$name: $bench_dir/${argv[0]} is not built"
  # Line-buffered, so that what it printed before it was stopped is in the file.
  stdbuf -oL "$bench_dir/${argv[0]}" "${argv[@]:1}" >"$work/out" 2>"$work/err" &
  bench_pid=$!

  window=
  for _ in $(seq 1 300); do
    window=$(xdotool search --onlyvisible --name '^Treadmoor$' 2>/dev/null | head -n 1)
    [[ -n "$window" ]] && break
    kill -0 "$bench_pid" 2>/dev/null || fail "$name: it ended before its window appeared"
    sleep 0.1
  done
  [[ -n "$window" ]] || fail "$name: no window titled Treadmoor appeared"
  for _ in $(seq 1 300); do
    grep -q -F -- "$playing" "$work/out" && break
    kill -0 "$bench_pid" 2>/dev/null || fail "$name: it ended before it was playing"
    sleep 0.1
  done
  grep -q -F -- "$playing" "$work/out" || fail "$name: it was not playing 30 s after its window appeared"
  kill -0 "$bench_pid" 2>/dev/null || fail "$name: it ended on its own before its window was closed"

  if [[ "$how" == signal ]]; then
    kill -TERM "$bench_pid"
  else
    "$close_window" "$window"
  fi
  for _ in $(seq 1 100); do
    kill -0 "$bench_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$bench_pid" 2>/dev/null && fail "$name: still running 10 s after its window was closed"
  wait "$bench_pid"
  status=$?
  bench_pid=
  ((status != 0)) || fail "$name: it ended with status 0, as if its run were complete"
  ((status < 128)) || fail "$name: it was killed by signal $((status - 128)) instead of stopping"
  figures=$(grep -E '^[a-z_/]+ -?[0-9.]+$' "$work/out")
  [[ -z "$figures" ]] || fail "$name: it printed figures: $figures"
done
echo "bench_window_closed: every benchmark stops without figures when its window is closed"
