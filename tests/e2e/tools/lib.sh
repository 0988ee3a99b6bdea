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
  wait_for_window
}

# Waits up to $1 seconds (default 20) for the window of the program in
# game_pid (the game, or a benchmark that plays it); sets game_window.
wait_for_window() {
  local limit=${1:-20}
  game_window=
  for _ in $(seq 1 $((limit * 10))); do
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

# The game reads the keyboard once a frame, and a frame can take long on a
# busy machine: a key let go before the next read is never seen. So every
# press below holds its key until the game has taken it. The tests' virtual
# display runs without auto-repeat (-r), so that a held key is typed once,
# however long it is held.

# How many writes the game's main thread has made to the X server. It makes
# two for each frame it shows (its picture, and a question about the window's
# size), so the count tells frames gone by at any frame rate. Fails once the
# game has ended.
x_writes() {
  [[ -n "$game_pid" ]] && awk '$1 == "syscw:" { print $2 }' "/proc/$game_pid/task/$game_pid/io" 2>/dev/null
}

# Waits until the game has shown $1 more frames, or has ended, or has shown
# none for 5 s (a message box holds it, or it hangs: the caller's next wait
# tells which).
wait_frames() {
  local start last now still_since=$SECONDS
  game_ended && return 0
  start=$(x_writes) || { game_ended && return 0; fail "cannot count the game's frames: no /proc/$game_pid/task/$game_pid/io"; }
  last=$start
  while now=$(x_writes) && ((now - start < 2 * $1)); do
    ((now == last)) || { last=$now; still_since=$SECONDS; }
    ((SECONDS - still_since < 5)) || return 0
    sleep 0.01
  done
}

key_down() {
  timeout 5 xdotool windowfocus --sync "$game_window" 2>/dev/null || xdotool windowfocus "$game_window"
  xdotool keydown --window "$game_window" "$1"
}

key_up() {
  # A key that ended the game finds no window to go up in: release it on the
  # server all the same, or the next game would start with it held (and an
  # ESC held on the menu ends that game at once).
  xdotool keyup --window "$game_window" "$1" 2>/dev/null || xdotool keyup "$1"
}

# Presses key $1 (an xdotool key name: a, 5, KP_1, BackSpace...), held while
# the game shows five frames: for a key whose effect cannot be seen.
press_key() {
  key_down "$1"
  wait_frames 5
  key_up "$1"
}

# Holds key $1 down until the command that follows succeeds (tried again and
# again, e.g. press_until g screen_shows GetReady), for up to 20 s.
press_until() {
  local key=$1 deadline=$((SECONDS + 20))
  shift
  key_down "$key"
  until "$@"; do
    if game_ended || ((SECONDS >= deadline)); then
      key_up "$key"
      game_ended && fail "the game ended while $key was held, waiting for: $*"
      fail "holding $key did not lead to: $*"
    fi
    sleep 0.1
  done
  key_up "$key"
}

game_ended() { ! kill -0 "$game_pid" 2>/dev/null; }

# Types each key of the list in turn (xdotool key names), each held as
# press_key holds it.
type_keys() {
  local key
  for key in "$@"; do
    press_key "$key"
  done
}

# Types each key after the first argument, holding each until region $1
# (WxH+X+Y) of the screen changes: for text entry, where each key must count
# exactly once.
type_seen() {
  local region=$1 key
  shift
  for key in "$@"; do
    screenshot "$work/before-key.png"
    press_until "$key" region_changed "$work/before-key.png" "$region"
  done
}

# True when region $2 of a new screenshot (left in $work/now.png) differs
# from shot $1 in more than $3 pixels (default 20).
region_changed() {
  screenshot "$work/now.png"
  (( $(region_difference "$1" "$work/now.png" "$2") > ${3:-20} ))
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

screen_lacks() { ! screen_shows "$1"; }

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
  press_until Escape game_ended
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

# True when the message box that says $1 is up: its copy on stderr, then its
# window on the screen; sets box_window. Boxes come one at a time and SDL
# gives a new box the window id of the one before, so the text tells which
# box is up.
box_shows() {
  (( $(log_count "$1") > 0 )) && box_window=$(box_windows | head -n 1) && [[ -n "$box_window" ]]
}

# Waits up to 20 s for the message box that says $1 (as box_shows).
wait_for_box() {
  local deadline=$((SECONDS + 20))
  box_window=
  until box_shows "$1"; do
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

# Presses Return on the box in box_window, as the player would to dismiss it,
# and waits up to 20 s for that box to go, so that what follows sees only the
# boxes after it. The box is marked first (its window class): SDL gives the
# next box the same window id, and only the mark tells the two apart.
dismiss_box() {
  local deadline=$((SECONDS + 20))
  xdotool set_window --class dismissed "$box_window"
  xdotool key --window "$box_window" Return
  while xprop -id "$box_window" WM_CLASS 2>/dev/null | grep -q -F '"dismissed"'; do
    ((SECONDS < deadline)) || fail "Return did not dismiss the box"
    sleep 0.1
  done
}

# How many lines of the game's stderr hold the text $1 (each box leaves one).
log_count() {
  grep -c -F -- "$1" "$game_log"
}
