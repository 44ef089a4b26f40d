// libusb's own completion of an asynchronous transfer, against a device that umockdev presents
// and whose bulk endpoint this test answers. One thread handles events as another camera's event
// thread would, and its completion is held between its two writes to the transfer while the
// transfer's owner does what it does with a transfer: free it once it sees a final status, or
// destroy it. Whatever touches the transfer after that is a use after free (AddressSanitizer
// reports it).
#include <gtest/gtest.h>

#include <libusb.h>
#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <umockdev.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DriverLayer/LibusbBackend.h"
#include "DriverLayer/UsbBackend.h"

using namespace u3v;

namespace {

constexpr const char* kDevNode = "/dev/bus/usb/002/002";
constexpr uint8_t kStreamEp = 0x82;
constexpr int kLength = 512;
constexpr int kReceived = 300;

// A bulk device with a streaming interface whose IN endpoint is 0x82.
constexpr const char* kDevice =
    "P: /devices/pci0000:00/0000:00:14.0/usb2/2-1\n"
    "N: bus/usb/002/002\n"
    "E: BUSNUM=002\n"
    "E: DEVNAME=/dev/bus/usb/002/002\n"
    "E: DEVNUM=002\n"
    "E: DEVTYPE=usb_device\n"
    "E: DRIVER=usb\n"
    "E: PRODUCT=1234/5678/100\n"
    "E: SUBSYSTEM=usb\n"
    "A: bConfigurationValue=1\\n\n"
    "A: busnum=2\\n\n"
    "A: devnum=2\\n\n"
    "A: speed=5000\\n\n"
    "H: descriptors=12010003EF020109341278560001010203010902420002010080320904000002EF05000007058102"
    "000400063000000000070501020004000630000000000904010001EF05020007058202000400063000000000\n";

// Holds the completion callback at the seam until the test lets it go.
class CompletionGate {
public:
    static CompletionGate& Get() {
        static CompletionGate gate;
        return gate;
    }
    static void Pause() { Get().Hold(); }

    bool WaitHeld() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(20), [this] { return m_held; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }
    void Reset() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = m_released = false;
    }

private:
    void Hold() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_held = true;
        m_cv.notify_all();
        m_cv.wait_for(lock, std::chrono::seconds(20), [this] { return m_released; });
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_held = false;
    bool m_released = false;
};

// The device end of the bus: keeps the submitted URBs and hands them back through REAPURB once
// the test lets them complete.
class UrbAnswerer {
public:
    UrbAnswerer() : m_handler(umockdev_ioctl_base_new()) {
        g_signal_connect_after(m_handler, "handle-ioctl", G_CALLBACK(&UrbAnswerer::OnIoctl), this);
    }
    ~UrbAnswerer() {
        for (UMockdevIoctlData* urb : m_flying) umockdev_ioctl_data_unref(urb);
        for (UMockdevIoctlData* urb : m_discarded) umockdev_ioctl_data_unref(urb);
        g_object_unref(m_handler);
    }
    UMockdevIoctlBase* handler() const { return m_handler; }
    void CompleteNext() { m_complete.fetch_add(1); }
    // URBs the host cancelled while they were still on the bus.
    int Discarded() const { return m_discards.load(); }

private:
    static gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer user) {
        return static_cast<UrbAnswerer*>(user)->Handle(client);
    }

    gboolean Handle(UMockdevIoctlClient* client) {
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        switch (umockdev_ioctl_client_get_request(client)) {
            case USBDEVFS_GET_CAPABILITIES: {
                UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(uint32_t), nullptr);
                const uint32_t value = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
                std::memcpy(caps->data, &value, sizeof value);
                umockdev_ioctl_data_unref(caps);
                umockdev_ioctl_client_complete(client, 0, 0);
                return TRUE;
            }
            case USBDEVFS_SUBMITURB: {
                UMockdevIoctlData* urb = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
                const auto* u = reinterpret_cast<const usbdevfs_urb*>(urb->data);
                UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(
                    urb, G_STRUCT_OFFSET(usbdevfs_urb, buffer), static_cast<gsize>(u->buffer_length), nullptr);
                umockdev_ioctl_data_unref(buffer);
                m_flying.push_back(urb);
                umockdev_ioctl_client_complete(client, 0, 0);
                return TRUE;
            }
            case USBDEVFS_REAPURB:
            case USBDEVFS_REAPURBNDELAY: {
                UMockdevIoctlData* urb = nullptr;
                if (!m_discarded.empty()) {
                    urb = m_discarded.front();
                    m_discarded.erase(m_discarded.begin());
                    reinterpret_cast<usbdevfs_urb*>(urb->data)->status = -ENOENT;
                } else if (!m_flying.empty() && m_complete.load() > 0) {
                    m_complete.fetch_sub(1);
                    urb = m_flying.front();
                    m_flying.erase(m_flying.begin());
                    auto* u = reinterpret_cast<usbdevfs_urb*>(urb->data);
                    u->status = 0;
                    u->actual_length = kReceived;
                }
                if (!urb) {
                    umockdev_ioctl_client_complete(client, -1, EAGAIN);
                    return TRUE;
                }
                UMockdevIoctlData* out = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
                umockdev_ioctl_data_set_ptr(out, 0, urb);
                umockdev_ioctl_data_unref(out);
                umockdev_ioctl_data_unref(urb);
                umockdev_ioctl_client_complete(client, 0, 0);
                return TRUE;
            }
            case USBDEVFS_DISCARDURB: {
                for (auto it = m_flying.begin(); it != m_flying.end(); ++it) {
                    if ((*it)->client_addr == *reinterpret_cast<gulong*>(arg->data)) {
                        m_discards.fetch_add(1);
                        m_discarded.push_back(*it);
                        m_flying.erase(it);
                        umockdev_ioctl_client_complete(client, 0, 0);
                        return TRUE;
                    }
                }
                umockdev_ioctl_client_complete(client, -1, EINVAL);
                return TRUE;
            }
            default:
                return FALSE;
        }
    }

    UMockdevIoctlBase* m_handler;
    std::atomic<int> m_complete{0};
    std::atomic<int> m_discards{0};
    std::vector<UMockdevIoctlData*> m_flying;     // umockdev's worker thread only
    std::vector<UMockdevIoctlData*> m_discarded;  // the same
};

class LibusbTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_testbed = umockdev_testbed_new();
        ASSERT_TRUE(umockdev_testbed_attach_ioctl(m_testbed, kDevNode, m_answerer.handler(), nullptr));
        ASSERT_TRUE(umockdev_testbed_add_from_string(m_testbed, kDevice, nullptr));
        SetUsbBackend(nullptr);
        ASSERT_EQ(m_usb.Init(), 0);
        m_initialised = true;
        std::vector<std::shared_ptr<IUsbDevice>> devices;
        ASSERT_EQ(m_usb.GetDeviceList(&devices), 0);
        for (const auto& d : devices) {
            UsbDeviceDescriptor desc;
            if (d->GetDeviceDescriptor(&desc) == 0 && desc.idVendor == 0x1234 && desc.idProduct == 0x5678) {
                ASSERT_EQ(d->Open(&m_handle), 0);
            }
        }
        ASSERT_TRUE(m_handle) << "umockdev did not present the device";
        CompletionGate::Get().Reset();
        SetCompletionPauseForTest(&CompletionGate::Pause);
        m_events = std::thread([this] {
            while (!m_stop.load()) m_usb.HandleEvents(50);
        });
    }
    void TearDown() override {
        CompletionGate::Get().Release();
        m_stop = true;
        if (m_events.joinable()) m_events.join();
        SetCompletionPauseForTest(nullptr);
        m_handle.reset();
        if (m_initialised) m_usb.Exit();
        if (m_testbed) g_object_unref(m_testbed);
    }

    IUsbBackend& m_usb = UsbBackend();
    UMockdevTestbed* m_testbed = nullptr;
    UrbAnswerer m_answerer;
    bool m_initialised = false;
    std::unique_ptr<IUsbDeviceHandle> m_handle;
    std::thread m_events;  // another camera's event thread
    std::atomic<bool> m_stop{false};
};

}  // namespace

// Waits up to `limit` for the flag; whether it was set.
bool SetWithin(const std::atomic<bool>& flag, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!flag.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag.load();
}

TEST_F(LibusbTransferTest, NoOwnerMeetsACompletionThatStillWritesToItsTransfer) {
    struct Case {
        const char* owner;
        // The device completes the transfer before the owner acts; otherwise the owner's cancel
        // ends it.
        bool deviceCompletes;
        // The owner destroys the transfer, and so must wait until libusb's completion is done with it.
        bool destroys;
        // Run on the owner's thread while the completion is held; may free the transfer.
        std::function<void(std::unique_ptr<IUsbTransfer>&)> act;
    };
    const Case cases[] = {
        {"frees it as soon as it sees a final status", true, false,
         [](std::unique_ptr<IUsbTransfer>& t) {
             if (t->Status() != kTransferPending) t.reset();
         }},
        {"destroys it while its completion is under way", true, true,
         [](std::unique_ptr<IUsbTransfer>& t) { t.reset(); }},
        {"destroys it while it is on the bus", false, true, [](std::unique_ptr<IUsbTransfer>& t) { t.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner);
        CompletionGate::Get().Reset();
        const int discardedBefore = m_answerer.Discarded();
        std::vector<uint8_t> buffer(kLength);
        std::unique_ptr<IUsbTransfer> transfer = m_handle->AllocBulkTransfer(kStreamEp);
        ASSERT_TRUE(transfer);
        ASSERT_EQ(transfer->Submit(buffer.data(), kLength), 0);
        EXPECT_EQ(transfer->Status(), kTransferPending);

        int seen = kTransferPending;
        if (c.deviceCompletes) {
            m_answerer.CompleteNext();
            ASSERT_TRUE(CompletionGate::Get().WaitHeld()) << "libusb did not complete the transfer";
            seen = transfer->Status();
        }
        std::atomic<bool> ownerDone{false};
        std::thread owner([&] {
            c.act(transfer);
            ownerDone = true;
        });
        if (!c.deviceCompletes) {
            const bool held = CompletionGate::Get().WaitHeld();
            EXPECT_TRUE(held) << "the cancel did not end the transfer";
            EXPECT_EQ(m_answerer.Discarded() - discardedBefore, 1) << "the transfer was not cancelled on the bus";
            if (!held) CompletionGate::Get().Release();
        }
        // Time for an owner that does not wait for the completion to be done with the transfer.
        const bool doneWhileHeld = SetWithin(ownerDone, std::chrono::milliseconds(200));
        if (c.destroys)
            EXPECT_FALSE(doneWhileHeld) << "destroyed while libusb's completion still held the transfer";
        CompletionGate::Get().Release();
        // The destroy ends once libusb has handed the transfer back.
        EXPECT_TRUE(SetWithin(ownerDone, std::chrono::seconds(20))) << "the owner never got the transfer back";
        owner.join();
        EXPECT_EQ(seen, kTransferPending) << "the final status showed while the completion still wrote";
        EXPECT_EQ(transfer == nullptr, c.destroys);

        if (transfer) {
            EXPECT_EQ(m_usb.HandleEventsUntilDone(transfer.get(), 5000), 0);
            EXPECT_EQ(transfer->Status(), LIBUSB_TRANSFER_COMPLETED);
            EXPECT_EQ(transfer->ActualLength(), kReceived);
        }
    }
}

// libusb must meet the test bed's devices, so the test runs under umockdev's preload library;
// it starts itself again with it when started without.
int main(int argc, char** argv) {
    const char* preloaded = std::getenv("LD_PRELOAD");
    if (!preloaded || !std::strstr(preloaded, "libumockdev-preload")) {
        std::string preload = "libumockdev-preload.so.0";
        if (preloaded) preload += std::string(":") + preloaded;
        setenv("LD_PRELOAD", preload.c_str(), 1);
        // AddressSanitizer wants its runtime first in the library list; the preload comes first.
        std::string asan = "verify_asan_link_order=0";
        if (const char* more = std::getenv("ASAN_OPTIONS")) asan = std::string(more) + ":" + asan;
        setenv("ASAN_OPTIONS", asan.c_str(), 1);
        execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
