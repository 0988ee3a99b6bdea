#!/usr/bin/env bash
# A benchmark whose window goes before it is done, by its close box or by a
# termination signal (which SDL turns into a close), stops within seconds,
# with a non-zero status and none of its "name value" figure lines: a run
# that goes on without a window times nothing worth reporting.
set -u
source "$(dirname "$0")/tools/lib.sh"
bench_dir=$(dirname "$game_bin")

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
  game_log="$work/err"
  stdbuf -oL "$bench_dir/${argv[0]}" "${argv[@]:1}" >"$work/out" 2>"$game_log" &
  game_pid=$!
  echo "$name"
  wait_for_window 30
  for _ in $(seq 1 300); do
    grep -q -F -- "$playing" "$work/out" && break
    kill -0 "$game_pid" 2>/dev/null || fail "$name: it ended before it was playing"
    sleep 0.1
  done
  grep -q -F -- "$playing" "$work/out" || fail "$name: it was not playing 30 s after its window appeared"
  kill -0 "$game_pid" 2>/dev/null || fail "$name: it ended on its own before its window was closed"

  if [[ "$how" == signal ]]; then
    kill -TERM "$game_pid"
  else
    "$close_window" "$game_window"
  fi
  wait_for_exit 10
  ((exit_code != 0)) || fail "$name: it ended with status 0, as if its run were complete"
  ((exit_code < 128)) || fail "$name: it was killed by signal $((exit_code - 128)) instead of stopping"
  figures=$(grep -E '^[a-z_/]+ -?[0-9.]+$' "$work/out")
  [[ -z "$figures" ]] || fail "$name: it printed figures: $figures"
done
echo "bench_window_closed: every benchmark stops without figures when its window is closed"
