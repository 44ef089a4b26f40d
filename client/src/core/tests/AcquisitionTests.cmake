# Acquisition, display, saving, recording and feature export/import of the camera core.
lm_test(client_core_acq_units
  SOURCES CoreTestMain.cpp FrameSizeTest.cpp DisplayIntervalTest.cpp CapturePolicyTest.cpp FileNameTest.cpp
          SnapshotCopyTest.cpp RecordFileTest.cpp CaptureNamesTest.cpp CaptureStopTest.cpp
          RateMeterTest.cpp BandWidthTest.cpp
  LIBS LmClientCore
  LABELS unit client TIMEOUT 60)

# Against the GigE simulator in network namespaces (root, run serially); the live view draws into
# windows of an Xvfb the test starts itself.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/render/tests/xvfb-run-test.sh)
lm_test(client_core_acq_netns
  SOURCES CoreTestMain.cpp AcquisitionTest.cpp SavingTest.cpp FeatureFileTest.cpp BandWidthNetnsTest.cpp
  LIBS LmClientCore LmGigeSim LmNetnsHarness PkgConfig::LM_EPOXY PkgConfig::LM_X11
  LABELS netns render client NETNS TIMEOUT 600)
unset(CMAKE_CROSSCOMPILING_EMULATOR)
target_include_directories(client_core_acq_netns PRIVATE ${CMAKE_SOURCE_DIR}/camctrl/tests ${CMAKE_SOURCE_DIR}/render/tests)
