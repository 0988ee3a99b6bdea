#!/usr/bin/env bash
# One whole game, played through the window only: from the menu into play,
# driving forward into the fire of the two missile men on the far wall until
# the last life is lost, the name typed on the keyboard, the scores screen
# with the new row; then a second start of the game shows the same row, read
# back from the file.
set -u
source "$(dirname "$0")/tools/lib.sh"
# Where the name and the score of the first row are written over the scores picture.
name_cell=215x50+300+170
score_cell=150x50+525+170

use_run_copy   # a fresh, empty score table
start_game
started=$SECONDS
wait_for_picture Menu
press_key g
wait_for_picture GetReady 10
wait_for_picture_gone GetReady 10

# The player's world x and z, read from its marker on the minimap (the map's
# centre is the origin, 4 units a pixel, z downwards), from shot $1; nothing
# when no map is drawn.
player_on_map() {
  convert "$1" -crop 160x160+864+0 +repage txt:- 2>/dev/null | awk -F'[ ,:()]+' '
    NR > 1 && $3 < 90 && $4 > 200 && $5 < 130 { sx += $1; sy += $2; n++ }
    END { if (n >= 6) printf "%d %d\n", (sx / n + 0.5 - 80) * 4, (sy / n + 0.5 - 80) * 4 }'
}

# Which way to turn (right, left or on) for a tank that moved from ($1, $2)
# to ($3, $4) and is to reach ($5, $6).
steer_towards() {
  awk -v px="$1" -v pz="$2" -v x="$3" -v z="$4" -v tx="$5" -v tz="$6" 'BEGIN {
    m = (x - px) ^ 2 + (z - pz) ^ 2
    if (m < 12 ^ 2 || m > 80 ^ 2) { print "on"; exit }   # too little way to see the heading, or a new life
    d = (atan2(tx - x, tz - z) - atan2(x - px, z - pz)) * 180 / atan2(0, -1)
    while (d > 180) d -= 360
    while (d < -180) d += 360
    print (d > 10 ? "right" : d < -10 ? "left" : "on") }'
}

tap() {
  xdotool keydown --window "$game_window" "$1"
  sleep "${2:-0.2}"
  xdotool keyup --window "$game_window" "$1"
}

# Out to the middle of the right-hand wall, where the two missile men of
# that side have the tank in reach and the enemy tank, which starts near,
# comes up within seconds; on again after every death (the tank comes back
# at the centre, still heading that way), until the last life is lost.
timeout 5 xdotool windowfocus --sync "$game_window"
tap d 3   # a start on the turn, standing; the rest is steered on the way
xdotool keydown --window "$game_window" w
x=0 z=0
while :; do
  kill -0 "$game_pid" 2>/dev/null || fail "the game ended during play"
  ((SECONDS - started < 150)) || fail "the last life was not lost within 150 s"
  screenshot "$work/screen.png"
  pos=$(player_on_map "$work/screen.png")
  if [[ -z "$pos" ]]; then   # no map: play is over
    screen_shows EnterName && break
    screen_shows GameOver && fail "the game ended without asking for a name for its first score"
    continue
  fi
  read -r px pz <<<"$x $z"
  read -r x z <<<"$pos"
  (( (x - px) ** 2 + (z - pz) ** 2 > 80 ** 2 )) && echo "a life lost after $((SECONDS - started)) s"
  case $(steer_towards "$px" "$pz" "$x" "$z" 290 0) in
    right) tap d ;;
    left) tap a ;;
  esac
done
xdotool keyup --window "$game_window" w
played=$((SECONDS - started))

# Letters type capitals, digits digits, the numeric pad's 3 a small c.
cp "$work/screen.png" "$work/name-empty.png"
type_keys w i n 5 KP_3
screenshot "$work/name-typed.png"
typed=$(region_difference "$work/name-empty.png" "$work/name-typed.png" 250x50+415+300)
((typed > 150)) || fail "the typed name does not show on the name entry ($typed pixels changed)"
press_key Return
wait_for_picture Scores 10
grep -q -E '^WIN5c [0-9]+$' "$run_dir/score.txt" || fail "score.txt does not hold the new row: $(cat "$run_dir/score.txt")"
screenshot "$work/scores-first.png"
convert "$assets_dir/textures/screens/Scores.jpg" -resize '1024x768!' "$work/scores-plain.png"
for cell in "$name_cell" "$score_cell"; do
  written=$(region_difference "$work/scores-plain.png" "$work/scores-first.png" "$cell")
  ((written > 150)) || fail "the scores screen shows nothing in the first row's cell $cell"
done
press_key b
wait_for_picture Menu 10
press_key Escape
wait_for_exit
[[ "$exit_code" == 0 ]] || fail "ESC on the menu ended the game with code $exit_code"

# The second start reads the table back from the file.
start_game
wait_for_picture Menu
press_key h
wait_for_picture Scores 10
screenshot "$work/scores-second.png"
for cell in "$name_cell" "$score_cell"; do
  changed=$(region_difference "$work/scores-first.png" "$work/scores-second.png" "$cell")
  ((changed < 30)) || fail "the second start shows another first row ($changed pixels of $cell differ)"
done
press_key b
wait_for_picture Menu 10
press_key Escape
wait_for_exit
[[ "$exit_code" == 0 ]] || fail "ESC on the menu ended the game with code $exit_code"
echo "whole_game: lives lost after $played s of play, row \"$(head -n 1 "$run_dir/score.txt")\" entered and shown again after a restart, $SECONDS s in all"
