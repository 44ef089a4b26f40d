// Feature files (the feature bag's text form) and user-set files (the camera's own files,
// reached through the file-access features) of CLmXmlParse.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <new>
#include <vector>

#include <GenApi/Filestream.h>
#include <GenApi/Persistence.h>

#include "CLmXmlParse.h"
#include "LmRuntime.h"

namespace {

constexpr size_t kDeviceFileNameSize = 16;
constexpr size_t kFilePiece = 64 * 1024;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using HostFile = std::unique_ptr<FILE, FileCloser>;

// A GenICam exception as the typed map's code, a code thrown as an integer unchanged.
template <class Op>
uint32_t RunFileOp(const char* what, Op&& op) {
    try {
        return op();
    } catch (const GenICam::GenericException& e) {
        LM_LOG(LM_TRACE_ERROR, "%s, e.what()[%s]\r\n", what, e.what());
        return lmcc::GenICamCode(e);
    } catch (int code) {
        LM_LOG(LM_TRACE_ERROR, "%s, nSdkErrCode[%d]\r\n", what, code);
        return static_cast<uint32_t>(code);
    } catch (...) {
        LM_LOG(LM_TRACE_ERROR, "%s, Unknow Exception\r\n", what);
        return LM_E_PARAMETER;
    }
}

void DeviceFileName(char (&name)[kDeviceFileNameSize], uint32_t index) {
    std::snprintf(name, sizeof name, "UserSet%u", index);
}

}  // namespace

uint32_t CLmXmlParse::FeatureSave(const char* path) {
    if (!path) return LM_E_PARAMETER;
    if (!HasNodeMap()) return LM_E_PARAMETER;
    return RunFileOp("FeatureSave", [&]() -> uint32_t {
        GenApi::CFeatureBag bag;
        bag.StoreToBag(m_pNodeMap->_Ptr, -1);
        std::ofstream file(path, std::ios::out | std::ios::trunc);
        // A host file that cannot be written is a failure, not a silent success.
        if (!file.is_open()) {
            LM_LOG(LM_TRACE_ERROR, "open file fail\r\n");
            return LM_E_RESOURCE;
        }
        file << bag;
        file.close();
        if (file.fail()) {
            LM_LOG(LM_TRACE_ERROR, "write file fail\r\n");
            return LM_E_RESOURCE;
        }
        return LM_OK;
    });
}

uint32_t CLmXmlParse::FeatureLoad(const char* path) {
    if (!path) return LM_E_PARAMETER;
    if (!HasNodeMap()) return LM_E_PARAMETER;
    return RunFileOp("FeatureLoad", [&]() -> uint32_t {
        std::ifstream file(path);
        GenApi::CFeatureBag bag;
        file >> bag;  // a missing file or one without the format's first line raises here
        bag.LoadFromBag(m_pNodeMap->_Ptr, true, nullptr);
        return LM_OK;
    });
}

uint32_t CLmXmlParse::UserSetParamSave(const char* path, uint32_t index) {
    if (!path) return LM_E_PARAMETER;
    if (!HasNodeMap()) return LM_E_PARAMETER;
    char name[kDeviceFileNameSize];
    DeviceFileName(name, index);
    HostFile host(std::fopen(path, "wb"));
    if (!host) {
        LM_LOG(LM_TRACE_ERROR, "open file fail\r\n");
        return LM_E_RESOURCE;
    }
    GenApi::IDevFileStream device;
    try {
        device.open(m_pNodeMap->_Ptr, name, std::ios_base::in);
    } catch (...) {
    }
    // The camera does not offer this user set: said so, instead of an empty file and success.
    if (!device.is_open()) {
        LM_LOG(LM_TRACE_ERROR, "open device file %s fail\r\n", name);
        return LM_E_UNKNOW;
    }
    try {
        auto* size = dynamic_cast<GenApi::IInteger*>(m_pNodeMap->_GetNode("FileSize"));
        if (!size) GENICAM_THROW(LogicalErrorException, "NULL pointer dereferenced");
        // FileSize is the camera's word: nothing is allocated from it. The file
        // goes to disk a piece at a time, as it arrives, never more than FileSize.
        const int64_t declared = size->GetValue();
        uint64_t left = declared > 0 ? static_cast<uint64_t>(declared) : 0;
        std::vector<char> piece(kFilePiece);
        while (left > 0) {
            const std::streamsize want = static_cast<std::streamsize>(std::min<uint64_t>(left, piece.size()));
            device.read(piece.data(), want);
            const size_t got = static_cast<size_t>(device.gcount());
            if (got && std::fwrite(piece.data(), 1, got, host.get()) != got)
                GENICAM_THROW(RuntimeException, "host write");
            if (got < static_cast<size_t>(want)) break;
            left -= got;
        }
        device.close();
        return LM_OK;
    } catch (...) {
        device.close();
        LM_LOG(LM_TRACE_ERROR, "CUserSetRead.read fail\r\n");
        return LM_E_UNKNOW;
    }
}

uint32_t CLmXmlParse::UserSetParamLoad(const char* path, uint32_t index) {
    if (!path) return LM_E_PARAMETER;
    if (!HasNodeMap()) return LM_E_PARAMETER;
    char name[kDeviceFileNameSize];
    DeviceFileName(name, index);
    HostFile host(std::fopen(path, "rb"));
    if (!host) {
        LM_LOG(LM_TRACE_ERROR, "open file fail\r\n");
        return LM_E_RESOURCE;
    }
    GenApi::ODevFileStream device;
    try {
        device.open(m_pNodeMap->_Ptr, name, std::ios_base::out | std::ios_base::trunc);
    } catch (...) {
    }
    if (!device.is_open()) {
        LM_LOG(LM_TRACE_ERROR, "open device file %s fail\r\n", name);
        return LM_E_UNKNOW;
    }
    std::fseek(host.get(), 0, SEEK_END);
    const long end = std::ftell(host.get());
    std::fseek(host.get(), 0, SEEK_SET);
    const size_t length = end > 0 ? static_cast<size_t>(end) : 0;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[length ? length : 1]);
    if (!buffer) {
        LM_LOG(LM_TRACE_ERROR, "pLoadBuf malloc fail\r\n");
        device.close();
        return LM_E_RESOURCE;
    }
    const size_t got = length ? std::fread(buffer.get(), 1, length, host.get()) : 0;
    host.reset();
    try {
        device.write(buffer.get(), static_cast<std::streamsize>(got));
        device.close();  // writes the last chunk and closes the file in the camera
        if (device.fail()) GENICAM_THROW(RuntimeException, "device write");
        return LM_OK;
    } catch (...) {
        device.close();
        LM_LOG(LM_TRACE_ERROR, "CUserSetWrite write fail\r\n");
        return LM_E_UNKNOW;
    }
}
