#!/usr/bin/env bash
# Runs a test program against an Xvfb of its own (Mesa's software GL), on a
# display number the server picks itself, so parallel runs never collide.
# Listing tests needs no server. LM_XVFB_ARGS adds server options.
set -u
for arg in "$@"; do
  [[ $arg == --gtest_list_tests ]] && exec "$@"
done

tmp=$(mktemp -d) || exit 1
extra=()
[[ -n ${LM_XVFB_ARGS:-} ]] && read -ra extra <<<"$LM_XVFB_ARGS"
# -terminate: the server also goes when its last client does, should this script be killed.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -terminate "${extra[@]}" \
  3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
# Benchmarks read the server's own CPU time through its process id.
export LM_XVFB_PID=$xvfb
cleanup() {
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

for _ in $(seq 200); do
  [[ -s $tmp/display ]] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
if [[ ! -s $tmp/display ]]; then
  echo "Xvfb did not start:" >&2
  cat "$tmp/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(tr -d '[:space:]' <"$tmp/display")"
"$@"
