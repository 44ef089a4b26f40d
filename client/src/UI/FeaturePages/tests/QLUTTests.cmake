# The Lookup Table page: curve file, scale maths, the editor's lines and mouse handling and the
# page's file operations offscreen; the page against the GigE simulator in network namespaces.
set(LM_LUT_TEST_HELPERS ${CMAKE_SOURCE_DIR}/client/src/UI/MainWindow/FeatureTree/tests)

lm_test(lut_page
  SOURCES ${LM_LUT_TEST_HELPERS}/GuiTestMain.cpp QLUTPageTest.cpp
  LIBS LmFeaturePages Qt5::Test
  LABELS gui client TIMEOUT 120)
target_include_directories(lut_page PRIVATE ${LM_LUT_TEST_HELPERS})

if(TARGET LmGigeSim AND TARGET LmNetnsHarness)
  # Root and namespaces; its own folder for the settings the camera core keeps beside the program.
  lm_test(lut_netns
    SOURCES ${LM_LUT_TEST_HELPERS}/GuiTestMain.cpp QLUTNetnsTest.cpp
    LIBS LmFeaturePages LmGigeSim LmNetnsHarness Qt5::Test
    LABELS netns gui client NETNS TIMEOUT 600)
  target_include_directories(lut_netns PRIVATE ${LM_LUT_TEST_HELPERS}
    ${CMAKE_SOURCE_DIR}/client/src/core/tests ${CMAKE_SOURCE_DIR}/camctrl/tests)
  set_target_properties(lut_netns PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/lut_netns)
endif()
