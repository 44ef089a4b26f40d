// A program that returns from main with handles open and grabbing must exit cleanly: status 0,
// no crash, no hang, no sanitizer report. Run several times per mode: what goes wrong at exit
// depends on where the threads are when it comes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Outcome {
    int status = -1;
    std::string output;
};

Outcome RunProgram(const std::string& mode, const std::string& dir) {
    Outcome o;
    // The program writes its log under its working directory; a hang is cut off generously.
    const std::string command = "cd '" + dir + "' && timeout -s KILL 120 '" EXIT_PROGRAM "' " + mode + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return o;
    char chunk[512];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) o.output.append(chunk, n);
    const int raw = pclose(pipe);
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return o;
}

TEST(CamCtrlExit, ReturningFromMainWhileGrabbingExitsCleanly) {
    char pattern[] = "/tmp/camctrl-exit-XXXXXX";
    const char* dir = mkdtemp(pattern);
    ASSERT_NE(dir, nullptr);
    for (const char* mode : {"flat", "class", "both"}) {
        for (int run = 0; run < 4; ++run) {
            const Outcome o = RunProgram(mode, dir);
            ASSERT_EQ(o.status, 0) << mode << " run " << run << ":\n" << o.output;
            ASSERT_NE(o.output.find("returning from main"), std::string::npos) << mode << ":\n" << o.output;
            // By the program's own exit step the library has ended every thread it and the
            // transport started and given the cameras back.
            EXPECT_NE(o.output.find("threads at exit: 1\n"), std::string::npos) << mode << ":\n" << o.output;
            EXPECT_NE(o.output.find("cameras released: yes"), std::string::npos) << mode << ":\n" << o.output;
            ASSERT_EQ(o.output.find("Sanitizer"), std::string::npos) << mode << ":\n" << o.output;
            ASSERT_EQ(o.output.find("runtime error"), std::string::npos) << mode << ":\n" << o.output;
        }
    }
    if (std::system((std::string("rm -rf '") + dir + "'").c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir;
}

}  // namespace
