// Packages are outside input: arbitrary plain bytes are enciphered where a package is (header,
// entry table and a "model.bin" the entries name) under the test key, with the magic and header
// checksum filled in, so the fuzzer reaches the model table and the repack, then listed and
// repacked like a user's file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "FirmwareCodec.h"
#include "FirmwarePacker.h"

namespace {

void EncipherRun(std::vector<unsigned char>& bytes, size_t offset, size_t length) {
    length -= length % 16;
    if (length == 0) return;
    std::vector<unsigned char> out(length);
    int outLen = 0;
    firm_aes_encode(bytes.data() + offset, out.data(), int(length), &outLen);
    std::copy(out.begin(), out.end(), bytes.begin() + long(offset));
}

const std::string& Folder() {
    static const std::string folder = [] {
        char tmpl[] = "/tmp/lm_firmware_fuzz_XXXXXX";
        const char* made = mkdtemp(tmpl);
        if (made == nullptr) abort();
        return std::string(made);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool keyed = firm_set_secret_key(fwtest::TestKey(), FIRM_KEY_LEN);
    if (!keyed) abort();
    std::vector<unsigned char> package(data, data + size);
    // A wrong magic is refused at once; the fuzzer's time goes to what follows it.
    if (size >= 4) memcpy(package.data(), "ZRQT", 4);

    // The entry table ends where the file count says, or with the file.
    size_t tableEnd = size;
    if (size >= size_t(FIRM_OFF_FILE_COUNT) + 4) {
        const uint64_t end = uint64_t(FIRM_HEADER_LEN) + uint64_t(FIRM_ENTRY_LEN) * fwtest::U32(data + FIRM_OFF_FILE_COUNT);
        if (end < tableEnd) tableEnd = size_t(end);
        for (size_t e = FIRM_HEADER_LEN; e + FIRM_ENTRY_LEN <= tableEnd; e += FIRM_ENTRY_LEN) {
            if (std::string(reinterpret_cast<const char*>(data + e), strnlen(reinterpret_cast<const char*>(data + e), FIRM_NAME_LEN)) !=
                FIRM_MODEL_TABLE)
                continue;
            const uint64_t offset = fwtest::U32(data + e + FIRM_ENTRY_OFF_OFFSET);
            const uint64_t length = fwtest::U32(data + e + FIRM_ENTRY_OFF_LENGTH);
            if (offset >= tableEnd && offset + length <= size) EncipherRun(package, size_t(offset), size_t(length));
            break;
        }
    }
    // Likewise the header checksum, where the input leaves it zero (as the seeds do): a mismatch is
    // refused before the entries are read. Any other value is kept, so the refusal is fuzzed too.
    if (tableEnd >= size_t(FIRM_OFF_HEADER_LEN) && fwtest::U32(data + FIRM_OFF_CHKSUM) == 0) {
        unsigned int chksum = 0;
        firm_chksum(package.data() + FIRM_OFF_HEADER_LEN, int(tableEnd - FIRM_OFF_HEADER_LEN), &chksum);
        fwtest::PutU32(package.data() + FIRM_OFF_CHKSUM, chksum);
    }
    EncipherRun(package, 0, tableEnd);

    const std::string source = Folder() + "/in.dav";
    const std::string target = Folder() + "/out.dav";
    fwtest::WriteFile(source, package);
    const int count = extract_dev_type(source.c_str(), nullptr, 0);
    _DEV_TYPE_ records[4];
    const int listed = extract_dev_type(source.c_str(), records, 4);
    if (listed != count) abort();
    const uint32_t type = count > 0 ? records[0].dev_type : 0;
    repack(source.c_str(), type, target.c_str());
    unlink(target.c_str());
    return 0;
}
