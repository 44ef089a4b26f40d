#!/usr/bin/env bash
# Installs what is needed, builds, and starts the client Lumo.
#
#   bash scripts/start.sh           the client on this machine's own network (real cameras)
#   bash scripts/start.sh --demo    no camera needed: a simulated GigE camera in a network
#                                   namespace of its own, joined by a veth pair to a second
#                                   namespace in which the client runs (needs an X display; as
#                                   root, or without root inside a user namespace of its own
#                                   where the system allows unprivileged ones)
#   bash scripts/start.sh --print-targets
#                                   the build targets a start makes, one a line (nothing else done)
#
# LM_BUILD_DIR picks the build directory (default build/main). LM_SKIP_BUILD=1 starts what is built.
# A later start only checks: packages are installed again only when install-deps.sh changed since
# it last ran through, cmake configures only an unconfigured folder (ninja configures again by
# itself when a CMakeLists.txt changed), and only what the client needs is built, not the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${LM_BUILD_DIR:-build/main}
[[ $build == /* ]] || build=$root/$build
# What the client needs: itself, the two tools it starts, their translations, the user manuals
# of Help > User Manual, and the simulator of the demo.
targets=(Lumo Lumo_IP_Config Lumo_Firmware_Update LmTranslations LmUserManuals lm-gige-sim)
demo=0
case ${1:-} in
  --demo) demo=1 ;;
  --print-targets) printf '%s\n' "${targets[@]}"; exit 0 ;;
  "") ;;
  *) echo "usage: $0 [--demo | --print-targets]" >&2; exit 2 ;;
esac

netns=$root/testing/netns/lm-netns.sh
bed=
client=
if (( demo )) && [[ $(id -u) -eq 0 ]]; then
  # However the script ends (the client quits or crashes, Ctrl-C, SIGTERM, the terminal closing,
  # a failed build), the bed goes: its namespaces with everything still running in them, and its
  # files under /run.
  bed=lms-$$-demo
  cleanup() {
    trap '' HUP INT TERM
    if [[ -n $client ]]; then kill "$client" 2>/dev/null || true; fi
    cat <&3 >/dev/null 2>&1 || true  # a bed still being made is finished first, then removed
    bash "$netns" down "$bed" >/dev/null 2>&1 || true
  }
  trap cleanup EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  # The namespaces are made while the build is checked.
  exec 3< <(bash "$netns" up --cameras 1 --name "$bed")
fi

if [[ -z ${LM_SKIP_BUILD:-} ]]; then
  # Installing packages needs root; without it the build uses what is installed.
  deps_stamp=$build/.install-deps.sha256
  deps_sum=$(sha256sum scripts/install-deps.sh | cut -d' ' -f1)
  if [[ $(id -u) -eq 0 && $(cat "$deps_stamp" 2>/dev/null) != "$deps_sum" ]]; then
    bash scripts/install-deps.sh
    mkdir -p "$build" && echo "$deps_sum" > "$deps_stamp"
  fi
  if [[ ! -f $build/build.ninja ]]; then
    cmake -S . -B "$build" -G Ninja >/dev/null
  fi
  ninja -C "$build" -j "$(nproc)" "${targets[@]}"
fi

bin=$build/bin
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
bed_vars=$(cat <&3)
eval "$bed_vars"
if [[ ${BED:-} != "$bed" ]]; then
  echo "The demo's network namespaces could not be made." >&2
  exit 1
fi
# A moving colour scene in Bayer RG 8, so the demo shows the colour pipeline. The camera names
# the maker as its manufacturer, as the maker's own cameras do, so Setting > Feature offers its
# pages. The simulator and the client start side by side; the simulator is up long before the
# client looks for cameras.
export LM_GIGE_SIM=$bin/lm-gige-sim
exec 4< <(bash "$netns" sim "$BED" 1 --serial DEMO0001 --manufacturer Orvanex --width 1280 --height 960 \
  --frame-rate 25 --scene bars)
# The X server is reached through its socket file, which every namespace sees. The client runs in
# the background so that a signal reaches the traps above at once rather than after it.
cd "$bin"
ip netns exec "$HOST_NS" ./Lumo &
client=$!
sim_vars=$(cat <&4)
eval "$sim_vars"
echo "Simulated camera at ${CAMERA_IP:-?} (log ${LOG:-?}); the client runs in $HOST_NS."
status=0
wait "$client" || status=$?
client=
exit "$status"
