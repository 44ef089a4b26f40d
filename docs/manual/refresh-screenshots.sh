#!/usr/bin/env bash
# Takes the manual's screenshots anew from the real programs and writes them into images/:
# the client's recorded session (Xvfb, a simulated GigE camera in network namespaces of its own),
# the feature pages against the simulator, and the two tools' windows. Run as root from anywhere;
# LM_BUILD_DIR picks another build directory than build/main. Nothing is sent on the machine's
# own network: every camera here lives in a namespace the test programs make and remove.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${LM_BUILD_DIR:-$root/build/main}
xvfb=$root/render/tests/xvfb-run-test.sh
images=$here/images

cmake --build "$build" -j "${LM_JOBS:-3}" --target shell_session_test feature_pages_netns ipconfig_netns \
  FirmwareWindowTest

session=$build/client/src/UI/MainWindow/tests/session
pages=$build/client/src/UI/FeaturePages/tests/pages_netns
ipconfig=$build/tools/ipconfig/tests
firmware=$build/tools/firmware/tests/window
(cd "$session" && "$xvfb" ./shell_session_test >/dev/null)
(cd "$pages" && QT_QPA_PLATFORM=offscreen ./feature_pages_netns \
   --gtest_filter='PagesOnSim.DialogShowsEachPageAndSwitchesCamerasOnlyBetweenReads' >/dev/null)
(cd "$ipconfig" && "$xvfb" "$build/bin/ipconfig_netns" --gtest_filter='IpWindowNetns.TheListShowsEachCamerasConfiguration' >/dev/null)
(cd "$firmware" && "$xvfb" ./FirmwareWindowTest --gtest_filter='UpdaterWindow.RowsShow*' >/dev/null)

# take <from> <to> [crop]: the picture without the screen's empty border, optionally cropped.
take() {
  local args=("$1" -fuzz 1% -trim +repage)
  [[ -n ${3:-} ]] && args+=(-crop "$3" +repage)
  convert "${args[@]}" -strip "$images/$2"
}
mkdir -p "$images"
take "$session/shots/11b-camera-back.png" client-started.png
take "$session/shots/02-device-list.png" device-list.png 268x470+0+0
take "$session/shots/04-live.png" live-view.png
take "$session/shots/03b-feature-dock.png" feature-dock.png 268x820+0+0
take "$pages/screens/page-0.png" feature-pages.png
take "$ipconfig/ipconfig_list.png" ip-config.png
take "$firmware/updater_rows.png" firmware-update.png
ls -l "$images"
