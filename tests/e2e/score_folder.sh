#!/usr/bin/env bash
# "score.txt" is a folder: the game does not hang reading it. It starts,
# says why it cannot read the scores, comes to the menu once the box is
# dismissed, and ends with ESC as usual.
set -u
source "$(dirname "$0")/tools/lib.sh"

use_run_copy
rm "$run_dir/score.txt"
mkdir "$run_dir/score.txt"
start_game
wait_for_box "Can't read the score file"
dismiss_box
wait_for_picture Menu 20
[[ -z "$(box_windows)" ]] || fail "a box came up again on the menu"
(( $(log_count "Can't read the score file") == 1 )) || fail "the score file's box came up more than once"
quit_from_menu
echo "score_folder: \"Can't read the score file\" once, then the menu; ESC leaves"
