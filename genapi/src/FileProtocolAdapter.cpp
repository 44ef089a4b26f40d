/*
 * Gives programs file access on a device through node map features. FileProtocolAdapter picks a
 * file by name, sets the operation and its parameters, runs the execute command and waits for the
 * device's status. It moves data in chunks the size of the device's access buffer.
 * IDevFileStreamBuf and ODevFileStreamBuf each create their own adapter when they open, keep one
 * buffer of data and track the file position themselves. IDevFileStream and ODevFileStream wrap
 * them as standard streams. A buffer must be opened before any transfer; closing it flushes
 * pending output, closes the device file and drops the adapter.
 */
#include <GenApi/Filestream.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace GenApi_3_0 {

namespace {
// A device gets this long to finish one file operation.
constexpr auto kOperationTimeout = std::chrono::seconds(5);

// Yields null for a null map, for a missing node and for a node of another interface type, so
// attach can probe for features without catching anything.
template <class T>
T* feature(INodeMap* map, const char* name)
{
    return map ? dynamic_cast<T*>(map->GetNode(name)) : nullptr;
}

// Throws AccessException naming the feature instead of returning null. It is used after attach has
// confirmed the features, so a throw means the node map changed or was never attached.
template <class T>
T& required(INodeMap* map, const char* name)
{
    T* p = feature<T>(map, name);
    if (!p) {
        std::string text = std::string("File access needs the feature '") + name + "'";
        GENICAM_THROW(AccessException, text.c_str());
    }
    return *p;
}

// What opening and closing share between the two stream buffers: a fresh adapter that holds the
// file open, and its release.
bool openOnAdapter(std::unique_ptr<FileProtocolAdapter>& adapter, std::string& fileName, INodeMap* map,
                   const char* pFileName, std::ios_base::openmode mode)
{
    // The new adapter is built aside and moved in only after attach and open both succeed, so a
    // failed open leaves the caller's adapter and file name as they were.
    auto fresh = std::make_unique<FileProtocolAdapter>();
    if (!fresh->attach(map) || !fresh->openFile(pFileName, mode))
        return false;
    adapter = std::move(fresh);
    fileName = pFileName;
    return true;
}

// Precondition: adapter is non-null, which callers ensure by checking m_open first. The adapter is
// dropped even when closeFile returns false, so a buffer never keeps an adapter for a file it
// treats as closed.
bool closeOnAdapter(std::unique_ptr<FileProtocolAdapter>& adapter, const std::string& fileName)
{
    bool ok = adapter->closeFile(fileName.c_str());
    adapter.reset();
    return ok;
}

// Used by the stream buffer destructors, which must not let an exception escape.
template <class Buf>
void closeQuietly(Buf& buf)
{
    try {
        buf.close();
    } catch (...) {  // a destructor cannot report a device that went away
    }
}
} // namespace

FileProtocolAdapter::FileProtocolAdapter() = default;
FileProtocolAdapter::~FileProtocolAdapter() = default;

// Clears the map first so a failed attach leaves the adapter detached. Later calls then see
// m_pNodeMap null and return false or 0. All nine features must exist with the interface type
// shown.
bool FileProtocolAdapter::attach(INodeMap* pInterface)
{
    m_pNodeMap = nullptr;
    if (!feature<IEnumeration>(pInterface, "FileSelector") || !feature<IEnumeration>(pInterface, "FileOperationSelector") ||
        !feature<ICommand>(pInterface, "FileOperationExecute") || !feature<IEnumeration>(pInterface, "FileOpenMode") ||
        !feature<IRegister>(pInterface, "FileAccessBuffer") || !feature<IInteger>(pInterface, "FileAccessOffset") ||
        !feature<IInteger>(pInterface, "FileAccessLength") || !feature<IEnumeration>(pInterface, "FileOperationStatus") ||
        !feature<IInteger>(pInterface, "FileOperationResult"))
        return false;
    m_pNodeMap = pInterface;
    return true;
}

bool FileProtocolAdapter::selectFile(const char* pFileName)
{
    // A null name or a detached adapter is refused here, so openFile, closeFile, deleteFile, read
    // and write all fail through this check.
    if (!m_pNodeMap || !pFileName)
        return false;
    auto& selector = required<IEnumeration>(m_pNodeMap, "FileSelector");
    IEnumEntry* entry = selector.GetEntryByName(pFileName);
    // Fails for a name that is not an entry of FileSelector and for an entry the device currently
    // marks unavailable. The selector is then set by the entry's integer value.
    if (!entry || !IsAvailable(dynamic_cast<INode*>(entry)->GetAccessMode()))
        return false;
    selector.SetIntValue(entry->GetValue());
    return true;
}

// Runs the selected operation and waits for the device to finish it; true when it reports success.
bool FileProtocolAdapter::execute(const char* operation)
{
    // Precondition: the caller has selected the file and holds the node map lock, as openFile,
    // closeFile, deleteFile, read and write do.
    required<IEnumeration>(m_pNodeMap, "FileOperationSelector").FromString(operation);
    auto& command = required<ICommand>(m_pNodeMap, "FileOperationExecute");
    command.Execute();
    // Polls every millisecond. If the command is still not done after five seconds, it throws
    // TimeoutException instead of returning false.
    auto deadline = std::chrono::steady_clock::now() + kOperationTimeout;
    while (!command.IsDone()) {
        if (std::chrono::steady_clock::now() > deadline)
            GENICAM_THROW(TimeoutException, "The device did not finish the file operation");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    auto& status = required<IEnumeration>(m_pNodeMap, "FileOperationStatus");
    // Reads the status bypassing the cache, so the outcome of this operation is seen rather than a
    // stored earlier value. An unset status counts as failure.
    IEnumEntry* current = status.GetCurrentEntry(false, true);
    return current && current->GetSymbolic() == "Success";
}

bool FileProtocolAdapter::openFile(const char* pFileName, std::ios_base::openmode mode)
{
    if (!selectFile(pFileName))
        return false;
    AutoLock lock(m_pNodeMap->GetLock());
    // Example: ios::out|ios::trunc gives "Write", ios::in|ios::out gives "ReadWrite", and a mode
    // with neither bit gives "Read".
    bool in = (mode & std::ios_base::in) != 0, out = (mode & std::ios_base::out) != 0;
    required<IEnumeration>(m_pNodeMap, "FileOpenMode").FromString(in && out ? "ReadWrite" : out ? "Write" : "Read");
    return execute("Open");
}

bool FileProtocolAdapter::closeFile(const char* pFileName)
{
    if (!selectFile(pFileName))
        return false;
    AutoLock lock(m_pNodeMap->GetLock());
    return execute("Close");
}

bool FileProtocolAdapter::deleteFile(const char* pFileName)
{
    if (!selectFile(pFileName))
        return false;
    AutoLock lock(m_pNodeMap->GetLock());
    return execute("Delete");
}

// The file name and mode are ignored. The buffer size is the length of the FileAccessBuffer
// register, or 0 when not attached.
int64_t FileProtocolAdapter::getBufSize(const char*, std::ios_base::openmode)
{
    if (!m_pNodeMap)
        return 0;
    return required<IRegister>(m_pNodeMap, "FileAccessBuffer").GetLength();
}

std::streamsize FileProtocolAdapter::write(const char* buf, std::streampos offs, std::streamsize len, const char* pFileName)
{
    if (!selectFile(pFileName))
        return 0;
    AutoLock lock(m_pNodeMap->GetLock());
    auto& buffer = required<IRegister>(m_pNodeMap, "FileAccessBuffer");
    auto& offset = required<IInteger>(m_pNodeMap, "FileAccessOffset");
    auto& length = required<IInteger>(m_pNodeMap, "FileAccessLength");
    auto& result = required<IInteger>(m_pNodeMap, "FileOperationResult");
    // Example: len 1000 with a 512-byte register makes two writes, at offset offs with length 512,
    // then at offs+512 with length 488. The loop stops early when an operation fails or the device
    // reports nothing written. The result is then the count of bytes accepted so far, possibly
    // less than len.
    int64_t chunk = buffer.GetLength();
    std::streamsize done = 0;
    while (done < len) {
        int64_t n = std::min<int64_t>(chunk, len - done);
        offset.SetValue(static_cast<int64_t>(offs) + done);
        length.SetValue(n);
        buffer.Set(reinterpret_cast<const uint8_t*>(buf + done), n);
        if (!execute("Write"))
            break;
        int64_t written = result.GetValue(false, true);
        if (written <= 0)
            break;
        // Clamping to n keeps a device that reports more than it was given from skipping data that
        // was never sent.
        done += std::min<int64_t>(written, n);
    }
    return done;
}

std::streamsize FileProtocolAdapter::read(char* buf, std::streampos offs, std::streamsize len, const char* pFileName)
{
    if (!selectFile(pFileName))
        return 0;
    AutoLock lock(m_pNodeMap->GetLock());
    auto& buffer = required<IRegister>(m_pNodeMap, "FileAccessBuffer");
    auto& offset = required<IInteger>(m_pNodeMap, "FileAccessOffset");
    auto& length = required<IInteger>(m_pNodeMap, "FileAccessLength");
    auto& result = required<IInteger>(m_pNodeMap, "FileOperationResult");
    int64_t chunk = buffer.GetLength();
    // Scratch space for the whole register, because Get below fetches the full register length
    // even when fewer bytes were requested. Only the first got bytes are copied out.
    std::vector<uint8_t> tmp(static_cast<size_t>(chunk));
    std::streamsize done = 0;
    while (done < len) {
        int64_t n = std::min<int64_t>(chunk, len - done);
        offset.SetValue(static_cast<int64_t>(offs) + done);
        length.SetValue(n);
        // A read the device reports as failed is no end of the file: the caller must not take
        // what came before for the whole of it.
        if (!execute("Read"))
            GENICAM_THROW(RuntimeException, "The device could not read the file data");
        // A zero or negative count is taken as the end of the file, so the loop ends and returns a
        // short count.
        int64_t got = std::min<int64_t>(result.GetValue(false, true), n);
        if (got <= 0)
            break;
        buffer.Get(tmp.data(), chunk, false, true);
        std::memcpy(buf + done, tmp.data(), static_cast<size_t>(got));
        done += got;
    }
    return done;
}

// ---- stream buffers

IDevFileStreamBuf::IDevFileStreamBuf() = default;
// Closes a still-open file, dropping any error, since nothing can report it from a destructor.
IDevFileStreamBuf::~IDevFileStreamBuf() { closeQuietly(*this); }

IDevFileStreamBuf* IDevFileStreamBuf::open(INodeMap* pInterface, const char* pFileName, std::ios_base::openmode mode)
{
    // Opening a buffer that is already open is refused, and the open file is kept.
    if (m_open || !openOnAdapter(m_pAdapter, m_fileName, pInterface, pFileName, mode))
        return nullptr;
    m_open = true;
    m_fpos = 0;
    // FileSize is optional. Without it the size counts as unbounded, so reading goes on until the
    // device returns no data. pInterface is non-null here because attach accepted it.
    auto size = dynamic_cast<IInteger*>(pInterface->GetNode("FileSize"));
    m_fileSize = size ? size->GetValue(false, true) : INT64_MAX;
    m_buf.assign(static_cast<size_t>(m_pAdapter->getBufSize(pFileName, mode)), 0);
    // An empty get area makes the first read call underflow.
    setg(m_buf.data(), m_buf.data(), m_buf.data());
    return this;
}

IDevFileStreamBuf* IDevFileStreamBuf::close()
{
    if (!m_open)
        return nullptr;
    // Cleared before the device close so that, if closing throws, the buffer is still marked
    // closed and the destructor does not retry.
    m_open = false;
    return closeOnAdapter(m_pAdapter, m_fileName) ? this : nullptr;
}

IDevFileStreamBuf::int_type IDevFileStreamBuf::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    // An empty buffer (register length 0) reads as end of file at once. Example: a 1000-byte file
    // with a 512-byte buffer reads 512, then min(512, 488) = 488, then returns eof because m_fpos
    // equals m_fileSize.
    if (!m_open || m_fpos >= m_fileSize || m_buf.empty())
        return traits_type::eof();
    std::streamsize want = static_cast<std::streamsize>(std::min<int64_t>(static_cast<int64_t>(m_buf.size()), m_fileSize - m_fpos));
    std::streamsize got = m_pAdapter->read(m_buf.data(), m_fpos, want, m_fileName.c_str());
    if (got <= 0)
        return traits_type::eof();
    m_fpos += got;
    setg(m_buf.data(), m_buf.data(), m_buf.data() + got);
    return traits_type::to_int_type(*gptr());
}

std::streamsize IDevFileStreamBuf::showmanyc()
{
    // Counts the bytes left on the device plus those fetched but not yet consumed. Example: size
    // 1000, m_fpos 512, 100 bytes unread in the buffer gives 588. It is 0 when the size is
    // unknown.
    return m_open && m_fileSize != INT64_MAX ? static_cast<std::streamsize>(m_fileSize - m_fpos) + (egptr() - gptr()) : 0;
}

ODevFileStreamBuf::ODevFileStreamBuf() = default;
ODevFileStreamBuf::~ODevFileStreamBuf() { closeQuietly(*this); }

ODevFileStreamBuf* ODevFileStreamBuf::open(INodeMap* pInterface, const char* pFileName, std::ios_base::openmode mode)
{
    if (m_open || !openOnAdapter(m_pAdapter, m_fileName, pInterface, pFileName, mode))
        return nullptr;
    m_open = true;
    m_fpos = 0;
    // At least one byte, so the put area can hold the character that overflow stores after
    // flushing, even when the register length is 0.
    m_buf.assign(static_cast<size_t>(std::max<int64_t>(1, m_pAdapter->getBufSize(pFileName, mode))), 0);
    setp(m_buf.data(), m_buf.data() + m_buf.size());
    return this;
}

bool ODevFileStreamBuf::flushBuffer()
{
    // Writes the put area at m_fpos and advances by what the device accepted. The put area is
    // reset before any throw, so rejected bytes are dropped, not resent by the next flush.
    std::streamsize n = pptr() - pbase();
    if (n <= 0)
        return true;
    std::streamsize written = m_pAdapter->write(pbase(), m_fpos, n, m_fileName.c_str());
    m_fpos += written;
    setp(m_buf.data(), m_buf.data() + m_buf.size());
    if (written != n)
        GENICAM_THROW(RuntimeException, "The device did not accept the file data");
    return true;
}

ODevFileStreamBuf::int_type ODevFileStreamBuf::overflow(int_type c)
{
    if (!m_open || !flushBuffer())
        return traits_type::eof();
    // An eof argument means flush only, as sent by the stream to force output.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

// 0 on success and -1 otherwise, the values std::streambuf expects from sync.
int ODevFileStreamBuf::sync() { return m_open && flushBuffer() ? 0 : -1; }

ODevFileStreamBuf* ODevFileStreamBuf::close()
{
    if (!m_open)
        return nullptr;
    // A flush failure does not stop the device file from being closed. It only makes close return
    // null.
    bool ok = false;
    try {
        ok = flushBuffer();
    } catch (const GenICam::GenericException&) {  // the file is closed all the same
    }
    m_open = false;
    return closeOnAdapter(m_pAdapter, m_fileName) && ok ? this : nullptr;
}

// ---- streams: transfer failures surface as the GenICam exception that caused them

IDevFileStream::IDevFileStream() : std::istream(&m_streambuf) { exceptions(std::ios_base::badbit); }

IDevFileStream::IDevFileStream(INodeMap* pInterface, const char* pFileName, std::ios_base::openmode mode)
    : IDevFileStream()
{
    // Failure is reported through failbit on the stream, not by a return value.
    open(pInterface, pFileName, mode);
}

IDevFileStream::~IDevFileStream() = default;

void IDevFileStream::open(INodeMap* pInterface, const char* pFileName, std::ios_base::openmode mode)
{
    // in is added to the caller's mode. Example: passing ios::out alone opens the file as in|out,
    // which openFile maps to "ReadWrite".
    if (!m_streambuf.open(pInterface, pFileName, mode | std::ios_base::in))
        setstate(std::ios_base::failbit);
}

void IDevFileStream::close()
{
    // Closing a stream that is not open also sets failbit, because the buffer's close returns null
    // then.
    if (!m_streambuf.close())
        setstate(std::ios_base::failbit);
}

ODevFileStream::ODevFileStream() : std::ostream(&m_streambuf) { exceptions(std::ios_base::badbit); }

ODevFileStream::ODevFileStream(INodeMap* pInterface, const char* pFileName, std::ios_base::openmode mode)
    : ODevFileStream()
{
    open(pInterface, pFileName, mode);
}

ODevFileStream::~ODevFileStream() = default;

void ODevFileStream::open(INodeMap* pInterface, const char* pFileName, std::ios_base::openmode mode)
{
    // out is added to the caller's mode, so ios::in alone opens as "ReadWrite" and no mode at all
    // opens as "Write".
    if (!m_streambuf.open(pInterface, pFileName, mode | std::ios_base::out))
        setstate(std::ios_base::failbit);
}

void ODevFileStream::close()
{
    // The buffer's close flushes first, so a rejected final write also sets failbit here.
    if (!m_streambuf.close())
        setstate(std::ios_base::failbit);
}

} // namespace GenApi_3_0
