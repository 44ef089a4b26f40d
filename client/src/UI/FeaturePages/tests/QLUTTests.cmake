# The Lookup Table page: curve file, scale maths, the editor's lines and mouse handling and the
# page's file operations offscreen; the page against the GigE simulator in network namespaces.
lm_feature_page_tests(lut_page QLUTPageTest.cpp lut_netns QLUTNetnsTest.cpp lut_netns)
