#!/bin/bash
# CPU a still screen costs: each scene runs in a window under its own Xvfb, settles, then its
# user + system CPU time over 5 s is divided by 5 s (cores). Several programs given are measured
# scene by scene in turns, so a busy machine weighs on all alike.
#
#   bench/idle_cores.sh [ECHOBAND ...]     (default build/default/src/app/echoband; needs Xvfb)
#
# Last, the floor of a screen where anything moves: bench/bare_window presenting 60 frames a
# second with one small square moving (what a rim's lights need at the least).
set -u
programs=("$@")
[ ${#programs[@]} -eq 0 ] && programs=(build/default/src/app/echoband)
command -v Xvfb >/dev/null || { echo "idle_cores: Xvfb is not installed (apt-get install xvfb)"; exit 1; }
display=70
while [ -e /tmp/.X$display-lock ]; do display=$((display + 1)); done
Xvfb :$display -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
sleep 1
scratch=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$scratch"' EXIT

# name | settle seconds | options | script lines, split by ";" (canvas units of the 1920 x 1080
# canvas). Level 1 with seed 1 asks for note 2 of its xylophone twice; the script plays them once
# the demonstration is over, and the end panel's lamps have lit by the time the count starts.
scenes=(
  "pause panel|8|--scene 1 --level 1|2.0 back"
  "free play, xylophone and marimba|8|--scene NoGame --instruments 2,1|"
  "free play, piano (its rim's lights run)|8|--scene NoGame --instruments 0|"
  "menu (its title bobs)|8||"
  "picker over the menu|8||2.0 tap 400 182"
  "end panel, level 1 won|12|--scene 1 --level 1 --seed 1|5.0 tap 848 507;5.6 tap 848 507"
)
for scene in "${scenes[@]}"; do
  IFS='|' read -r name settle options script <<<"$scene"
  for program in "${programs[@]}"; do
    printf '%s\n' "$script" | tr ';' '\n' >"$scratch/script"
    args=(--data-dir "$scratch/data-$RANDOM" $options)
    [ -n "$script" ] && args+=(--script "$scratch/script")
    DISPLAY=:$display ALSOFT_DRIVERS=null ECHOBAND_CACHE_DIR="$scratch/cache" \
      "$program" "${args[@]}" >/dev/null 2>&1 &
    pid=$!
    sleep "$settle"
    a=$(awk '{print $14 + $15}' /proc/$pid/stat)
    sleep 5
    b=$(awk '{print $14 + $15}' /proc/$pid/stat)
    kill $pid
    wait $pid 2>/dev/null
    ticks=$(getconf CLK_TCK)
    printf '%-42s %-44s %s cores\n' "$name" "$program" \
      "$(awk -v a="$a" -v b="$b" -v t="$ticks" 'BEGIN { printf "%.3f", (b - a) / t / 5 }')"
  done
done
floor=build/default/bench/bare_window
if [ -x "$floor" ]; then
  DISPLAY=:$display "$floor" --present-for 20 >/dev/null 2>&1 &
  pid=$!
  sleep 8
  a=$(awk '{print $14 + $15}' /proc/$pid/stat)
  sleep 5
  b=$(awk '{print $14 + $15}' /proc/$pid/stat)
  kill $pid
  wait $pid 2>/dev/null
  printf '%-42s %-44s %s cores\n' "floor: 60 presents a second" "$floor" \
    "$(awk -v a="$a" -v b="$b" -v t="$(getconf CLK_TCK)" 'BEGIN { printf "%.3f", (b - a) / t / 5 }')"
fi
