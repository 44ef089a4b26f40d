#!/usr/bin/env bash
# Installs what is needed, builds, and starts the client Lumo.
#
#   bash scripts/start.sh           the client on this machine's own network (real cameras)
#   bash scripts/start.sh --demo    no camera needed: a simulated GigE camera in a network
#                                   namespace of its own, joined by a veth pair to a second
#                                   namespace in which the client runs (needs an X display; as
#                                   root, or without root inside a user namespace of its own
#                                   where the system allows unprivileged ones)
#
# LM_BUILD_DIR picks the build directory (default build/main).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${LM_BUILD_DIR:-build/main}
demo=0
case ${1:-} in
  --demo) demo=1 ;;
  "") ;;
  *) echo "usage: $0 [--demo]" >&2; exit 2 ;;
esac

if [[ -z ${LM_SKIP_BUILD:-} ]]; then
  # Installing packages needs root; without it the build uses what is installed.
  if [[ $(id -u) -eq 0 ]]; then bash scripts/install-deps.sh; fi
  cmake -S . -B "$build" -G Ninja >/dev/null
  # Everything: the client, the two tools it starts and the simulator of the demo.
  cmake --build "$build" -j "$(nproc)"
fi

bin=$root/$build/bin
if [[ ! -x $bin/Lumo ]]; then
  echo "The client Lumo is not built; see the build output above." >&2
  exit 1
fi
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} ]]; then
  echo "No display: start this from a desktop session (or set DISPLAY)." >&2
  exit 1
fi

if (( ! demo )); then
  cd "$bin" && exec ./Lumo
fi

# ---- demo: simulator and client in their own namespaces ----
if [[ $(id -u) -ne 0 ]]; then
  # Without root: again inside a user namespace of our own (with its own network and mounts), in
  # which we may create network namespaces. Their files go to a private /run; the desktop's
  # /run/user (X authority, sessions) stays reachable in it.
  if ! unshare --user --map-root-user --mount --net true 2>/dev/null; then
    echo "--demo needs root here: this system does not allow user namespaces without it" >&2
    exit 1
  fi
  exec unshare --user --map-root-user --mount --net bash -c '
    set -e
    keep=$(mktemp -d)
    mount --rbind /run "$keep"
    mount -t tmpfs -o mode=0755 tmpfs /run
    if [[ -d $keep/user ]]; then mkdir /run/user && mount --rbind "$keep/user" /run/user; fi
    umount -l "$keep" && rmdir "$keep"
    exec env LM_SKIP_BUILD=1 bash "$0" --demo' "$root/scripts/start.sh"
fi
netns=$root/testing/netns/lm-netns.sh
export LM_GIGE_SIM=$bin/lm-gige-sim
bed_vars=$(bash "$netns" up --cameras 1 --name "lms-$$-demo")
eval "$bed_vars"
cleanup() { bash "$netns" down "$BED" >/dev/null 2>&1 || true; }
trap cleanup EXIT
trap 'exit 130' INT TERM
sim_vars=$(bash "$netns" sim "$BED" 1 --serial DEMO0001 --width 1280 --height 960 --frame-rate 25)
eval "$sim_vars"
echo "Simulated camera at $CAMERA_IP (log $LOG); the client runs in $HOST_NS."
# The X server is reached through its socket file, which every namespace sees.
cd "$bin"
ip netns exec "$HOST_NS" ./Lumo
