#!/usr/bin/env bash
# A mesh that the scene needs at start is missing: the mesh's own box, then
# "Unable to create GameObjects", each naming the file and dismissed with
# Return, and the game ends with a failure status instead of pretending all
# went well.
set -u
source "$(dirname "$0")/tools/lib.sh"

use_run_copy
rm "$run_dir/wall.X"
start_game
for text in "X mesh loading FAILED: wall.X" "Unable to create GameObjects: wall.X"; do
  wait_for_box "$text"
  dismiss_box
done
wait_for_exit 10
for text in "X mesh loading FAILED" "Unable to create GameObjects"; do
  (( $(log_count "$text") == 1 )) || fail "the box \"$text\" came up $(log_count "$text") times"
done
[[ "$exit_code" == 1 ]] || fail "a start-up that failed ended with exit code $exit_code, not 1"
echo "missing_mesh: the mesh's box and \"Unable to create GameObjects\", then exit code $exit_code"
