#!/usr/bin/env bash
# The running program idle on its title screen against a minimal SDL program presenting the
# same frames at the same rate (build/bench/sdl_present): processor time over a span of
# presenting, and the time from starting to the first presented frame with content. The
# program's span begins TITLE_AFTER seconds (default 20) after its first frame, when the logo
# and the two splashes have passed and the loading bar is full; it then redraws its unchanged
# screen once a second, and the reference presents at the rate the program did in that span.
# SCREEN=logo measures the animated logo instead, drawn at the display's rate: the 3 seconds
# from 0.3 s after its first frame. The two run in turns on one Xvfb display, RUNS times each
# (default 5); medians and their ratios.
#   [SCREEN=title|logo] scripts/idle-cpu.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${RUNS:-5}
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x720x24" "$0" "$@"
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/run SDL_AUDIODRIVER=dummy
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
probe=$PWD/$build/bench/present_probe.so
case ${SCREEN:-title} in
title) warm=${TITLE_AFTER:-20} refWarm=3 span=10 ;;
logo) warm=0.3 refWarm=0.3 span=3 ;;
*)
    echo "SCREEN is title or logo" >&2
    exit 2
    ;;
esac
# One run of folder, program, seconds before the span, arguments:
# "cpu-seconds-per-second first-frame-ms frames-per-second".
measure() {
    local folder=$1 program=$2 warm=$3 out
    shift 3
    out=$(cd "$folder" && PROBE_WARM=$warm PROBE_SPAN=$span PROBE_EXEC_TIME=$(date +%s.%N) LD_PRELOAD=$probe \
        timeout 120 "./$program" "$@" 2>&1 >/dev/null || true)
    local first cpu span frames
    first=$(sed -n 's/^probe: first frame \([0-9.]*\) ms$/\1/p' <<<"$out")
    read -r cpu span frames < <(sed -n 's/^probe: cpu \([0-9.]*\) s over \([0-9.]*\) s, \([0-9]*\) frames$/\1 \2 \3/p' <<<"$out")
    [ -n "$first" ] && [ -n "$cpu" ] || { echo "no measurement from $program:" >&2; echo "$out" >&2; exit 1; }
    awk -v c="$cpu" -v s="$span" -v f="$frames" -v ms="$first" 'BEGIN { printf "%.4f %s %.3f\n", c / s, ms, f / s }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
game_cpu=() game_first=() ref_cpu=() ref_first=()
for ((i = 0; i < runs; i++)); do
    game=$(measure "$build/game" brindlewick "$warm")
    read -r c f rate <<<"$game"
    game_cpu+=("$c") game_first+=("$f")
    ref=$(measure "$build/bench" sdl_present "$refWarm" "$rate")
    read -r c f refRate <<<"$ref"
    ref_cpu+=("$c") ref_first+=("$f")
    echo "run $((i + 1)): game cpu ${game_cpu[i]} first ${game_first[i]} ms at $rate frames/s;" \
        "reference cpu ${ref_cpu[i]} first ${ref_first[i]} ms at $refRate frames/s"
done
gc=$(printf '%s\n' "${game_cpu[@]}" | median) rc=$(printf '%s\n' "${ref_cpu[@]}" | median)
gf=$(printf '%s\n' "${game_first[@]}" | median) rf=$(printf '%s\n' "${ref_first[@]}" | median)
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors"
echo "cpu on the ${SCREEN:-title} screen (seconds per second): game $gc, reference $rc, ratio $(awk -v a="$gc" -v b="$rc" 'BEGIN { printf "%.2f", a / b }')"
echo "first frame (ms): game $gf, reference $rf, ratio $(awk -v a="$gf" -v b="$rf" 'BEGIN { printf "%.2f", a / b }')"
