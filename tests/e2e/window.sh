#!/usr/bin/env bash
# The game opens its window and ends with exit code 0 when the window is
# closed, and when ESC is pressed on the menu.
set -u
source "$(dirname "$0")/tools/lib.sh"

start_game
wait_for_picture Menu
kill -0 "$game_pid" 2>/dev/null || fail "the game ended on its own"
"$close_window" "$game_window"
wait_for_exit
[[ "$exit_code" == 0 ]] || fail "closing the window ended the game with code $exit_code"

start_game
wait_for_picture Menu
quit_from_menu
echo "window: closes on its close box and on ESC in the menu, exit code 0"
