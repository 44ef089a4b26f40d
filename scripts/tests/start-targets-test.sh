#!/usr/bin/env bash
# The targets scripts/start.sh builds make every program the client starts, their catalogs and
# both user manuals, and no other output of the build takes a program's name (a test's stand-in
# named like a tool would take over the tool's target). Checked in a fresh Ninja folder configured
# as the script configures one; nothing is built.
#
# usage: start-targets-test.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

mapfile -t targets < <(bash "$root/scripts/start.sh" --print-targets)
if (( ${#targets[@]} == 0 )); then echo "FAIL: start.sh printed no targets"; exit 1; fi
if ! out=$(cmake -S "$root" -B "$dir" -G Ninja 2>&1); then
  echo "$out"; echo "FAIL: configure"; exit 1
fi

failed=0
fail() { echo "FAIL: $1"; failed=1; }

programs=(Lumo Lumo_IP_Config Lumo_Firmware_Update)
manual="User Manual of Lumo Client Software for Linux"
wanted=("${programs[@]/#/bin/}" "bin/${manual}_En.pdf" "bin/${manual}_Ch.pdf"
        bin/lumo2_en.qm bin/lumo_ip_configurator_en.qm bin/lumo_firmware_updater_en.qm)
commands=$(ninja -C "$dir" -t commands "${targets[@]}") || fail "ninja -t commands ${targets[*]}"
for file in "${wanted[@]}"; do
  # The one command that writes the file must be among those of the start's targets.
  last=$(ninja -C "$dir" -t commands -s "$file" 2>/dev/null)
  if [[ -z $last ]]; then
    fail "the build makes no $file"
  elif ! grep -qxF -- "$last" <<<"$commands"; then
    fail "the start's targets (${targets[*]}) do not make $file"
  fi
done

# Only the program itself, and the target named after it, bear a program's name.
outputs=$(ninja -C "$dir" -t targets all | sed 's/: [^:]*$//')
for program in "${programs[@]}"; do
  while IFS= read -r path; do
    [[ $path == "$program" || $path == "bin/$program" ]] || fail "$path is named like the program $program"
  done < <(grep -E "(^|/)${program}\$" <<<"$outputs")
done
if (( failed == 0 )); then echo "the start's targets make ${wanted[*]}"; fi
exit $failed
