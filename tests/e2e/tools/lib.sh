# Helpers for driving the real game under a virtual display.
# Each test script is called as: SCRIPT TREADMOOR_BINARY RUN_DIR X_CLOSE_WINDOW

game_bin=$1
run_dir=$2
close_window=$3
assets_dir=$run_dir  # the generated assets, never spoilt: references for the pictures
game_pid=
game_log=

# A scratch folder for screenshots, logs and run-folder copies; removed at the end.
work=$(mktemp -d)
trap 'cleanup' EXIT
cleanup() {
  # SDL turns SIGTERM into a quit request, which a hung game never reads.
  if [[ -n "$game_pid" ]] && kill "$game_pid" 2>/dev/null; then
    sleep 1
    kill -9 "$game_pid" 2>/dev/null
  fi
  rm -rf "$work"
}

fail() {
  echo "FAIL: $*" >&2
  if [[ -s "$game_log" ]]; then
    echo "--- the game's stderr (last lines):" >&2
    tail -n 20 "$game_log" >&2
  fi
  exit 1
}

# From here on the game runs in a copy of the run folder, which the test may
# spoil (remove or replace files) without touching the generated one.
use_run_copy() {
  local copy="$work/run"
  rm -rf "$copy"
  cp -r "$assets_dir" "$copy"
  run_dir=$copy
}

# Starts the game in its working folder and waits for its window; sets
# game_pid, game_window and game_log (the game's stderr).
start_game() {
  game_log="$work/stderr-$(date +%s%N).log"
  (cd "$run_dir" && exec "$game_bin" 2>"$game_log") &
  game_pid=$!
  game_window=
  for _ in $(seq 1 200); do
    game_window=$(xdotool search --onlyvisible --name '^Treadmoor$' 2>/dev/null | head -n 1)
    [[ -n "$game_window" ]] && break
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended before its window appeared"
    sleep 0.1
  done
  [[ -n "$game_window" ]] || fail "no window titled Treadmoor appeared"
}

# Waits up to $1 seconds (default 20) for the game to end; sets exit_code.
wait_for_exit() {
  local limit=${1:-20}
  for _ in $(seq 1 $((limit * 10))); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$game_pid" 2>/dev/null && fail "the game did not end"
  wait "$game_pid"
  exit_code=$?
  game_pid=
}

press_key() {
  timeout 5 xdotool windowfocus --sync "$game_window" 2>/dev/null || xdotool windowfocus "$game_window"
  xdotool keydown --window "$game_window" "$1"
  sleep 0.1
  # A key that ended the game finds no window to go up in: release it on the
  # server all the same, or the next game would start with it held (and an
  # ESC held on the menu ends that game at once).
  xdotool keyup --window "$game_window" "$1" 2>/dev/null || xdotool keyup "$1"
}

# Types each key of the list in turn (xdotool key names: a, 5, KP_1, BackSpace...).
type_keys() {
  local key
  for key in "$@"; do
    press_key "$key"
    sleep 0.15
  done
}

# Screenshot of the whole virtual screen into $1.
screenshot() {
  import -window root "$1"
}

# How many pixels of region GEOMETRY (WxH+X+Y) differ by more than 10% between two shots.
region_difference() {
  local a b
  a=$(mktemp --suffix=.png) b=$(mktemp --suffix=.png)
  convert "$1" -crop "$3" +repage "$a"
  convert "$2" -crop "$3" +repage "$b"
  # compare prints the count on stderr and exits 1 when the pictures differ.
  compare -metric AE -fuzz 10% "$a" "$b" null: 2>&1 | cut -d' ' -f1
  rm -f "$a" "$b"
}

# Mean of one colour channel (r, g or b, 0..1) over region GEOMETRY of a shot.
region_mean() {
  convert "$1" -crop "$2" +repage -format "%[fx:mean.$3]" info:
}

# True when the screen shows the full-screen picture textures/screens/$1.jpg
# (stretched over the 1024x768 back buffer): fewer than a tenth of the
# pixels differ from it, which leaves room for text written over it. The
# last shot taken is left in $work/screen.png.
screen_shows() {
  local reference="$work/picture-$1.png" differing
  [[ -f "$reference" ]] ||
    convert "$assets_dir/textures/screens/$1.jpg" -resize '1024x768!' "$reference"
  screenshot "$work/screen.png"
  differing=$(compare -metric AE -fuzz 15% "$work/screen.png" "$reference" null: 2>&1 | cut -d' ' -f1)
  awk -v d="$differing" 'BEGIN { exit !(d < 1024 * 768 / 10) }'
}

# Waits up to $2 seconds (default 30) for the screen to show picture $1 (as
# screen_shows), however slowly the game starts and draws.
wait_for_picture() { wait_on_picture "$1" "${2:-30}" 0 "come on screen"; }
# Waits up to $2 seconds (default 30) for picture $1 to leave the screen.
wait_for_picture_gone() { wait_on_picture "$1" "${2:-30}" 1 "leave the screen"; }

# Polls until screen_shows $1 answers $3 (0 shown, 1 not), for up to $2 seconds.
wait_on_picture() {
  local deadline=$((SECONDS + $2))
  while :; do
    screen_shows "$1"
    (($? == $3)) && return
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting for the $1 picture to $4"
    ((SECONDS < deadline)) || fail "the $1 picture did not $4"
    sleep 0.2
  done
}

# ESC on the menu: the game ends, with exit code 0.
quit_from_menu() {
  press_key Escape
  wait_for_exit
  [[ "$exit_code" == 0 ]] || fail "ESC on the menu ended the game with code $exit_code"
}

# The message boxes on screen: every mapped top-level window but the game's
# (SDL draws each box as a window of its own, titled with the box's caption).
box_windows() {
  local id
  for id in $(xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ && $2 != "\"Treadmoor\":" && $2 != "(has" { print $1 }'); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$id"
  done
}

# Waits up to 20 s for the message box that says $1: its copy on stderr,
# then its window on the screen; sets box_window. Boxes come one at a time
# and SDL gives a new box the window id of the one before, so the text tells
# which box is up.
wait_for_box() {
  local deadline=$((SECONDS + 20))
  box_window=
  until (( $(log_count "$1") > 0 )) && box_window=$(box_windows | head -n 1) && [[ -n "$box_window" ]]; do
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended while waiting for the box \"$1\""
    ((SECONDS < deadline)) || fail "the box \"$1\" did not come up"
    sleep 0.2
  done
}

# Where window $1 stands on the screen, as a region WxH+X+Y.
window_region() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { printf "%dx%d+%d+%d\n", w, h, x, y }'
}

# Presses Return on the box in box_window, as the player would to dismiss it.
dismiss_box() {
  xdotool key --window "$box_window" Return
  sleep 0.5
}

# How many lines of the game's stderr hold the text $1 (each box leaves one).
log_count() {
  grep -c -F -- "$1" "$game_log"
}
