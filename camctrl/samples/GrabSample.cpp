// The shortest way from a camera to saved images: find a camera, open it, set the exposure,
// grab ten frames, save one as BMP and one as JPEG, close.
//
//   GrabSample [output-directory]
#include <cstdio>
#include <string>
#include <vector>

#include "LmDeviceApi.h"

namespace {

// Prints the failing call and its code as eight hex digits and returns 1, so a caller can hand the
// result straight back as the exit status; file errors pass code 0 because they have no API code.
int Fail(const char* what, int code) {
    std::fprintf(stderr, "%s failed: 0x%08x\n", what, static_cast<unsigned>(code));
    return 1;
}

// Encodes one frame and writes the file.
int Save(const std::vector<unsigned char>& frame, const _LM_FRAME_OUT_INFO_EX_& info, uint32_t type,
         const std::string& path) {
    // Room for the encoded file is four bytes per pixel plus 2048 spare; for example, a 1920 x
    // 1080 frame gets 8,296,448 bytes.
    std::vector<unsigned char> encoded(info.nWidth * info.nHeight * 4 + 2048);
    _LM_CC_IMAGE_SAVE_PARAM_ save{};
    save.pData = const_cast<unsigned char*>(frame.data());
    // The length comes from the last grabbed frame's info, not from the size of the buffer.
    save.nDataLen = info.nFrameLen;
    save.enPixelType = info.enPixelType;
    save.nWidth = info.nWidth;
    save.nHeight = info.nHeight;
    save.pImageBuffer = encoded.data();
    save.nBufferSize = static_cast<uint32_t>(encoded.size());
    save.enImageType = type;
    // On success the encoder has written save.nImageLen bytes into the encoded buffer, and only
    // that many bytes are written to the file.
    int result = LM_CC_SaveImage(&save);
    if (result != 0) return Fail("LM_CC_SaveImage", result);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return Fail(("open " + path).c_str(), 0);
    const bool written = std::fwrite(encoded.data(), 1, save.nImageLen, file) == save.nImageLen;
    // The file is closed before a failed write is reported, so the FILE is released on every path
    // past the open.
    if (std::fclose(file) != 0 || !written) return Fail(("write " + path).c_str(), 0);
    std::printf("saved %s (%u bytes)\n", path.c_str(), save.nImageLen);
    return 0;
}

int Grab(void* handle, const std::string& directory) {
    // Early returns from here on leave the device open; main closes and destroys the handle
    // whatever Grab returns.
    int result = LM_CC_OpenDevice(handle, LM_CC_ACCESS_EXCLUSIVE, 0);
    if (result != 0) return Fail("LM_CC_OpenDevice", result);

    result = LM_CC_SetFloatValue(handle, "ExposureTime", 10000.0f);
    if (result != 0) return Fail("set ExposureTime", result);

    _LMCC_INTVALUE_T payload{};
    // PayloadSize is read before grabbing starts, so the frame buffer is sized to hold one full
    // frame.
    result = LM_CC_GetIntValue(handle, "PayloadSize", &payload);
    if (result != 0) return Fail("get PayloadSize", result);
    std::vector<unsigned char> frame(payload.nCurValue);

    result = LM_CC_StartGrabbing(handle);
    if (result != 0) return Fail("LM_CC_StartGrabbing", result);
    _LM_FRAME_OUT_INFO_EX_ info{};
    // All ten frames land in the same buffer, each overwriting the one before, so only the tenth
    // frame and its info reach Save.
    for (int i = 0; i < 10; ++i) {
        result = LM_CC_GetOneFrameTimeout(handle, frame.data(), static_cast<unsigned>(frame.size()), &info, 1000);
        if (result != 0) {
            // Grabbing is stopped before returning, because main only closes the device and
            // destroys the handle.
            LM_CC_StopGrabbing(handle);
            return Fail("LM_CC_GetOneFrameTimeout", result);
        }
        std::printf("frame %u: %u x %u, %u bytes\n", info.nFrameNum, info.nWidth, info.nHeight, info.nFrameLen);
    }
    LM_CC_StopGrabbing(handle);

    if (Save(frame, info, LM_CC_IMAGE_BMP, directory + "/GrabSample.bmp") != 0) return 1;
    if (Save(frame, info, LM_CC_IMAGE_JPEG, directory + "/GrabSample.jpg") != 0) return 1;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Output files go into this directory, joined with "/"; with no argument they go into the
    // current directory.
    const std::string directory = argc > 1 ? argv[1] : ".";

    _LM_CC_DEVICE_INFO_LIST_ list{};
    int result = LM_CC_EnumDevices(LM_CC_GIGE_DEVICE | LM_CC_USB3_DEVICE, &list);
    if (result != 0) return Fail("LM_CC_EnumDevices", result);
    // The count is checked first because pDeviceInfo[0] is read just below.
    if (list.nDeviceNum == 0) {
        std::fprintf(stderr, "no camera found\n");
        return 1;
    }

    void* handle = nullptr;
    result = LM_CC_CreateHandle(&handle, list.pDeviceInfo[0]);
    if (result != 0) return Fail("LM_CC_CreateHandle", result);
    const int failed = Grab(handle, directory);
    // These run even when opening the device failed inside Grab.
    LM_CC_CloseDevice(handle);
    LM_CC_DestroyHandle(handle);
    return failed;
}
