#!/usr/bin/env bash
# scripts/start.sh --demo leaves no namespace and no file under /run behind, however it ends: the
# terminal closes (SIGHUP to its process group), Ctrl-C (SIGINT to the group), SIGTERM, each
# repeated while the script cleans up, or the client crashes.
#
# usage: start-demo-cleanup-test.sh BUILD_DIR    (root; the programs built in BUILD_DIR)
set -uo pipefail
build=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
if [[ $(id -u) -ne 0 ]]; then echo "skipped: needs root"; exit 77; fi

failed=0
passed=0
fail() { echo "FAIL [$1]: $2"; failed=$((failed + 1)); }

leftovers() {  # namespaces and /run files of the bed the script with this pid made
  ip netns list | awk '{print $1}' | grep -E "^lms-$1-demo-" || true
  ls /run/netns /run/lm-netns 2>/dev/null | grep -E "^lms-$1-demo" || true
}

# end: how the run is ended once the client is up.
for end in HUP INT TERM client-crash; do
  log=$(mktemp)
  # A session of its own, as a terminal gives it: the script leads its process group. A job started
  # in the background ignores SIGINT; in a terminal's foreground it does not.
  setsid env --default-signal=INT LM_SKIP_BUILD=1 LM_BUILD_DIR="$build" QT_QPA_PLATFORM=offscreen \
    bash "$root/scripts/start.sh" --demo >"$log" 2>&1 &
  pid=$!
  client=
  for _ in $(seq 600); do
    for p in $(ip netns pids "lms-$pid-demo-host" 2>/dev/null); do
      [[ $(cat "/proc/$p/comm" 2>/dev/null) == Lumo ]] && client=$p
    done
    [[ -n $client ]] && grep -q 'Simulated camera at' "$log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ -z $client ]]; then
    fail "$end" "the client never ran: $(tail -5 "$log")"
  else
    sleep 1  # the client well under way
    # A terminal that closes hangs up its foreground group and its shell passes the hangup on
    # again; a user presses Ctrl-C more than once: the signal comes again while the script
    # cleans up.
    [[ $end == client-crash ]] && kill -SEGV "$client"
    for _ in $(seq 300); do
      kill -0 "$pid" 2>/dev/null || break
      [[ $end == client-crash ]] || kill "-$end" -- "-$pid" 2>/dev/null
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      fail "$end" "the script is still running"
    elif [[ -n $(leftovers "$pid") ]]; then
      fail "$end" "left behind: $(leftovers "$pid" | tr '\n' ' ')"
    elif kill -0 "$client" 2>/dev/null; then
      fail "$end" "the client is still running"
    else
      passed=$((passed + 1))
    fi
  fi
  # Whatever happened, nothing of this run stays.
  kill -KILL -- "-$pid" 2>/dev/null
  bash "$root/testing/netns/lm-netns.sh" down "lms-$pid-demo" >/dev/null 2>&1
  rm -f "$log"
done
echo "$passed passed, $failed failed"
exit $((failed > 0))
