#!/usr/bin/env bash
# The terrain's height map is missing: one box names the file, and once it is
# dismissed the game ends before its menu with a failure status, as any
# start-up that failed for a file does.
set -u
source "$(dirname "$0")/tools/lib.sh"
map=./textures/terrainTEX/map.raw

use_run_copy
rm "$run_dir/$map"
start_game
wait_for_box "readRawFile - FAILED: $map"
dismiss_box
wait_for_exit 10
# stderr keeps a "caption: text" line for every box.
boxes=$(grep -c -E '^(Error|ERROR|error): ' "$game_log")
((boxes == 1)) || fail "$boxes boxes came up, not the height map's alone"
[[ "$exit_code" == 1 ]] || fail "a start-up without its height map ended with status $exit_code, not 1"
echo "missing_map: one box naming $map, then exit status $exit_code"
