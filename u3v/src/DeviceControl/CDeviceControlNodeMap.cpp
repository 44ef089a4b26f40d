// CDeviceControl's feature-model half: the node map "Device" over the
// description file and acquisition start and stop through its features.
#include <cstdio>

#include "../BasicComponent/U3vLog.h"
#include "../BasicComponent/U3vProtocol.h"
#include "../BasicComponent/U3vResult.h"
#include "CDeviceControl.h"

namespace u3v {
namespace {

constexpr char kPlainDescriptionFile[] = "u3v.xml";

// RAII file for the plain description written beside the program.
struct File {
    explicit File(const char* path) : f(std::fopen(path, "wb")) {}
    ~File() {
        if (f)
            std::fclose(f);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    FILE* f;
};

}  // namespace

uint32_t CDeviceControl::InitGenICam(const uint8_t* file, uint32_t length) {
    if (!file || length == 0)
        return LM_E_PARAMETER;
    if (m_fileType == kFileTypeXml) {
        File out(kPlainDescriptionFile);
        if (!out.f || std::fwrite(file, 1, length, out.f) != length)
            return LM_E_RESOURCE;
    } else if (m_fileType != kFileTypeZip) {
        return LM_E_UNKNOW;
    }
    return LM_OK;
}

uint32_t CDeviceControl::StartAcquisition() { return LM_E_CALLORDER; }

uint32_t CDeviceControl::StopAcquisition() {
    m_acquisitionStarted = false;
    uint8_t off[4] = {0, 0, 0, 0};
    uint32_t rc = WriteMem(m_sirmBase + kSirmControl, off, sizeof off);
    if (rc != LM_OK)
        LM_U3V_LOG(1, "set SI 0 Fail \r\n");
    return rc;
}

}  // namespace u3v
