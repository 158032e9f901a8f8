#!/usr/bin/env bash
# The operator's console as a crew meets it on a desktop: the built `loghost --gui` on a real X
# server (Xvfb) under a window manager that hands the keyboard to new windows as a desktop does
# (openbox), driven with xdotool's keys and clicks, its windows found by their titles.
#
#   console_desktop_test.sh LOGHOST CALIBR LAS_CHECK_SCRIPT ARTIFACT_DIR
#
# Each run starts the console in a fresh folder of a scratch home (its own settings and
# calibration store): under LC_ALL=C the console is English; under ru_RU.UTF-8 the control window
# that opens by itself after Setup leaves the keyboard with the console, a pass is typed into the
# Start pass dialog once an arm motion has begun in the control window, and Quit during the pass
# asks and ends the process with the pass's files whole; the control window refuses the
# window manager's close and Quit still ends the console; a replay made with Open recording… ends
# with the console's own close box. Screenshots of the desktop go to ARTIFACT_DIR/desktop_*.png.
# Every wait is for a condition, with a bound of its own and a message saying what did not come.
set -uo pipefail

if [ $# -ne 4 ]; then
  echo "usage: $0 LOGHOST CALIBR LAS_CHECK_SCRIPT ARTIFACT_DIR" >&2
  exit 2
fi
LOGHOST=$(realpath "$1")
CALIBR=$(realpath "$2")
LAS_CHECK=$(realpath "$3")
ARTIFACTS=$(realpath -m "$4")

NUMBER=58
WAIT_S=30     # a window to come or go, the keyboard to move: generous for a loaded machine
QUIT_S=30     # the process to end once Quit was answered
CONSOLE_TITLE="loghost — КЛ-58-Р"
SETUP_TITLE="КЛ-58-Р"        # the driver's own windows keep their Russian titles in either language
CONTROL_TITLE="Управление"

for tool in Xvfb openbox xdotool xwd xwininfo xprop xwdtopnm pnmpaste pnmtopng pngtopnm node; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "console_desktop_test: $tool is missing: run scripts/setup.sh as root" >&2
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kl58-desktop.XXXXXX")
mkdir -p "$work/config" "$work/data" "$work/home" "$work/runtime" "$ARTIFACTS"
rm -f "$ARTIFACTS/desktop_failure.png"  # a failed run's picture goes with the next run
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
unset QT_QPA_PLATFORM SESSION_MANAGER
# The test's own tools read the windows' titles as UTF-8; each console gets the locale it is tried in.
export LC_ALL=C.UTF-8

xvfb_pid="" wm_pid="" console_pid="" step="starting"
failed=0

stop_own() {  # ends one of this test's own processes by its id
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  return 0
}
cleanup() {
  stop_own "$console_pid"
  stop_own "$wm_pid"
  stop_own "$xvfb_pid"
  if [ "$failed" -eq 0 ]; then rm -rf "$work"; else echo "console_desktop_test: the run's folder is kept: $work" >&2; fi
}
trap cleanup EXIT

fail() {
  failed=1
  echo "FAILED ($step): $*" >&2
  if [ -n "${DISPLAY:-}" ]; then
    screenshot failure 2>/dev/null && echo "the desktop as it was: $ARTIFACTS/desktop_failure.png" >&2
    echo "windows on the desktop:" >&2
    xwininfo -root -tree 2>/dev/null | grep -F '("loghost"' >&2
    echo "the keyboard is with: $(focused)" >&2
  fi
  for log in "$work"/*/loghost.log; do
    [ -f "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
  done
  exit 1
}

# Waits until the command succeeds: polled every tenth of a second for at most LIMIT seconds.
wait_for() {  # LIMIT WHAT COMMAND...
  local limit=$1 what=$2
  shift 2
  local end=$((SECONDS + limit))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || fail "$what: not within $limit s"
    sleep 0.1
  done
}

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }

# --- the desktop's windows

# A shown window of the console's by its title, compared whole (the title the window system has
# in the locale's own encoding can lose letters under C: the name xdotool reports does not).
window() {  # TITLE: its id, if it is shown
  local id
  for id in $(xdotool search --onlyvisible --class loghost 2>/dev/null); do
    [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] && { echo "$id"; return 0; }
  done
  return 0
}
shown() { [ -n "$(window "$1")" ]; }
gone() { [ -z "$(window "$1")" ]; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }
focused() { xdotool getwindowfocus getwindowname 2>/dev/null; }
focus_is() { [ "$(focused)" = "$1" ]; }
geometry() {  # ID: "X Y W H" of the window's inside, on the screen
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
                           /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}'
}

wait_window() {  # TITLE WHAT: once the window is shown, its id in `found`
  wait_for "$WAIT_S" "$2 (a window \"$1\")" shown "$1"
  found=$(window "$1")
}
wait_focus() { wait_for "$WAIT_S" "$2 (the keyboard with \"$1\")" focus_is "$1"; }

# A click where the operator clicks: X Y inside the window ID.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
# The close box at the right of the window manager's title bar, over the window's inside.
click_close_box() {
  local x y w h
  read -r x y w h < <(geometry "$1")
  xdotool mousemove "$((x + w - 10))" "$((y - 10))" click 1
}
# The window manager's close key (Alt+F4) on the window that has the keyboard.
close_key() { xdotool key alt+F4; }

# The desktop as the operator sees it: the screen, with each window's own picture laid over it in
# the order they stand (a screen read of this server leaves the insides of dialogs black), the
# menus above them.
screenshot() {  # NAME
  local base="$work/screen.pnm" part="$work/window.pnm" id x y w h
  xwd -root -silent | xwdtopnm >"$base" 2>/dev/null || return 1
  local stacking popups
  stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr -d ',')
  popups=$(xwininfo -root -children | awk '/"loghost": \("loghost"/ {print $1}')
  for id in $stacking $popups; do
    viewable "$id" || continue
    read -r x y w h < <(geometry "$id")
    [ "$w" -gt 2 ] && [ "$x" -ge 0 ] && [ "$y" -ge 0 ] || continue
    xwd -silent -id "$id" 2>/dev/null | xwdtopnm >"$part" 2>/dev/null || continue
    pnmpaste "$part" "$x" "$y" "$base" >"$base.new" 2>/dev/null && mv "$base.new" "$base"
  done
  pnmtopng "$base" >"$ARTIFACTS/desktop_$1.png" 2>/dev/null
}

# --- the console's process

console_ended() {
  local state
  state=$(ps -o stat= -p "$console_pid" 2>/dev/null) || return 0
  [[ $state == Z* ]]
}

console_shows() {
  shown "$CONSOLE_TITLE" && return 0
  console_ended && fail "loghost ended before its window showed"
  return 1
}

# Starts `loghost --gui ARGS` in FOLDER under LOCALE and waits for its window with the keyboard.
start_console() {  # LOCALE FOLDER ARGS...
  local locale=$1 folder=$2
  shift 2
  mkdir -p "$folder"
  (cd "$folder" && exec env LC_ALL="$locale" QT_QPA_PLATFORM=xcb "$LOGHOST" --gui "$@") >"$folder/loghost.log" 2>&1 &
  console_pid=$!
  wait_for "$WAIT_S" "the console's window" console_shows
  console=$(window "$CONSOLE_TITLE")
  wait_focus "$CONSOLE_TITLE" "the new console's window"
}

# Waits for the console's process to end within QUIT_S of STARTED and checks its exit status.
expect_exit() {  # STARTED WHAT
  wait_for "$QUIT_S" "loghost to end after $2" console_ended
  local code=0
  wait "$console_pid" || code=$?
  console_pid=""
  [ "$code" -eq 0 ] || fail "loghost ended with status $code after $2, not 0"
  echo "  $2: the process ended $(since "$1") s after the answer"
}

# The operator back at the console: a click on its live log, which takes no action.
back_to_console() {
  local x y w h
  read -r x y w h < <(geometry "$console")
  click "$console" 100 $((h / 2))
  wait_focus "$CONSOLE_TITLE" "the console after a click on it"
}

# A menu opens with the key of its title's underlined letter: a popup window of the console.
menu_popup_shown() {
  local id w h
  for id in $(xwininfo -root -children | awk '/"loghost": \("loghost"/ {print $1}'); do
    viewable "$id" || continue
    read -r _ _ w h < <(geometry "$id")
    [ "$w" -gt 50 ] && [ "$h" -gt 50 ] && return 0
  done
  return 1
}
no_menu_popup() { ! menu_popup_shown; }
# A console just given the keyboard by the window manager may not have taken it in yet when the
# first key comes (seen on a loaded machine): the key goes again when no menu opened within 5 s.
expect_menu() {  # KEY WHAT
  local end=$((SECONDS + WAIT_S)) again
  while :; do
    xdotool key "$1"
    again=$((SECONDS + 5))
    until menu_popup_shown; do
      [ "$SECONDS" -lt "$end" ] || fail "$2 to open with $1: not within $WAIT_S s"
      [ "$SECONDS" -lt "$again" ] || break
      sleep 0.1
    done
    menu_popup_shown && return 0
    echo "  $1 again: no menu opened within 5 s of the first"
  done
}
close_menu() {
  xdotool key Escape
  wait_for "$WAIT_S" "the menu to close with Escape" no_menu_popup
}

# The instrument chosen in the driver's Setup window, which has the keyboard as the operator's
# own action opened it.
answer_setup() {  # WHAT
  wait_window "$SETUP_TITLE" "$1"
  wait_focus "$SETUP_TITLE" "$1"
  xdotool key ctrl+a
  xdotool type "$NUMBER"
  xdotool key Return
}

# The control window opens once Setup is answered; the keyboard stays with the console, so the
# operator's next key is the console's.
expect_control_window_aside() {  # WHAT
  wait_window "$CONTROL_TITLE" "the control window after $1"
  control=$found
  wait_for "$WAIT_S" "Setup's window to close after $1" gone "$SETUP_TITLE"
  wait_focus "$CONSOLE_TITLE" "the console, not the control window that opened by itself after $1"
}

no_temporary_file() {  # FOLDER
  local left
  left=$(find "$1" -name '*.tmp-*' -print)
  [ -z "$left" ] || fail "temporary files left in $1: $left"
}

# The LAS file read back by the independent reader: its rows run from STRT to STOP; prints STRT
# and the number of rows.
las_whole() {  # FILE
  node "$LAS_CHECK" "$1" | node -e '
    let text = "";
    process.stdin.on("data", (d) => (text += d)).on("end", () => {
      const las = JSON.parse(text);
      const rows = las.rows, strt = Number(las.well.STRT.value), stop = Number(las.well.STOP.value);
      if (!rows.length) { console.error("no data rows"); process.exit(1); }
      const first = rows[0][0], last = rows[rows.length - 1][0];
      if (Math.abs(first - strt) > 1e-6 || Math.abs(last - stop) > 1e-6) {
        console.error(`rows run ${first} to ${last}, the header says ${strt} to ${stop}`);
        process.exit(1);
      }
      console.log(las.well.STRT.value, rows.length);
    });'
}

# Every file the journal says the console wrote is there and whole.
journal_files_whole() {  # JOURNAL
  local file listed=0
  while read -r file; do
    listed=$((listed + 1))
    [ -s "$file" ] || fail "the journal says $file was written; it is not there"
    case "$file" in
      *.las) las_whole "$file" >/dev/null || fail "$file is not a whole LAS file" ;;
      *.png) pngtopnm "$file" >/dev/null 2>&1 || fail "$file is not a whole PNG picture" ;;
      *.txt) [ "$(tail -c 1 "$file" | od -An -c | tr -d ' ')" = '\n' ] || fail "$file does not end its last line" ;;
    esac
  done < <(grep -oE '(записан файл|written): /[^ ]+' "$1" | sed -E 's/^[^/]*//')
  [ "$listed" -ge 3 ] || fail "$1 names $listed written files: the pass's files are missing from it"
}

# When a journal entry was made (the journal dates its entries in the locale's form).
journal_time() {  # JOURNAL TEXT: seconds since the epoch of the first entry holding TEXT
  local stamp
  stamp=$(grep -F -m 1 -- "$2" "$1" | cut -c 1-19) || return 1
  [ -n "$stamp" ] || return 1
  date -d "$(sed -E 's/^(..)\.(..)\.(....) /\3-\2-\1 /' <<<"$stamp")" +%s
}

# --- the desktop

step="the X server"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
display_given() { [ -s "$work/display" ]; }
wait_for 20 "Xvfb to report the display it took" display_given
export DISPLAY=":$(head -n 1 "$work/display")"
step="the window manager"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 20 "openbox to manage the screen" wm_running

step="the calibration"
calibrated=$(QT_QPA_PLATFORM=offscreen "$CALIBR" register 2>&1 && QT_QPA_PLATFORM=offscreen "$LOGHOST" calibrate --number "$NUMBER" 2>&1) ||
  fail "the instrument could not be calibrated beforehand: $calibrated"

# --- English: the console's menu and dialog, and Quit with nothing running
step="English"
echo "LC_ALL=C: the console in English"
start_console C "$work/en" --number "$NUMBER" --las "$work/en/pass.las"
expect_menu alt+p "the Pass menu (\"&Pass\")"
screenshot console_en
close_menu
xdotool key F5
wait_window "Start pass" "the Start pass dialog, in English"
wait_focus "Start pass" "the Start pass dialog the operator opened"
xdotool key Escape
wait_for "$WAIT_S" "the Start pass dialog to close with Escape" gone "Start pass"
started=$(now)
xdotool key ctrl+q
expect_exit "$started" "Quit with nothing running"

# --- Russian: a pass typed as the crew types it, Quit during it
step="a pass in Russian"
echo "LC_ALL=ru_RU.UTF-8: a pass and Quit during it"
pass="$work/pass"
# 50 frames a second: the control window's arm motion lasts some seconds of the operator's time.
start_console ru_RU.UTF-8 "$pass" --number "$NUMBER" --rate 50 --las "$pass/pass.las"
expect_menu alt+Cyrillic_ze "the Pass menu (\"&Запись\")"
close_menu
xdotool key ctrl+i
answer_setup "Instrument… (Ctrl+I)"
expect_control_window_aside "Instrument…"
# Arms… is the operator's own request: the control window comes forward with the keyboard.
xdotool key ctrl+m
wait_focus "$CONTROL_TITLE" "the control window that Arms… (Ctrl+M) brings forward"
# "Закрыть" drives the arms in; the control window polls the limit switch while they move.
click "$control" 255 70
back_to_console
xdotool key F5
wait_window "Начать запись" "the Start pass dialog, in Russian"
wait_focus "Начать запись" "the Start pass dialog the operator opened"
xdotool key ctrl+a
xdotool type --delay 20 "$NUMBER"
xdotool key Tab
xdotool type --delay 20 "1000,5"
xdotool key Tab
xdotool type --delay 20 "1400"
typed=$(date +%s)
focus_is "Начать запись" || fail "the keyboard left the Start pass dialog while the operator typed: it is with \"$(focused)\""
xdotool key Return
wait_for "$WAIT_S" "the Start pass dialog to close with Enter" gone "Начать запись"
answer_setup "the pass's Setup"
expect_control_window_aside "the pass's Setup"
recording_grows() { [ -n "$(find "$pass" -name 'pass.tlm.tmp-*' -size +2k -print -quit)" ]; }
wait_for 60 "the pass to log frames (its recording pass.tlm.tmp-* growing)" recording_grows
screenshot pass_ru
xdotool key ctrl+q
wait_window "Выход" "Quit's question during the pass"
wait_focus "Выход" "Quit's question"
screenshot quit_question_ru
started=$(now)
xdotool key Return
expect_exit "$started" "Quit during the pass answered Да"
no_temporary_file "$pass"
[ -f "$pass/journal.txt" ] || fail "the pass Quit stopped left no journal.txt"
journal_files_whole "$pass/journal.txt"
grep -qE ' Рычаги…: окно «Управление»$' "$pass/journal.txt" ||
  fail "the journal names the window Arms… brought forward otherwise: $(grep -F 'Рычаги…:' "$pass/journal.txt")"
# The console's own question is not one of the driver's messages.
! grep -qF 'сообщение: Идёт запись' "$pass/journal.txt" ||
  fail "the journal takes the console's own Quit question for a driver's message"
read -r strt rows < <(las_whole "$pass/pass.las") || fail "pass.las is not whole"
[ "$strt" = "1000.500" ] || fail "the pass began at $strt m, not at the 1000,5 typed into the Start pass dialog"
motion_began=$(journal_time "$pass/journal.txt" "движение рычагов начато") ||
  fail "the journal has no arm motion started from the control window"
[ "$motion_began" -le "$typed" ] || fail "the arm motion began only after the operator had typed"
# The motion lasts a few seconds: how much of the typing it covered depends on the machine's pace.
if motion_ended=$(journal_time "$pass/journal.txt" "движение рычагов закончено") && [ "$motion_ended" -lt "$typed" ]; then
  echo "  the arm motion had ended before the typing did ($((typed - motion_ended)) s)"
else
  echo "  the control window polled the arm motion while the operator typed"
fi

# --- Russian: the control window refuses the window manager's close; Quit still ends the console
step="the control window"
echo "LC_ALL=ru_RU.UTF-8: the control window open, Quit"
start_console ru_RU.UTF-8 "$work/control" --number "$NUMBER" --las "$work/control/pass.las"
# The window manager's close box and close key close an ordinary dialog of the console ...
xdotool key F5
wait_window "Начать запись" "the Start pass dialog"
click_close_box "$found"
wait_for "$WAIT_S" "the Start pass dialog to close with the window manager's close box" gone "Начать запись"
xdotool key F5
wait_focus "Начать запись" "the Start pass dialog"
close_key
wait_for "$WAIT_S" "the Start pass dialog to close with Alt+F4" gone "Начать запись"
# ... but not the control window.
xdotool key ctrl+i
answer_setup "Instrument…"
expect_control_window_aside "Instrument…"
xdotool key ctrl+m
wait_focus "$CONTROL_TITLE" "the control window that Arms… brings forward"
screenshot control_window_ru
close_key
click_close_box "$control"
stays_open() {  # the window is still there two seconds on
  local end=$((SECONDS + 2))
  while [ "$SECONDS" -lt "$end" ]; do viewable "$control" || return 1; sleep 0.1; done
}
stays_open || fail "the control window closed on the window manager's close"
back_to_console
started=$(now)
xdotool key ctrl+q
expect_exit "$started" "Quit with the control window open"

# --- Russian: a replay by Open recording…, ended with the console's close box
step="a replay"
echo "LC_ALL=ru_RU.UTF-8: Open recording…, the console closed by its close box"
start_console ru_RU.UTF-8 "$work/replay" --number "$NUMBER" --rate 0 --las "$work/replay/other.las"
xdotool key ctrl+o
wait_window "Открыть запись телеметрии" "Open recording… (Ctrl+O)"
wait_focus "Открыть запись телеметрии" "the file dialog of Open recording…"
xdotool type --delay 10 "$pass/pass.tlm"
xdotool key Return
answer_setup "the replay's Setup"
expect_control_window_aside "the replay's Setup"
replayed() { [ -f "$pass/pass.replay.journal.txt" ]; }
wait_for 60 "the replay to end (pass.replay.journal.txt)" replayed
started=$(now)
click_close_box "$console"
expect_exit "$started" "the console's close box after the replay"
no_temporary_file "$pass"
journal_files_whole "$pass/pass.replay.journal.txt"
# The recording Quit left holds the whole pass: its replay has the pass's rows.
read -r replay_strt replay_rows < <(las_whole "$pass/pass.replay.las") || fail "pass.replay.las is not whole"
[ "$replay_strt $replay_rows" = "$strt $rows" ] ||
  fail "the replay has $replay_rows rows from $replay_strt m, the pass $rows rows from $strt m"

echo "the console on the desktop: every run as the crew runs it; screenshots in $ARTIFACTS/desktop_*.png"
