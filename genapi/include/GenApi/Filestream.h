// Files held in the device, reached through the standard file-access features
// (FileSelector, FileOperationSelector, FileOpenMode, FileAccessOffset, FileAccessLength,
// FileAccessBuffer, FileOperationExecute, FileOperationStatus, FileOperationResult, FileSize).
#pragma once

#include <GenApi/Pointer.h>
#include <ios>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <vector>

namespace GenApi_3_0 {

// Carries out device file operations through one node map's file-access features. attach decides
// whether the other calls can work. The class cannot be copied.
class LM_GENAPI_API FileProtocolAdapter {
public:
    FileProtocolAdapter();
    virtual ~FileProtocolAdapter();
    FileProtocolAdapter(const FileProtocolAdapter&) = delete;
    FileProtocolAdapter& operator=(const FileProtocolAdapter&) = delete;

    // False when the node map lacks the file-access features.
    virtual bool attach(INodeMap* pInterface);
    // The mode takes the std::ios_base flags, the same ones the stream classes below pass along.
    virtual bool openFile(const char* pFileName, std::ios_base::openmode mode);
    virtual bool closeFile(const char* pFileName);
    // Number of bytes moved; stops early at the first failed operation.
    virtual std::streamsize write(const char* buf, std::streampos offs, std::streamsize len, const char* pFileName);
    // Number of bytes moved, fewer at the end of the file; a read the device reports as failed
    // raises RuntimeException.
    virtual std::streamsize read(char* buf, std::streampos offs, std::streamsize len, const char* pFileName);
    // The size of one transfer (the length of FileAccessBuffer).
    virtual int64_t getBufSize(const char* pFileName, std::ios_base::openmode mode);
    virtual bool deleteFile(const char* pFileName);

private:
    // These take a file name, as every public operation above does.
    bool selectFile(const char* pFileName);
    bool execute(const char* operation);
    // Starts null and is held as a raw pointer.
    INodeMap* m_pNodeMap = nullptr;
};

// A read-side std::streambuf. Under the standard contract, underflow is called when the get area
// is used up and must refill it or return eof. showmanyc reports how many characters are still
// available to read.
class LM_GENAPI_API IDevFileStreamBuf : public std::streambuf {
public:
    IDevFileStreamBuf();
    ~IDevFileStreamBuf() override;
    // The name and mode follow std::basic_filebuf::open and return this buffer type.
    IDevFileStreamBuf* open(INodeMap* pInterface, const char* pFileName, std::ios_base::openmode mode = std::ios_base::in);
    bool is_open() const { return m_open; }
    IDevFileStreamBuf* close();

protected:
    int_type underflow() override;
    std::streamsize showmanyc() override;

private:
    // Owned by the buffer; a unique_ptr that is destroyed together with it.
    std::unique_ptr<FileProtocolAdapter> m_pAdapter;
    std::vector<char> m_buf;
    std::string m_fileName;
    // m_fileSize and m_fpos are signed 64-bit byte counts into the device file.
    int64_t m_fileSize = 0;
    int64_t m_fpos = 0;
    bool m_open = false;
};

// A write-side std::streambuf. Under the standard contract, overflow is called with c (or eof)
// when the put area is full, and sync pushes out whatever is pending.
class LM_GENAPI_API ODevFileStreamBuf : public std::streambuf {
public:
    ODevFileStreamBuf();
    ~ODevFileStreamBuf() override;
    // The default mode truncates, as std::ofstream does.
    ODevFileStreamBuf* open(INodeMap* pInterface, const char* pFileName,
                            std::ios_base::openmode mode = std::ios_base::out | std::ios_base::trunc);
    bool is_open() const { return m_open; }
    ODevFileStreamBuf* close();

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    // Private; it is reached through the overflow and sync overrides.
    bool flushBuffer();
    std::unique_ptr<FileProtocolAdapter> m_pAdapter;
    std::vector<char> m_buf;
    std::string m_fileName;
    int64_t m_fpos = 0;
    bool m_open = false;
};

// An std::istream that holds its own buffer as a member. Being a member, m_streambuf is built
// after the std::istream base class.
class LM_GENAPI_API IDevFileStream : public std::istream {
public:
    IDevFileStream();
    IDevFileStream(INodeMap* pInterface, const char* pFileName, std::ios_base::openmode mode = std::ios_base::in);
    ~IDevFileStream() override;
    void open(INodeMap* pInterface, const char* pFileName, std::ios_base::openmode mode = std::ios_base::in);
    bool is_open() const { return m_streambuf.is_open(); }
    void close();
    // Hides std::istream::rdbuf so that callers get the concrete buffer type without a cast.
    IDevFileStreamBuf* rdbuf() { return &m_streambuf; }

private:
    IDevFileStreamBuf m_streambuf;
};

// The write-side counterpart: an std::ostream that holds an ODevFileStreamBuf as a member.
class LM_GENAPI_API ODevFileStream : public std::ostream {
public:
    ODevFileStream();
    ODevFileStream(INodeMap* pInterface, const char* pFileName,
                   std::ios_base::openmode mode = std::ios_base::out | std::ios_base::trunc);
    ~ODevFileStream() override;
    void open(INodeMap* pInterface, const char* pFileName,
              std::ios_base::openmode mode = std::ios_base::out | std::ios_base::trunc);
    // Reports the buffer's open state; the stream keeps no flag of its own.
    bool is_open() const { return m_streambuf.is_open(); }
    void close();
    ODevFileStreamBuf* rdbuf() { return &m_streambuf; }

private:
    ODevFileStreamBuf m_streambuf;
};

} // namespace GenApi_3_0

namespace GenApi = GenApi_3_0;
