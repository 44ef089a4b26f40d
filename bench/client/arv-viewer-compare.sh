#!/usr/bin/env bash
# The independent open viewer (arv-viewer-0.8) against the simulator program on a bed of its own,
# under an Xvfb of its own: frames its video sink rendered a second, its CPU per rendered frame and
# Play to first rendered frame, for the side-by-side with client_acquisition_bench's paced table.
#
#   bench/client/arv-viewer-compare.sh [PIXEL_FORMAT] [FPS] [SECONDS]   (root; default Mono8 30 5)
#
# Needs aravis-tools, xdotool, imagemagick and GStreamer's base, good and gtk3 plugins (Bayer
# formats also need the bad plugins). The viewer is driven by clicks at its default window layout.
set -euo pipefail
format=${1:-Mono8} fps=${2:-30} seconds=${3:-5}
root=$(cd "$(dirname "$0")/../.." && pwd)
export PATH=$root/build/main/bin:$PATH
netns=$root/testing/netns/lm-netns.sh
tmp=$(mktemp -d)
bed=lms-$$-arv
xvfb=
cleanup() {
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
  bash "$netns" down "$bed" >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT
bash "$netns" up --mtu 9000 --name "$bed" >/dev/null
bash "$netns" sim "$bed" 1 --sensor-width 2448 --sensor-height 2048 --width 2448 --height 2048 \
  --pixel-format "$format" --frame-rate "$fps" --packet-size 8192 >/dev/null
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s $tmp/display ]] && break; sleep 0.05; done
export DISPLAY=:$(cat "$tmp/display")
GST_DEBUG=basesink:5 GST_DEBUG_NO_COLOR=1 ip netns exec "$bed-host" arv-viewer-0.8 >"$tmp/log" 2>&1 &
sleep 4
viewer=$(pgrep -n -x arv-viewer-0.8)
rendered() { grep -c "rendering object" "$tmp/log" || true; }
cpu() { awk '{print $14 + $15}' "/proc/$viewer/stat"; }
xdotool mousemove 250 117 click 1   # the simulator, second in the camera list
sleep 1.5
play=$(date +%s.%N)
xdotool mousemove 78 277 click 1    # Play
first=
for _ in $(seq 1000); do
  if [[ $(rendered) -gt 0 ]]; then first=$(date +%s.%N); break; fi
  sleep 0.01
done
sleep 2
f0=$(rendered) c0=$(cpu) t0=$(date +%s.%N)
sleep "$seconds"
f1=$(rendered) c1=$(cpu) t1=$(date +%s.%N)
tick=$(getconf CLK_TCK)
awk -v f="$((f1 - f0))" -v c="$((c1 - c0))" -v tick="$tick" -v t0="$t0" -v t1="$t1" -v play="$play" \
    -v first="${first:-0}" -v fmt="$format" -v fps="$fps" 'BEGIN {
  printf "| arv-viewer, 2448x2048 %s, %s fps | %.1f | %.1f | %.0f |\n", fmt, fps, f / (t1 - t0),
         (f ? c / tick * 1000 / f : 0), (first > 0 ? (first - play) * 1000 : -1) }'
kill "$viewer" 2>/dev/null || true
