// A device that keeps files in memory and carries out the standard file-access protocol on
// them, with the description of its file-access features; shared by the tests of the node-map
// engine and of its users.
#pragma once

#include "MemoryPort.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

// A MemoryPort whose registers are 32-bit big-endian. Writing 1 to Execute runs the operation in
// Operation on the file chosen by Selector, then posts Status and Result and clears Execute.
class FileDevicePort : public MemoryPort {
public:
    // These addresses match the IntReg addresses in fileAccessDescription: nine registers 4 bytes
    // apart, plus the buffer window at 0x2000.
    enum : int64_t { Selector = 0x1000, Operation = 0x1004, OpenMode = 0x1008, Offset = 0x100C, Length = 0x1010,
                     Execute = 0x1014, Status = 0x1018, Result = 0x101C, Size = 0x1020, Buffer = 0x2000 };
    // Equals the 16-byte Length that the description gives FileAccessBuffer.
    static constexpr int64_t kBuffer = 16;

    // Size is refreshed before every read, at whatever address, so FileSize always follows the
    // currently selected file.
    void Read(void* buf, int64_t address, int64_t length) override
    {
        // For an unknown selector, files[] creates an empty file, which reports size 0.
        put(Size, be(declaredSize ? declaredSize : static_cast<uint32_t>(files[reg(Selector)].size())));
        MemoryPort::Read(buf, address, length);
    }
    void Write(const void* buf, int64_t address, int64_t length) override
    {
        // The bytes are stored first so that reg() below sees the new values, including the
        // Execute value itself.
        MemoryPort::Write(buf, address, length);
        // Only a write that starts exactly at Execute with the value 1 runs an operation. Writing
        // 0, or writing any other register, just stores the bytes.
        if (address != Execute || reg(Execute) != 1)
            return;
        auto& file = files[reg(Selector)];
        bool ok = true;
        uint32_t result = 0;
        switch (reg(Operation)) {
        case 0:  // Open
            openMode = static_cast<int>(reg(OpenMode));
            // Open mode 1 (Write in the description) truncates the file. Read (0) and ReadWrite
            // (2) keep its contents.
            if (openMode == 1)
                file.clear();
            isOpen = true;
            break;
        case 1:  // Close
            // Closing a file that is not open reports Failure.
            ok = isOpen;
            isOpen = false;
            break;
        case 2: {  // Read
            uint32_t off = reg(Offset), len = reg(Length);
            // An offset equal to the file size is accepted and yields 0 bytes. An offset beyond
            // the size, a closed file, or an offset at or past failReadsFrom fails.
            ok = isOpen && off <= file.size() && !(failReadsFrom >= 0 && off >= uint32_t(failReadsFrom));
            if (ok) {
                // The count is clamped to what remains; for example, size 20, offset 16, length 16
                // gives 4. Only those bytes are placed in Buffer.
                result = std::min<uint32_t>(len, static_cast<uint32_t>(file.size() - off));
                put(Buffer, std::vector<uint8_t>(file.begin() + off, file.begin() + off + result));
            }
            break;
        }
        case 3: {  // Write
            uint32_t off = reg(Offset), len = reg(Length);
            // A write is refused in Read open mode (0) or when failWrites is set.
            ok = isOpen && openMode != 0 && !failWrites;
            if (ok) {
                // The file grows to offset + length; any gap before the offset is filled with zero
                // bytes.
                if (file.size() < off + len)
                    file.resize(off + len);
                std::vector<uint8_t> data = get(Buffer, len);
                std::copy(data.begin(), data.end(), file.begin() + off);
                result = len;
            }
            break;
        }
        // Delete (4) and any unknown operation report Failure.
        default:
            ok = false;
        }
        // Status 0 is Success and 1 is Failure, as in FileOperationStatus. Result stays 0 for
        // Open, Close and failed operations.
        put(Status, be(ok ? 0 : 1));
        put(Result, be(result));
        put(Execute, be(0));  // self-clearing
    }

    // Keyed by the FileSelector value: 1 for UserSet1, 2 for UserSet2.
    std::map<uint32_t, std::vector<uint8_t>> files;
    // One open flag and one mode are shared by all files; they are not kept per file.
    bool isOpen = false;
    int openMode = 0;
    bool failWrites = false;
    int64_t failReadsFrom = -1;  // a Read at this offset or beyond reports Failure; -1: none does
    uint32_t declaredSize = 0;  // what FileSize reports; 0: the selected file's own size

private:
    // Decodes the register's four bytes as a big-endian value.
    uint32_t reg(int64_t a) const
    {
        std::vector<uint8_t> b = get(a, 4);
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    }
    // Encodes v as four bytes, most significant first, to match reg().
    static std::vector<uint8_t> be(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
};

// Every register of the features is NoCache, except the one named by 'cached', which keeps the
// default caching (as some cameras describe theirs).
inline std::string fileAccessDescription(const std::string& cached = {})
{
    // Builds a 4-byte big-endian IntReg on port Device. NoCache is left out only for the node
    // whose name equals cached.
    auto reg = [&cached](const char* name, int64_t addr, const char* mode) {
        return std::string("<IntReg Name=\"") + name + "\"><Address>" + std::to_string(addr) +
               "</Address><Length>4</Length><AccessMode>" + mode + "</AccessMode><pPort>Device</pPort>" +
               (cached == name ? "" : "<Cachable>NoCache</Cachable>") + "<Endianess>BigEndian</Endianess></IntReg>";
    };
    // The enumerations, command and integers point at the *Reg nodes built below. The buffer
    // Register can also be the cached one.
    return std::string(R"(<Enumeration Name="FileSelector"><EnumEntry Name="UserSet1"><Value>1</Value></EnumEntry>
<EnumEntry Name="UserSet2"><Value>2</Value></EnumEntry><pValue>FileSelectorReg</pValue></Enumeration>
<Enumeration Name="FileOperationSelector"><EnumEntry Name="Open"><Value>0</Value></EnumEntry>
<EnumEntry Name="Close"><Value>1</Value></EnumEntry><EnumEntry Name="Read"><Value>2</Value></EnumEntry>
<EnumEntry Name="Write"><Value>3</Value></EnumEntry><EnumEntry Name="Delete"><Value>4</Value></EnumEntry>
<pValue>FileOperationSelectorReg</pValue></Enumeration>
<Enumeration Name="FileOpenMode"><EnumEntry Name="Read"><Value>0</Value></EnumEntry>
<EnumEntry Name="Write"><Value>1</Value></EnumEntry><EnumEntry Name="ReadWrite"><Value>2</Value></EnumEntry>
<pValue>FileOpenModeReg</pValue></Enumeration>
<Enumeration Name="FileOperationStatus"><EnumEntry Name="Success"><Value>0</Value></EnumEntry>
<EnumEntry Name="Failure"><Value>1</Value></EnumEntry><pValue>FileOperationStatusReg</pValue></Enumeration>
<Command Name="FileOperationExecute"><pValue>FileOperationExecuteReg</pValue><CommandValue>1</CommandValue></Command>
<Integer Name="FileAccessOffset"><pValue>FileAccessOffsetReg</pValue></Integer>
<Integer Name="FileAccessLength"><pValue>FileAccessLengthReg</pValue></Integer>
<Integer Name="FileOperationResult"><pValue>FileOperationResultReg</pValue></Integer>
<Integer Name="FileSize"><pValue>FileSizeReg</pValue></Integer>
<Register Name="FileAccessBuffer"><Address>0x2000</Address><Length>16</Length><AccessMode>RW</AccessMode>
<pPort>Device</pPort>)") + (cached == "FileAccessBuffer" ? "" : "<Cachable>NoCache</Cachable>") + "</Register>" +
           reg("FileSelectorReg", 0x1000, "RW") + reg("FileOperationSelectorReg", 0x1004, "RW") +
           reg("FileOpenModeReg", 0x1008, "RW") + reg("FileAccessOffsetReg", 0x100C, "RW") +
           reg("FileAccessLengthReg", 0x1010, "RW") + reg("FileOperationExecuteReg", 0x1014, "RW") +
           reg("FileOperationStatusReg", 0x1018, "RO") + reg("FileOperationResultReg", 0x101C, "RO") +
           reg("FileSizeReg", 0x1020, "RO");
}

