#!/usr/bin/env bash
# A player's first minute: the menu, G to start, the get-ready picture, then
# play with the HUD and the minimap; driving changes the view; ESC asks to
# leave, N goes back, ESC and Y return to the menu, and ESC there ends the
# game with exit code 0.
set -u
source "$(dirname "$0")/tools/lib.sh"
shots=$work

# The first frame may come late (a sanitizer build takes seconds to load):
# each step waits for its picture rather than for a fixed time.
start_game
wait_for_picture Menu
screenshot "$shots/menu.png"

press_until g screen_shows GetReady
screenshot "$shots/ready.png"
changed=$(region_difference "$shots/menu.png" "$shots/ready.png" 1024x768+0+0)
(( changed > 50000 )) || fail "G did not lead from the menu to the get-ready picture ($changed pixels changed)"

wait_for_picture_gone GetReady 10   # the countdown lasts about three seconds
sleep 0.5
screenshot "$shots/play.png"
changed=$(region_difference "$shots/ready.png" "$shots/play.png" 1024x768+0+0)
(( changed > 50000 )) || fail "play did not begin after the countdown ($changed pixels changed)"
# The energy bar stands at the top of the screen, full and so mostly green and red.
bar_green=$(region_mean "$shots/play.png" 180x16+420+20 g)
awk -v g="$bar_green" 'BEGIN { exit !(g > 0.3) }' || fail "no energy bar at the top of the play screen (green $bar_green)"

press_until w region_changed "$shots/play.png" 1024x600+0+100 5000
cp "$work/now.png" "$shots/drive.png"

press_until Escape screen_shows Exit
screenshot "$shots/exit.png"
changed=$(region_difference "$shots/drive.png" "$shots/exit.png" 1024x768+0+0)
(( changed > 50000 )) || fail "ESC in play did not show the exit question"
press_until n screen_lacks Exit
kill -0 "$game_pid" 2>/dev/null || fail "N on the exit question ended the game"
press_until Escape screen_shows Exit
press_until y screen_shows Menu
screenshot "$shots/back.png"
changed=$(region_difference "$shots/menu.png" "$shots/back.png" 1024x768+0+0)
(( changed < 20000 )) || fail "Y did not bring back the menu ($changed pixels differ from it)"

quit_from_menu
echo "play: menu, get ready, play with HUD, driving, exit question, back to menu, quit"
