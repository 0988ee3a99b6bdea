#!/usr/bin/env bash
# Started where there is no display (over ssh, from a console), the game does
# not run unseen: it cannot make its window, says so on stderr, where the
# message box cannot show, and ends at once with a failure status.
set -u
source "$(dirname "$0")/tools/lib.sh"

game_log="$work/stderr.log"
started=$SECONDS
(cd "$run_dir" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$game_bin" 2>"$game_log")
code=$?
took=$((SECONDS - started))

[[ $code != 124 ]] || fail "without a display the game ran on until it was stopped"
[[ $code != 0 ]] || fail "without a display the game ended with code 0, as if it had run"
grep -q -F "Unable to create window" "$game_log" || fail "stderr does not say that the window cannot be made"
((took <= 5)) || fail "the game took $took s to give up"
echo "no_display: \"Unable to create window\" on stderr, exit code $code after $took s"
