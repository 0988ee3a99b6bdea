#!/usr/bin/env bash
# A start that fails for a missing mesh ends, every time, even while every
# core is busy: after its two boxes are dismissed the game is gone within a
# few seconds, with exit status 1. A start that left the OpenGL device alive
# for the display to close under it could wait there for good, now and then.
set -u
source "$(dirname "$0")/tools/lib.sh"

runs=20
# The meshes the scene loads first, in the middle and last: the scene is
# empty, half built or all but complete when its load stops.
meshes=(wall.X tower.X AItank_tower.X lobby_skybox.x)

# One busy loop a core, for the whole test; they go with the game at the end,
# and none outlives its time limit even if this script is killed.
busy=()
stop_busy() {
  local pid
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null; done
  busy=()
}
trap 'stop_busy; cleanup' EXIT

copies=()
for mesh in "${meshes[@]}"; do
  use_run_copy
  mv "$run_dir" "$work/without-$mesh"
  rm "$work/without-$mesh/$mesh"
  copies+=("$work/without-$mesh")
done

for _ in $(seq "$(nproc)"); do
  timeout 150 bash -c 'while :; do :; done' &
  busy+=($!)
done

for run in $(seq 1 "$runs"); do
  i=$(( (run - 1) % ${#meshes[@]} ))
  mesh=${meshes[$i]}
  run_dir=${copies[$i]}
  echo "run $run, without $mesh"
  start_game
  for text in "X mesh loading FAILED: $mesh" "Unable to create GameObjects: $mesh"; do
    wait_for_box "$text"
    dismiss_box
  done
  # The last box is gone: the game has nothing left to do but end.
  wait_for_exit 5
  ((exit_code == 1)) || fail "the failed start ended with status $exit_code, not 1"
done
echo "failed_start_busy: $runs failed starts on $(nproc) busy cores, each ended with status 1"
