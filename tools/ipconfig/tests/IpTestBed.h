// Simulated GigE cameras in their own namespaces for the IP configurator's tests. The code under
// test (windows, workers, the library) runs on the main thread moved into the bed's host
// namespace; threads it starts inherit that namespace.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QDevice.h"
#include "gigesim/Camera.h"
#include "netns/NetnsBed.h"
#include "netns/ThreadInNamespace.h"

namespace iptest {

inline quint32 Ip(const std::string& text) {
    in_addr a{};
    inet_pton(AF_INET, text.c_str(), &a);
    return ntohl(a.s_addr);
}

// One QApplication for the whole binary: on the X server of the DISPLAY its Xvfb wrapper sets
// (IP_TEST_ON_X11), else offscreen.
inline void EnsureApplication() {
    if (QCoreApplication::instance() != nullptr) return;
#ifdef IP_TEST_ON_X11
    const bool offscreen = qEnvironmentVariableIsEmpty("DISPLAY");
#else
    const bool offscreen = true;
#endif
    if (offscreen) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "ipconfig_netns";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives until the process ends
}

// Runs the event loop until done() holds (checked whenever an event was handled and every 20 ms);
// false when timeoutMs passed first.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > timeoutMs) loop.quit();
    });
    tick.start(20);
    if (!done()) loop.exec();
    return done();
}

class IpBed : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }

    // Cameras k = 0.. with serials "IPSIM<k>"; user names "cam<k>"; adjust may change camera k's
    // options before it starts.
    void Start(unsigned cameras, const std::string& descriptionFile = {},
               const std::function<void(unsigned, lm::gigesim::CameraOptions&)>& adjust = {}) {
        std::string why;
        if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
        lm::netns::BedOptions options;
        options.cameras = cameras;
        m_bed = std::make_unique<lm::netns::NetnsBed>(options);
        ASSERT_TRUE(m_bed->ok()) << m_bed->error();
        for (unsigned k = 0; k < cameras; ++k) {
            lm::gigesim::CameraOptions o;
            o.interface = m_bed->cameraInterface(k);
            o.serial = "IPSIM" + std::to_string(k);
            o.userName = "cam" + std::to_string(k);
            o.descriptionFile = descriptionFile;
            if (adjust) adjust(k, o);
            std::string error;
            bool ok = false;
            m_bed->runIn(m_bed->camera(k), [&] {
                m_cameras.push_back(std::make_unique<lm::gigesim::Camera>(o));
                ok = m_cameras.back()->start(&error);
            });
            ASSERT_TRUE(ok) << error;
        }
        m_host = std::make_unique<lm::netns::ThreadInNamespace>(m_bed->host());
        ASSERT_TRUE(m_host->ok());
    }
    void TearDown() override {
        m_host.reset();  // back to where the test started before the namespaces go
        m_cameras.clear();
        m_bed.reset();
    }
    // A second address on camera k's interface and an on-link route to its subnet from the host.
    void AddCameraSubnet(unsigned k, const std::string& address, const std::string& subnet) {
        ASSERT_EQ(m_bed->runCommandIn(m_bed->camera(k), {"ip", "addr", "add", address + "/24", "dev",
                                                         m_bed->cameraInterface(k)}),
                  0);
        ASSERT_EQ(m_bed->runCommandIn(m_bed->host(), {"ip", "route", "add", subnet, "dev", m_bed->hostInterface(k)}), 0);
    }
    // A second address of camera k's own subnet (last part 3) on its interface, where a force IP
    // can move the camera; the address is left in *moved.
    void AddMovedAddress(unsigned k, std::string* moved) {
        const std::string camera = m_bed->cameraIp(k);
        *moved = camera.substr(0, camera.rfind('.') + 1) + "3";
        ASSERT_EQ(m_bed->runCommandIn(m_bed->camera(k), {"ip", "addr", "add", *moved + "/24", "dev",
                                                         m_bed->cameraInterface(k)}),
                  0);
    }
    // Camera k's namespace stops answering ping (a camera's address is not taken before it moves).
    void SilenceEcho(unsigned k) {
        ASSERT_EQ(m_bed->runCommandIn(m_bed->camera(k), {"sysctl", "-qw", "net.ipv4.icmp_echo_ignore_all=1"}), 0);
    }
    std::string UserName(unsigned k) const {
        std::string name;
        for (uint32_t a = lm::gigesim::kRegUserName; a < lm::gigesim::kRegUserName + 16; a += 4) {
            const uint32_t word = m_cameras[k]->readRegister(a);
            for (int shift = 24; shift >= 0; shift -= 8) name.push_back(char((word >> shift) & 0xFF));
        }
        return name.substr(0, name.find('\0'));
    }
    // The listed entry of camera k (by serial); an empty QDevice when it is not listed.
    static QDevice Find(const QVector<QDevice>& devices, unsigned k) {
        for (const QDevice& d : devices)
            if (d.m_strSerialNumber == QStringLiteral("IPSIM%1").arg(k)) return d;
        return QDevice();
    }

    std::unique_ptr<lm::netns::NetnsBed> m_bed;
    std::vector<std::unique_ptr<lm::gigesim::Camera>> m_cameras;
    std::unique_ptr<lm::netns::ThreadInNamespace> m_host;
};

}  // namespace iptest
