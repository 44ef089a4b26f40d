// The bandwidth of a simulated camera's stream: the bits of a pixel come from the camera's
// "PixelSize" where its description has one and from its pixel format where it has none.
#include "CoreSimBed.h"

#include <QDomDocument>

#include "gigesim/Description.h"

namespace {

using coretest::WaitFor;

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// The simulator's description without any "PixelSize", or with one that always reads pixelSize.
bool WriteDescription(const QString& path, int pixelSize)
{
    const std::vector<uint8_t> own = lm::gigesim::builtinDescription();
    QDomDocument doc;
    if (!doc.setContent(QByteArray(reinterpret_cast<const char*>(own.data()), int(own.size())))) return false;
    QDomElement root = doc.documentElement();
    for (QDomElement e = root.firstChildElement(); !e.isNull();) {
        QDomElement next = e.nextSiblingElement();
        if (e.attribute("Name") == "PixelSize") root.removeChild(e);
        for (QDomElement f = e.firstChildElement("pFeature"); !f.isNull();) {
            QDomElement nextFeature = f.nextSiblingElement("pFeature");
            if (f.text() == "PixelSize") e.removeChild(f);
            f = nextFeature;
        }
        e = next;
    }
    if (pixelSize > 0) {
        QDomDocument node;
        node.setContent(QString("<Enumeration Name=\"PixelSize\" NameSpace=\"Standard\">"
                                "<EnumEntry Name=\"Bpp%1\" NameSpace=\"Standard\"><Value>%1</Value></EnumEntry>"
                                "<Value>%1</Value></Enumeration>").arg(pixelSize));
        root.appendChild(doc.importNode(node.documentElement(), true));
    }
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(doc.toByteArray()) > 0;
}

class BandWidthOnSim : public coretest::CoreSimBed
{
protected:
    // The bits per pixel the bandwidth was computed with, from one reading at a steady rate.
    static double BitsUsed(QCamera* camera)
    {
        double bits = 0;
        WaitFor([&] {
            const float rate = camera->m_fFrameRate;
            const float mbps = camera->GetActualBandWidth();
            if (rate < 1.0f || camera->m_fFrameRate != rate) return false;
            bits = double(mbps) * 1e6 / (double(kWidth) * kHeight * rate);
            return true;
        });
        return bits;
    }
    QTemporaryDir m_dir;
};

// Mono8 frames: 8 bits by the format where the camera has no "PixelSize"; where it has one, its
// value counts (16 here, so the two cannot be mistaken for each other).
TEST_F(BandWidthOnSim, BitsFromPixelSizeOrElseFromThePixelFormat)
{
    ASSERT_TRUE(m_dir.isValid());
    const QString without = m_dir.path() + "/NoPixelSize.xml";
    const QString with = m_dir.path() + "/PixelSize16.xml";
    ASSERT_TRUE(WriteDescription(without, 0));
    ASSERT_TRUE(WriteDescription(with, 16));
    StartBed(2, [&](unsigned k, lm::gigesim::CameraOptions& o) {
        o.descriptionFile = (k == 0 ? without : with).toStdString();
    });
    if (IsSkipped() || HasFatalFailure()) return;
    InHost([&] {
        QCamera* plain = Open("ACQ00000");
        QCamera* sized = Open("ACQ00001");
        ASSERT_TRUE(plain && sized);
        int pixelSize = 0;
        EXPECT_FALSE(plain->GetPixelSize(pixelSize));
        ASSERT_TRUE(sized->GetPixelSize(pixelSize));
        EXPECT_EQ(pixelSize, 16);
        // One after the other: the client acquires from one camera at a time (one frame queue).
        auto bitsUsed = [&](QCamera* camera) {
            EXPECT_TRUE(camera->SetEnumerationNodePropertyValue("PixelFormat", int(LM_GVSP_PIX_MONO8)));
            EXPECT_EQ(camera->OnStartGettingFrame(true), 0);
            const double bits = BitsUsed(camera);
            EXPECT_EQ(camera->StopGettingFrame(), 0);
            return bits;
        };
        EXPECT_NEAR(bitsUsed(plain), 8.0, 1e-3) << "the pixel format's size (was 0: \"BW:0.0Mbps\")";
        EXPECT_NEAR(bitsUsed(sized), 16.0, 1e-3) << "the camera's PixelSize";
    });
}

}  // namespace
