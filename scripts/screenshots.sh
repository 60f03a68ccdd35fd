#!/usr/bin/env bash
# Takes a picture of every screen of the game's flow and of the organiser's
# form, as a player sees them in a window, into docs/screenshots/ (or the
# folder given as the first argument). Runs under Xvfb with Mesa's software
# OpenGL when there is no display (or with NORVANE_SHOTS_XVFB=1), starts its
# own development server on a free loopback port, drives the window through
# the automation's "screenshot" (PNG) and fills the group with autoplay bots.
#
#   scripts/screenshots.sh [--window WIDTHxHEIGHT] [FOLDER]
#
# BUILD_DIR=build/default by default. Without --window it takes them at the
# three sizes the docs show, one after the other: the phone's portrait
# 540x960 into FOLDER, a narrow portrait 360x640 into FOLDER/narrow and a
# landscape 1280x720 into FOLDER/landscape. --window takes one size only:
#   scripts/screenshots.sh --window 1280x720 docs/screenshots/landscape
#
# Takes a few minutes: the runs are played in real time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [ "${1:-}" != --window ]; then
    folder=${1:-docs/screenshots}
    "$0" --window 540x960 "$folder"
    "$0" --window 360x640 "$folder/narrow"
    exec "$0" --window 1280x720 "$folder/landscape"
fi
window=${2:-}
shift 2 || true
if ! [[ $window =~ ^([0-9]+)x([0-9]+)$ ]]; then
    echo "screenshots.sh: --window takes WIDTHxHEIGHT in pixels, e.g. 1280x720" >&2
    exit 2
fi
window_width=${BASH_REMATCH[1]}
window_height=${BASH_REMATCH[2]}
out=$(realpath -m "${1:-docs/screenshots}")
build=${BUILD_DIR:-build/default}
client=$root/$build/apps/norvane/norvane
server=$root/$build/apps/norvane-devserver/norvane-devserver

if [ ! -x "$client" ] || [ ! -x "$server" ]; then
    echo "screenshots.sh: build first (scripts/build.sh default)" >&2
    exit 1
fi
if [ -z "${DISPLAY:-}" ] || [ "${NORVANE_SHOTS_XVFB:-0}" = 1 ]; then
    if [ -z "${NORVANE_SHOTS_UNDER_XVFB:-}" ]; then
        export NORVANE_SHOTS_UNDER_XVFB=1
        # A virtual display with room for the window and its title bar.
        xvfb_width=$((window_width > 1280 ? window_width : 1280))
        xvfb_height=$((window_height + 64 > 1024 ? window_height + 64 : 1024))
        exec xvfb-run -a -s "-screen 0 ${xvfb_width}x${xvfb_height}x24" \
            "$0" --window "$window" "$@"
    fi
fi

work=$(mktemp -d)
pids=()
stop_all() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap stop_all EXIT
trap 'exit 130' INT TERM
mkdir -p "$out"

export NORVANE_SHOTS_PASSWORD=screenshots
"$server" --port 0 --db "$work/devserver.db" --demo-event \
    --event-password-env NORVANE_SHOTS_PASSWORD >"$work/server.log" 2>&1 &
pids+=($!)
address=
for _ in $(seq 100); do
    address=$(sed -n 's/^listening on \(.*\)$/\1/p' "$work/server.log" | head -n 1)
    [ -n "$address" ] && break
    sleep 0.1
done
if [ -z "$address" ]; then
    cat "$work/server.log" >&2
    echo "screenshots.sh: the development server did not start" >&2
    exit 1
fi

# Windowed clients driven through their automation on standard input and
# output: req sends one request to the current one ($to, $from) and sets
# $reply to its answer.
run_client() { # name, scene
    NORVANE_SETTINGS_FILE="$work/$1.settings.json" NORVANE_SCREENSHOT_DIR="$out" \
        SDL_AUDIODRIVER=dummy exec "$client" --scene "$2" --server "$address" \
        --window "$window" --automation stdio 2>"$work/$1.log"
}
to=
from=
reply=
req() {
    printf '%s\n' "$1" >&"$to"
    while IFS= read -r -t 120 reply <&"$from"; do
        case $reply in '{"ok"'*) break ;; esac
    done
    case $reply in
    '{"ok":true'*) return 0 ;;
    *)
        echo "screenshots.sh: $1 -> ${reply:-no answer}" >&2
        return 1
        ;;
    esac
}
click() { req "{\"cmd\":\"click\",\"path\":\"$1\"}"; }
type_text() { req "{\"cmd\":\"type\",\"path\":\"$1\",\"text\":\"$2\"}"; }
wait_screen() { req "{\"cmd\":\"wait\",\"screen\":\"$1\",\"maxFrames\":${2:-3000}}"; }
wait_value() { # path, property, equals (JSON)
    req "{\"cmd\":\"wait\",\"path\":\"$1\",\"property\":\"$2\",\"equals\":$3,\"maxFrames\":${4:-3000}}"
}
wait_change() { # path: until its text is no longer $2
    local path=$1 old=$2
    for _ in $(seq 300); do
        req "{\"cmd\":\"get\",\"path\":\"$path\",\"property\":\"text\"}"
        case $reply in *"\"value\":\"$old\""*) req '{"cmd":"step","frames":5}' ;; *) return 0 ;; esac
    done
    return 1
}
value() { # the "value" string of the last reply
    sed -n 's/.*"value":"\([^"]*\)".*/\1/p' <<<"$reply"
}
shot() {
    req '{"cmd":"step","frames":3}'
    req "{\"cmd\":\"screenshot\",\"path\":\"$1.png\"}"
    echo "  $out/$1.png"
}

# Standing 3.5 m before the area's centre (0, 0, 2), looking at it, until
# the area has settled on the floor there.
place_area() { # from where the player starts, as the game shows the area on its own
    wait_value Canvas/SelectAreaScreen/ConfirmButton active '"true"'
    req '{"cmd":"step","frames":30}'
}
# Standing 8 m before the area's centre (0, 0, 2), looking at it: close
# enough that the desktop, too, lays it out right where the aim meets the floor.
OVERLOOK='{"cmd":"pose","position":[0,1.4,-6],"forward":[0,-1.4,8]}'
confirm_area_spot() {
    req "$OVERLOOK"
    req '{"cmd":"step","frames":5}'
    click Canvas/SelectAreaScreen/ConfirmButton
}
# The demo event's area is 3 m x 3 m around (0, 0, 2).
CORNERS=("-1.5,0.5" "1.5,0.5" "1.5,3.5" "-1.5,3.5")
walk_to_corner() { # "x,z": stands at the corner, looking at the centre
    local x=${1%,*} z=${1#*,}
    req "{\"cmd\":\"pose\",\"position\":[$x,1.4,$z],\"forward\":[$(awk "BEGIN{print -($x)}"),-1,$(awk "BEGIN{print 2-($z)}")]}"
    req '{"cmd":"step","frames":10}'
}

# An autoplay bot on the virtual clock, in the background.
bot() { # name, arguments
    local name=$1
    shift
    NORVANE_SETTINGS_FILE="$work/$name.settings.json" "$client" --autoplay --name "$name" \
        --server "$address" "$@" >"$work/$name.out" 2>"$work/$name.log" &
    pids+=($!)
}
# Nine groups finish a game of the demo event first, for a full high-score list.
seeders=()
for n in 1 2 3 4 5 6 7 8 9; do
    bot "Seed$n" --create "Team $n"
    seeders+=($!)
done

W=Canvas/WaitingScreen
echo "The lobby (pictures in $out):"
coproc GAME { run_client Ada game; }
pids+=("$GAME_PID")
game_to=${GAME[1]}
game_from=${GAME[0]}
to=$game_to
from=$game_from
shot settings
type_text Canvas/SettingsScreen/NameInput Ada
click Canvas/SettingsScreen/ConfirmButton
wait_screen HomeScreen
wait_change Canvas/HomeScreen/ChallengeInfoText "Loading event data..."
shot home
click Canvas/HomeScreen/JoinGroupButton
wait_screen JoinGroupScreen
type_text Canvas/JoinGroupScreen/GroupKeyInput "#K3Y9"
shot join
click Canvas/JoinGroupScreen/HomeButton
wait_screen HomeScreen
click Canvas/HomeScreen/CreateGroupButton
wait_screen CreateGroupScreen
for _ in $(seq 300); do
    req '{"cmd":"get","path":"Canvas/CreateGroupScreen/EventDropdown","property":"options"}'
    case $reply in *'"value":[]'*) req '{"cmd":"step","frames":5}' ;; *) break ;; esac
done
type_text Canvas/CreateGroupScreen/GroupNameInput "Runners"
shot create
click Canvas/CreateGroupScreen/CreateButton
wait_screen GameInfoScreen
shot game-info
click Canvas/GameInfoScreen/ContinueButton
wait_screen WaitingScreen
req "{\"cmd\":\"get\",\"path\":\"$W/GroupKeyText\",\"property\":\"text\"}"
key=$(value)
shot waiting-room-alone

for pid in "${seeders[@]}"; do
    wait "$pid" || true
done
for name in Ben Cat Dan; do
    bot "$name" --group-key "$key"
done
wait_value $W/PlayerCountText text '"4/4"'
req '{"cmd":"step","frames":20}'
shot waiting-room

echo "Scanning and a run:"
click $W/PrepareButton
wait_screen ARWarningScreen
shot ar-warning
click Canvas/ARWarningScreen/AgreeButton
wait_screen SelectAreaScreen
place_area
shot select-area
confirm_area_spot
wait_screen CheckCornerScreen
corner=0
for xz in "${CORNERS[@]}"; do
    walk_to_corner "$xz"
    corner=$((corner + 1))
    if [ $corner = 1 ]; then
        req '{"cmd":"pose","position":[-1.2,1.4,-1.5],"forward":[1.2,-1.2,3.5]}'
        req '{"cmd":"step","frames":10}'
        shot corner-walk
        # The controls' help, opened and closed with H.
        req '{"cmd":"key","key":"H"}'
        req '{"cmd":"step","frames":5}'
        shot controls-help
        req '{"cmd":"key","key":"H"}'
        req '{"cmd":"step","frames":5}'
    fi
done
wait_screen ConfirmAreaScreen
# Stepped back from the last corner to look over the area.
req "$OVERLOOK"
req '{"cmd":"step","frames":10}'
shot confirm-area
click Canvas/ConfirmAreaScreen/ConfirmButton
wait_screen WaitingScreen
wait_value Canvas/CountdownPopUp/Visuals active '"true"' 36000
req '{"cmd":"step","frames":20}'
shot countdown
# From outside the area, so that the flags are in view.
req '{"cmd":"pose","position":[0,1.6,-2.5],"forward":[0,-1.2,4.5]}'
wait_screen GameplayScreen 600
req '{"cmd":"step","frames":90}'
shot run
# Turned away from the flag: the sign says it is behind.
req '{"cmd":"pose","position":[0,1.6,-2.5],"forward":[0,-0.3,-1]}'
req '{"cmd":"step","frames":5}'
shot run-behind
# Back in the waiting room over the camera view while the others finish.
wait_screen WaitingScreen 6000
req '{"cmd":"step","frames":30}'
shot waiting-room-scanned
wait_screen ChallengeFinishedScreen 36000
req '{"cmd":"step","frames":30}'
req '{"cmd":"get","path":"Canvas/ChallengeFinishedScreen/Success","property":"active"}'
case $reply in *'"value":true'*) shot results-success ;; *) shot results-fail ;; esac

echo "The organiser's form and a group that runs out of time:"
# (bash warns of a second coproc while the first runs; both are meant)
{ coproc PLANNER { run_client Org planner; }; } 2>/dev/null
pids+=("$PLANNER_PID")
to=${PLANNER[1]}
from=${PLANNER[0]}
P=Canvas/Planner
type_text $P/Event/EventNameInput "Quick run"
type_text $P/GameLimits/GroupTargetCountInput 12
type_text $P/GameLimits/GroupTimeLimitInput 60
type_text $P/GameLimits/RunTargetLimitInput 4
type_text $P/GameLimits/RunTimeLimitInput 20
# From this minute on: later than the demo event, so the create screens
# offer it first.
now=$(date -u +%s)
type_text $P/ChallengeStart/StartDateInput "$(date -u -d "@$now" +%-d/%-m/%Y)"
type_text $P/ChallengeStart/StartTimeInput "$(date -u -d "@$now" +%-H:%M)"
type_text $P/ChallengeEnd/DurationInput "1:00"
type_text $P/Password/PasswordInput "$NORVANE_SHOTS_PASSWORD"
req '{"cmd":"step","frames":120}' # connected by then
click $P/SubmitButton
wait_change $P/Status ""
shot planner
req '{"cmd":"quit"}' || true
to=$game_to
from=$game_from

# Ten groups finish the quick event first (it is the one their create
# screen offers first, as the latest active event).
seeders=()
for n in 1 2 3 4 5 6 7 8 9 10; do
    bot "Fast$n" --create "Sprinters $n"
    seeders+=($!)
done
for pid in "${seeders[@]}"; do
    wait "$pid" || true
done

F=Canvas/ChallengeFinishedScreen
click $F/HomeButton
wait_screen HomeScreen
click Canvas/HomeScreen/CreateGroupButton
wait_screen CreateGroupScreen
quick=-1
for _ in $(seq 300); do
    req '{"cmd":"get","path":"Canvas/CreateGroupScreen/EventDropdown","property":"options"}'
    list=${reply#*\"value\":[}
    list=${list%]*}
    index=0
    while IFS= read -r option; do
        case $option in *"Quick run"*) quick=$index ;; esac
        index=$((index + 1))
    done < <(sed 's/","/\n/g' <<<"$list")
    [ "$quick" -ge 0 ] && break
    req '{"cmd":"step","frames":5}'
done
req "{\"cmd\":\"select\",\"path\":\"Canvas/CreateGroupScreen/EventDropdown\",\"index\":$quick}"
type_text Canvas/CreateGroupScreen/GroupNameInput "Slowpokes"
click Canvas/CreateGroupScreen/CreateButton
wait_screen GameInfoScreen
click Canvas/GameInfoScreen/ContinueButton
wait_screen WaitingScreen
click $W/PrepareButton
wait_screen SelectAreaScreen
place_area
confirm_area_spot
wait_screen CheckCornerScreen
for xz in "${CORNERS[@]}"; do
    walk_to_corner "$xz"
done
wait_screen ConfirmAreaScreen
click Canvas/ConfirmAreaScreen/ConfirmButton
# The runs go by without a flag removed, until the group's time is up.
wait_screen ChallengeFinishedScreen 36000
req '{"cmd":"step","frames":30}'
shot results-fail
req '{"cmd":"quit"}' || true
echo "Done."
