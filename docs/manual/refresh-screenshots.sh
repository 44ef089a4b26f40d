#!/usr/bin/env bash
# Takes the manual's screenshots anew from the real programs: the English ones into images/, the
# Chinese ones under the same names into images/zh_CN/. They come from the client's recorded
# session (Xvfb, simulated GigE cameras in network namespaces of its own; it shows each view in
# both languages) and the two tools' window tests. Run as root from anywhere; LM_BUILD_DIR picks
# another build directory than build/main. Nothing is sent on the machine's own network: every
# camera here lives in a namespace the test programs make and remove.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${LM_BUILD_DIR:-$root/build/main}
xvfb=$root/render/tests/xvfb-run-test.sh
images=$here/images

cmake --build "$build" -j "${LM_JOBS:-3}" --target shell_session_test ipconfig_netns FirmwareWindowTest

session=$build/client/src/UI/MainWindow/tests/session
ipconfig=$build/tools/ipconfig/tests
firmware=$build/tools/firmware/tests/window
# On a screen wider than the client's first window (1302 x 820), so that its shots show it whole.
(cd "$session" && LM_XVFB_ARGS="-screen 0 1600x1000x24" "$xvfb" ./shell_session_test \
   --gtest_filter='ShellSession.UserSession*' >/dev/null)
(cd "$ipconfig" && "$xvfb" "$build/bin/ipconfig_netns" --gtest_filter='IpWindowNetns.TheListShowsEachCamerasConfiguration' >/dev/null)
(cd "$firmware" && "$xvfb" ./FirmwareWindowTest --gtest_filter='UpdaterWindow.RowsShow*' >/dev/null)

# take <from> <to> [crop]: a screen shot without the screen's empty border, optionally cropped.
take() {
  local args=("$1" -fuzz 1% -trim +repage)
  [[ -n ${3:-} ]] && args+=(-crop "$3" +repage)
  convert "${args[@]}" -strip -quality 95 "$2"
}
# keep <from> <to>: a window's own picture, whole.
keep() { convert "$1" -strip -quality 95 "$2"; }
# shots <folder> <width of the docks> <shot names: main window, status-item chooser, feature dock,
# features dialog, options dialog> <IP configurator> <updater>: one language's set of pictures.
# The docks are as wide as their texts need, so the crops next to them follow their width.
shots() {
  local to=$1 docks=$2 live=$3 chooser=$4 dock=$5 features=$6 options=$7
  mkdir -p "$to"
  take "$session/shots/$live.png" "$to/main-window.png"
  take "$session/shots/$live.png" "$to/device-list.png" "${docks}x470+0+0"
  take "$session/shots/$chooser.png" "$to/status-items.png" "912x540+${docks}+280"
  take "$session/shots/$dock.png" "$to/feature-dock.png" "${docks}x820+0+0"
  keep "$session/shots/$features-1.png" "$to/feature-pages.png"
  keep "$session/shots/$features-2.png" "$to/feature-roi.png"
  keep "$session/shots/$options-2.png" "$to/options-recording.png"
  keep "$session/shots/$options-3.png" "$to/options-network.png"
  keep "$8" "$to/ip-config.png"
  keep "$9" "$to/firmware-update.png"
}
shots "$images" 312 06-captured 05d-status-chooser 03b-feature-dock 03c-features 09a-options \
  "$ipconfig/ipconfig_list.png" "$firmware/updater_rows.png"
shots "$images/zh_CN" 307 08-chinese 08a-chinese-status-chooser 08b-chinese-features 03d-features-zh_CN \
  08c-options-zh_CN "$ipconfig/ipconfig_list_zh_CN.png" "$firmware/updater_rows_zh_CN.png"
ls -l "$images" "$images/zh_CN"
