# Helpers for driving the real game under a virtual display.
# Each test script is called as: SCRIPT TREADMOOR_BINARY RUN_DIR X_CLOSE_WINDOW

game_bin=$1
run_dir=$2
close_window=$3
game_pid=

fail() {
  echo "FAIL: $*" >&2
  [[ -n "$game_pid" ]] && kill "$game_pid" 2>/dev/null
  exit 1
}

# Starts the game in its working folder and waits for its window; sets
# game_pid and game_window.
start_game() {
  (cd "$run_dir" && exec "$game_bin") &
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

# Waits up to 20 s for the game to end; sets exit_code.
wait_for_exit() {
  for _ in $(seq 1 200); do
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
  xdotool keyup --window "$game_window" "$1"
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
