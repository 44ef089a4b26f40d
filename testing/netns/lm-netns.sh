#!/usr/bin/env bash
# lm-netns.sh - private GigE test networks in network namespaces (needs root).
#
#   lm-netns.sh up [--cameras N] [--mtu N] [--name BED]   create a bed, print its variables
#   lm-netns.sh sim BED K [lm-gige-sim options...]         start the simulator for camera K (1-based)
#   lm-netns.sh loss BED K STREAM_PERMILLE [CONTROL_PERMILLE]
#   lm-netns.sh exec BED COMMAND...                        run a command in the bed's host namespace
#   lm-netns.sh down BED                                   stop everything in the bed and delete it
#   lm-netns.sh cleanup                                    delete test beds whose test process is gone
#
# Layout (camera K):  [BED-camK] lmcK 10.NET.K.2/24 <== veth ==> lmhK 10.NET.K.1/24 [BED-host]
# Bed names are lms-<pid>-<tag>; nothing is configured in or sent from the root namespace.
set -euo pipefail

PREFIX=lms-       # beds made here, removed with "down"
TEST_PREFIX=lmt-  # beds made by test fixtures, named after their process
SIM=${LM_GIGE_SIM:-lm-gige-sim}
if ! command -v "$SIM" >/dev/null; then
    SIM=$(cd "$(dirname "$0")/../.." && pwd)/build/main/bin/lm-gige-sim
fi

die() { echo "lm-netns: $*" >&2; exit 1; }
[[ $(id -u) -eq 0 ]] || die "must run as root"

ns_list() { ip netns list | awk '{print $1}'; }
bed_namespaces() { ns_list | grep -E "^$1-(host|cam[0-9]+)$" || true; }
net_of() {  # the bed's second address octet, recorded at creation
  cat "/run/lm-netns/$1.net" 2>/dev/null || die "unknown bed $1"
}

valid_bed() { [[ $1 =~ ^${PREFIX}[0-9]+-[A-Za-z0-9]+$ ]] || die "bad bed name $1"; }
valid_num() { [[ $1 =~ ^[0-9]+$ ]] || die "not a number: $1"; }

stop_ns() {
    local ns=$1 p
    for p in $(ip netns pids "$ns" 2>/dev/null); do kill "$p" 2>/dev/null || true; done
    sleep 0.2
    for p in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$p" 2>/dev/null || true; done
    ip netns del "$ns" 2>/dev/null || true
}

cmd_up() {
    local cameras=1 mtu=1500 bed="${PREFIX}$$-sh"
    while [[ $# -gt 0 ]]; do
        case $1 in
            --cameras) valid_num "$2"; cameras=$2; shift 2 ;;
            --mtu) valid_num "$2"; mtu=$2; shift 2 ;;
            --name) bed=$2; shift 2 ;;
            *) die "unknown option $1" ;;
        esac
    done
    valid_bed "$bed"
    [[ -z $(bed_namespaces "$bed") ]] || die "bed $bed exists"
    local net=$(( 64 + ($$ % 128) )) k
    mkdir -p /run/lm-netns
    echo "$net" > "/run/lm-netns/$bed.net"
    trap 'cmd_down "$bed" >/dev/null 2>&1' ERR
    for ns in "$bed-host" $(for k in $(seq "$cameras"); do echo "$bed-cam$k"; done); do
        ip netns add "$ns"
        ip -n "$ns" link set lo up
        ip netns exec "$ns" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1 || true
    done
    for k in $(seq "$cameras"); do
        ip link add "lmh$k" netns "$bed-host" mtu "$mtu" type veth peer name "lmc$k" netns "$bed-cam$k" mtu "$mtu"
        ip -n "$bed-host" addr add "10.$net.$k.1/24" brd + dev "lmh$k"
        ip -n "$bed-cam$k" addr add "10.$net.$k.2/24" brd + dev "lmc$k"
        ip -n "$bed-host" link set "lmh$k" up
        ip -n "$bed-cam$k" link set "lmc$k" up
        echo "CAMERA${k}_NS=$bed-cam$k CAMERA${k}_IP=10.$net.$k.2 CAMERA${k}_IF=lmc$k HOST${k}_IP=10.$net.$k.1"
    done
    trap - ERR
    echo "BED=$bed HOST_NS=$bed-host MTU=$mtu"
}

cmd_sim() {
    local bed=$1 k=$2; shift 2
    valid_bed "$bed"; valid_num "$k"
    local net; net=$(net_of "$bed")
    mkdir -p /run/lm-netns
    local log="/run/lm-netns/$bed-cam$k.log"
    ip netns exec "$bed-cam$k" "$SIM" -i "lmc$k" "$@" </dev/null >"$log" 2>&1 &
    echo "SIM_PID=$! LOG=$log CAMERA_IP=10.$net.$k.2"
}

cmd_loss() {
    local bed=$1 k=$2 stream=$3 control=${4:-0}
    valid_bed "$bed"; valid_num "$k"; valid_num "$stream"; valid_num "$control"
    local net ns="$bed-cam$k"; net=$(net_of "$bed")
    ip netns exec "$ns" nft delete table inet lm_loss 2>/dev/null || true
    [[ $stream == 0 && $control == 0 ]] && return 0
    {
        echo "table inet lm_loss {"
        echo "  chain out { type filter hook output priority 0; policy accept;"
        [[ $stream != 0 ]] && echo "    ip saddr 10.$net.$k.2 udp sport != 3956 numgen random mod 1000 < $stream counter drop"
        [[ $control != 0 ]] && echo "    ip saddr 10.$net.$k.2 udp sport 3956 numgen random mod 1000 < $control counter drop"
        echo "  }"
        echo "}"
    } | ip netns exec "$ns" nft -f -
}

cmd_down() {
    local bed=$1 ns
    valid_bed "$bed"
    for ns in $(bed_namespaces "$bed"); do stop_ns "$ns"; echo "deleted $ns"; done
    rm -f "/run/lm-netns/$bed.net" "/run/lm-netns/$bed"-cam*.log
}

cmd_cleanup() {
    local ns pid
    for ns in $(ns_list); do
        [[ $ns == ${TEST_PREFIX}* ]] || continue
        pid=${ns#"$TEST_PREFIX"}; pid=${pid%%-*}
        if [[ $pid =~ ^[0-9]+$ ]] && ! kill -0 "$pid" 2>/dev/null; then
            stop_ns "$ns"; echo "deleted stale $ns"
        fi
    done
}

case ${1:-} in
    up) shift; cmd_up "$@" ;;
    sim) shift; [[ $# -ge 2 ]] || die "usage: sim BED K [options]"; cmd_sim "$@" ;;
    loss) shift; [[ $# -ge 3 ]] || die "usage: loss BED K STREAM [CONTROL]"; cmd_loss "$@" ;;
    exec) shift; [[ $# -ge 2 ]] || die "usage: exec BED COMMAND..."; b=$1; shift; valid_bed "$b"; exec ip netns exec "$b-host" "$@" ;;
    down) shift; [[ $# -eq 1 ]] || die "usage: down BED"; cmd_down "$1" ;;
    cleanup) cmd_cleanup ;;
    *) sed -n '2,13p' "$0"; exit 2 ;;
esac
