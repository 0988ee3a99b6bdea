#!/usr/bin/env bash
# A screen picture that is missing does not trap the player: asking to leave
# play brings up one box that names the file, Return dismisses it, no other
# box follows, and the way out (Y, then ESC on the menu) still works.
set -u
source "$(dirname "$0")/tools/lib.sh"
picture=./textures/screens/Exit.jpg

use_run_copy
rm "$run_dir/$picture"
start_game
wait_for_picture Menu
press_until g screen_shows GetReady
wait_for_picture_gone GetReady 10

press_until Escape box_shows "failed: $picture"
region=$(window_region "$box_window")
screenshot "$work/box.png"

dismiss_box
sleep 2   # many frames of the exit question
[[ -z "$(box_windows)" ]] || fail "another box came up after the first was dismissed"
screenshot "$work/after.png"
# With no picture for the exit question its frame is the plain clear: the box
# stood out of it by its button and its text, and is gone from it now.
shown=$(region_difference "$work/box.png" "$work/after.png" "$region")
((shown > 100)) || fail "no box was to be seen on the screen ($shown pixels changed where it stood)"
boxes=$(grep -c -F "error: failed" "$game_log")
((boxes == 1)) || fail "the picture's failure was shown $boxes times"

press_until y screen_shows Menu
quit_from_menu
echo "missing_picture: one box naming $picture, dismissed with Return; Y and ESC still lead out"
