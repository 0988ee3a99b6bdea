#!/usr/bin/env bash
# One whole game, played through the window only: from the menu into play,
# waiting at the start under the enemy tank's fire until the last life is
# lost, the name typed on the keyboard, the scores screen with the new row;
# then a second start of the game shows the same row, read back from the file.
set -u
source "$(dirname "$0")/tools/lib.sh"
# Where the name and the score of the first row are written over the scores picture.
name_cell=215x50+300+170
score_cell=150x50+525+170

# B from the scores screen to the menu, and ESC there.
leave_the_scores() {
  press_until b screen_shows Menu
  quit_from_menu
}

use_run_copy   # a fresh, empty score table
start_game
started=$SECONDS
wait_for_picture Menu
press_until g screen_shows GetReady
wait_for_picture_gone GetReady 10

# The tank stays where it starts: the enemy tank comes to it and its shells
# take the three lives. Standing still is the way that ends at every frame
# rate: a shell's speed is per frame but its gravity per second, so its path
# changes with the frame rate, and from some places at some rates the shells
# fly over a tank that drove off. About a
# minute and a half at 100 frames a second, three and a half minutes at 30.
started_play=$SECONDS
until screen_shows EnterName; do
  screen_shows GameOver && fail "the game ended without asking for a name for its first score"
  kill -0 "$game_pid" 2>/dev/null || fail "the game ended during play"
  ((SECONDS - started_play < 300)) || fail "the last life was not lost within 300 s of play"
  sleep 1
done
played=$((SECONDS - started_play))

# Backspace first, so that the name starts empty whatever the entry holds.
# Then letters type capitals, digits digits, the numeric pad's 3 a small c.
type_keys BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
screenshot "$work/name-empty.png"
type_seen 250x50+415+300 w i n 5 KP_3
screenshot "$work/name-typed.png"
typed=$(region_difference "$work/name-empty.png" "$work/name-typed.png" 250x50+415+300)
((typed > 150)) || fail "the typed name does not show on the name entry ($typed pixels changed)"
press_until Return screen_shows Scores
grep -q -E '^WIN5c [0-9]+$' "$run_dir/score.txt" || fail "score.txt does not hold the new row: $(cat "$run_dir/score.txt")"
screenshot "$work/scores-first.png"
convert "$assets_dir/textures/screens/Scores.jpg" -resize '1024x768!' "$work/scores-plain.png"
for cell in "$name_cell" "$score_cell"; do
  written=$(region_difference "$work/scores-plain.png" "$work/scores-first.png" "$cell")
  ((written > 150)) || fail "the scores screen shows nothing in the first row's cell $cell"
done
leave_the_scores

# The second start reads the table back from the file.
start_game
wait_for_picture Menu
press_until h screen_shows Scores
screenshot "$work/scores-second.png"
for cell in "$name_cell" "$score_cell"; do
  changed=$(region_difference "$work/scores-first.png" "$work/scores-second.png" "$cell")
  ((changed < 30)) || fail "the second start shows another first row ($changed pixels of $cell differ)"
done
leave_the_scores
echo "whole_game: lives lost after $played s of play, row \"$(head -n 1 "$run_dir/score.txt")\" entered and shown again after a restart, $SECONDS s in all"
