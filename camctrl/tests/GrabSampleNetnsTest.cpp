// The grab sample against the simulated GigE camera: it must find the camera, grab, and leave
// a BMP and a JPEG that decoders other than ours read at the camera's size.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "gigesim/Camera.h"
#include "SimCameraInBed.h"
#include "netns/NetnsBed.h"

namespace {

// Runs the command through the shell and returns all it wrote to stdout, or an empty string if
// popen fails; the exit status is dropped, so callers echo it into the output themselves.
std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char chunk[256];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    pclose(pipe);
    return out;
}

// A nonzero status from command -v means the tool is not on PATH.
bool HaveTool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null").c_str()) == 0; }

TEST(CamCtrlSampleNetns, GrabSampleSavesABmpAndAJpeg) {
    std::string why;
    if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
    if (!HaveTool("identify")) GTEST_SKIP() << "identify missing";
    lm::netns::NetnsBed bed;
    ASSERT_TRUE(bed.ok()) << bed.error();
    lm::gigesim::CameraOptions o;
    o.serial = "SAMPLE01";
    o.width = 320;
    o.height = 200;
    o.frameRate = 50;
    std::string error;
    std::unique_ptr<lm::gigesim::Camera> camera = camctrltest::StartSimCamera(bed, 0, o, &error);
    ASSERT_TRUE(camera) << error;

    // mkdtemp replaces the six X's in place, so the template must be a writable array, not a
    // literal.
    char directory[] = "/tmp/lm_grabsample_XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string dir = directory;
    std::string output;
    // The sample runs in the host namespace, where the simulated camera is reachable.
    ASSERT_TRUE(bed.runIn(bed.host(), [&] {
        // Stderr is merged and the shell's exit code is appended as "exit=N", so a failed run
        // shows its own messages in the assertion output.
        output = RunCommand(std::string("cd '") + dir + "' && '" GRAB_SAMPLE "' '" + dir + "' 2>&1; echo \"exit=$?\"");
    }));
    EXPECT_NE(output.find("exit=0"), std::string::npos) << output;
    EXPECT_NE(output.find("frame "), std::string::npos) << output;
    // rfind at position 0 accepts any format name that starts with BMP.
    EXPECT_EQ(RunCommand("identify -format '%m' '" + dir + "/GrabSample.bmp' 2>&1").rfind("BMP", 0), 0u);
    // These are the width and height given to the simulated camera.
    EXPECT_EQ(RunCommand("identify -format '%w %h' '" + dir + "/GrabSample.bmp' 2>&1"), "320 200");
    EXPECT_EQ(RunCommand("identify -format '%m %w %h' '" + dir + "/GrabSample.jpg' 2>&1"), "JPEG 320 200");
    std::system(("rm -rf '" + dir + "'").c_str());
    camera.reset();
}

}  // namespace
