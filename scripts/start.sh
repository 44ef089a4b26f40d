#!/usr/bin/env bash
# Installs what is needed, builds, and starts the client.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/main -G Ninja >/dev/null
cmake --build build/main -j "$(nproc)"
if [ -x build/main/bin/Lumo ]; then
  cd build/main/bin && exec ./Lumo
fi
echo "The client Lumo is not built yet. The SDK libraries built so far are in build/main/lib:"
ls build/main/lib
