// The camera registry: lookups by id, position and address, references, and a lookup racing a
// delete (a camera handed out must stay alive until its user gives it back).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "QCamera.h"
#include "QCameraContainer.h"
#include "QCameraRef.h"

namespace {

class CountedCamera : public QCamera {
public:
    explicit CountedCamera(std::atomic<int>* deleted) : m_deleted(deleted) {}
    ~CountedCamera() override { ++*m_deleted; }
    std::atomic<int>* m_deleted;
};

QCamera* Listed(QCameraContainer* registry, long id, unsigned int ip, std::atomic<int>* deleted) {
    QCamera* c = new CountedCamera(deleted);
    c->AddRef();
    c->SetCameraID(id);
    _LM_CC_DEVICE_INFO_ info;
    std::memset(&info, 0, sizeof info);
    info.nTLayerType = LM_CC_GIGE_DEVICE;
    info.SpecialInfo.stGigEInfo.nCurrentIp = ip;
    c->SetLMCCDevInfo(info);
    EXPECT_EQ(registry->AddCamera(c), 1);
    c->ReleaseRef();  // the registry's reference remains
    return c;
}

class CameraRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        registry = QCameraContainer::Instance();
        ASSERT_NE(registry, nullptr);
    }
    void TearDown() override { QCameraContainer::ReleaseInstance(); }
    QCameraContainer* registry = nullptr;
    std::atomic<int> deleted{0};
};

TEST_F(CameraRegistry, LookupsHandOutAReference) {
    QCamera* a = Listed(registry, 1, 0x0A000102u, &deleted);
    QCamera* b = Listed(registry, 2, 0x0A000202u, &deleted);
    EXPECT_EQ(registry->GetTotalCameraNum(), 2);
    EXPECT_EQ(registry->AddCamera(nullptr), 0);

    QCamera* byId = registry->GetCamera(2);
    QCamera* byIndex = registry->GetCameraByIndex(0);
    QCamera* byIp = registry->GetCameraByIP(0x0A000202u);
    EXPECT_EQ(byId, b);
    EXPECT_EQ(byIndex, a);
    EXPECT_EQ(byIp, b);
    for (QCamera* none : {registry->GetCamera(-1), registry->GetCamera(3), registry->GetCameraByIndex(-1),
                          registry->GetCameraByIndex(2), registry->GetCameraByIP(0), registry->GetCameraByIP(1)})
        EXPECT_EQ(none, nullptr);

    // Removed from the list, the camera lives on while a user holds it.
    registry->DelCameraByID(2);
    EXPECT_EQ(registry->GetTotalCameraNum(), 1);
    EXPECT_EQ(deleted.load(), 0);
    byId->ReleaseRef();
    EXPECT_EQ(deleted.load(), 0);
    byIp->ReleaseRef();
    EXPECT_EQ(deleted.load(), 1);

    registry->DelCameraByID(-5);
    registry->DelCameraByID(99);
    registry->DelCameraByIndex(7);
    EXPECT_EQ(registry->GetTotalCameraNum(), 1);
    byIndex->ReleaseRef();
    registry->DelCamera(a);
    EXPECT_EQ(deleted.load(), 2);
    registry->DelCamera(nullptr);

    registry->SetCurrentCameraID(5);
    EXPECT_EQ(registry->GetCurrentCameraID(), 5);
}

TEST_F(CameraRegistry, ReleaseDropsEveryListedCamera) {
    Listed(registry, 1, 1, &deleted);
    Listed(registry, 2, 2, &deleted);
    QCamera* held = registry->GetCamera(1);
    QCameraContainer::ReleaseInstance();
    EXPECT_EQ(deleted.load(), 1);
    held->ReleaseRef();
    EXPECT_EQ(deleted.load(), 2);
    registry = QCameraContainer::Instance();
    EXPECT_EQ(registry->GetTotalCameraNum(), 0);
    EXPECT_EQ(registry->GetCurrentCameraID(), -1);
}

// One thread looks a camera up and uses it while another removes it; each camera is deleted
// exactly once, after its last user.
TEST_F(CameraRegistry, LookupRacingADelete) {
    constexpr int kRounds = 2000;
    std::atomic<int> used{0};
    for (int round = 0; round < kRounds; ++round) {
        Listed(registry, 1000 + round, 0, &deleted);
        std::thread reader([&] {
            if (QCamera* c = registry->GetCamera(1000 + round)) {
                if (c->GetCameraID() == 1000 + round) ++used;
                c->ReleaseRef();
            }
        });
        std::thread remover([&] { registry->DelCameraByID(1000 + round); });
        reader.join();
        remover.join();
        ASSERT_EQ(deleted.load(), round + 1);
    }
    EXPECT_LE(used.load(), kRounds);
    EXPECT_EQ(registry->GetTotalCameraNum(), 0);
}

// At exit the GUI thread releases the registry while another thread (a feature reader, a
// detection pass) still looks cameras up: that thread never uses a freed registry, and its
// lookups after the release make no new one, which nothing would ever free.
TEST_F(CameraRegistry, ReleaseWhileAnotherThreadLooksCamerasUp) {
    Listed(registry, 1, 0x0A000102u, &deleted);
    std::atomic<int> found{0};
    std::atomic<bool> released{false};
    std::atomic<int> foundAfter{-1};
    std::thread reader([&] {
        while (!released) {
            QCameraRef camera(1);
            if (camera && camera->GetCameraID() == 1) ++found;
        }
        QCameraRef late(1);
        foundAfter = late ? 1 : 0;
    });
    while (found < 20) std::this_thread::yield();
    QCameraContainer::ReleaseInstance();
    released = true;
    reader.join();
    EXPECT_EQ(foundAfter.load(), 0) << "a lookup after the release finds nothing";
    EXPECT_EQ(deleted.load(), 1) << "the camera went with its last reference";
    EXPECT_EQ(QCameraContainer::Hold(), nullptr) << "no registry was made after the release";
    registry = QCameraContainer::Instance();
    ASSERT_NE(registry, nullptr) << "the GUI thread makes one again";
    EXPECT_EQ(registry->GetTotalCameraNum(), 0);
}

}  // namespace
