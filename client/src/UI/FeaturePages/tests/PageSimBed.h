// The feature pages against a simulated GigE camera in a namespace bed. The camera's description
// is the simulator's own plus the features the pages use, each over a register of the
// simulator's scratch block, so that the simulator's log of accepted writes reads back as
// (feature, value) in the order the pages wrote them.
#pragma once

#include "CoreSimBed.h"
#include "gigesim/Description.h"
#include "gigesim/Protocol.h"

#include "QClassfiedFeatureManager.h"

#include <QDomDocument>
#include <QFile>
#include <QMap>
#include <QPair>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QVector>

#include <cstring>
#include <functional>

namespace pagetest {

namespace sim = lm::gigesim;

using Write = QPair<QString, long long>;

// Builds the extra features; each one gets the next scratch register.
class ExtraFeatures {
public:
    uint32_t Next() {
        const uint32_t a = m_next;
        m_next += 4;
        return a;
    }

    void Int(const QString& name, long long min, long long max, long long inc = 1, const QString& access = "RW") {
        const QString reg = Register(name, "IntReg", access);
        m_xml += QString("<Integer Name=\"%1\" NameSpace=\"Custom\"><pValue>%2</pValue><Min>%3</Min><Max>%4</Max>"
                         "<Inc>%5</Inc></Integer>\n")
                     .arg(name, reg)
                     .arg(min)
                     .arg(max)
                     .arg(inc);
    }
    void Float(const QString& name, double min, double max) {
        const QString reg = Register(name, "FloatReg", "RW");
        m_xml += QString("<Float Name=\"%1\" NameSpace=\"Custom\"><pValue>%2</pValue><Min>%3</Min><Max>%4</Max>"
                         "</Float>\n")
                     .arg(name, reg)
                     .arg(min)
                     .arg(max);
    }
    void Bool(const QString& name, const QString& access = "RW") {
        const QString reg = Register(name, "IntReg", access);
        m_xml += QString("<Boolean Name=\"%1\" NameSpace=\"Custom\"><pValue>%2</pValue><OnValue>1</OnValue>"
                         "<OffValue>0</OffValue></Boolean>\n")
                     .arg(name, reg);
    }
    // entries: name and value of each entry, in order.
    void Enum(const QString& name, const QVector<QPair<QString, int>>& entries) {
        const QString reg = Register(name, "IntReg", "RW");
        QString xml = QString("<Enumeration Name=\"%1\" NameSpace=\"Custom\">").arg(name);
        for (const auto& e : entries)
            xml += QString("<EnumEntry Name=\"%1\" NameSpace=\"Custom\"><Value>%2</Value></EnumEntry>")
                       .arg(e.first)
                       .arg(e.second);
        m_xml += xml + QString("<pValue>%1</pValue></Enumeration>\n").arg(reg);
    }
    // A plain register feature (no Min/Max of its own), as "FrameSpecInfo_Reg" is.
    void Reg(const QString& name) {
        const uint32_t a = Next();
        m_address[name] = a;
        m_xml += RegisterXml(name, "IntReg", a, "RW");
    }

    // A feature of the simulator's own description left out, as cameras without it have.
    void Drop(const QString& name) { m_dropped << name; }

    QString Xml() const { return m_xml; }
    const QMap<QString, uint32_t>& Addresses() const { return m_address; }
    // Every element these features add; the simulator's own of the same names make way.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const QString& name : m_dropped) names.push_back(name.toStdString());
        for (auto it = m_address.begin(); it != m_address.end(); ++it) {
            names.push_back(it.key().toStdString());
            names.push_back(it.key().toStdString() + "Reg");
        }
        return names;
    }

private:
    static QString RegisterXml(const QString& name, const char* tag, uint32_t address, const QString& access) {
        QString tail = QString(tag) == "IntReg" ? "<Sign>Unsigned</Sign>" : "";
        return QString("<%1 Name=\"%2\" NameSpace=\"Custom\"><Address>0x%3</Address><Length>4</Length>"
                       "<AccessMode>%4</AccessMode><pPort>Device</pPort><Cachable>NoCache</Cachable>%5"
                       "<Endianess>BigEndian</Endianess></%1>\n")
            .arg(tag, name)
            .arg(address, 0, 16)
            .arg(access, tail);
    }
    QString Register(const QString& name, const char* tag, const QString& access) {
        const uint32_t a = Next();
        m_address[name] = a;
        m_xml += RegisterXml(name + "Reg", tag, a, access);
        return name + "Reg";
    }

    uint32_t m_next = sim::kDevScratchBase;
    QString m_xml;
    QMap<QString, uint32_t> m_address;
    QStringList m_dropped;
};

// The simulator's own description with the extra features appended (in place of its own of the
// same names); the address of every feature of the result that sits on one register, by name.
inline bool WriteDescription(const QString& path, const ExtraFeatures& extra, QMap<QString, uint32_t>& addresses) {
    const std::vector<uint8_t> own = sim::builtinDescriptionWithout(extra.Names());
    QByteArray text(reinterpret_cast<const char*>(own.data()), int(own.size()));
    const int end = text.lastIndexOf("</RegisterDescription>");
    if (end < 0) return false;
    text.insert(end, extra.Xml().toUtf8());
    QDomDocument doc;
    if (!doc.setContent(text)) return false;
    QMap<QString, uint32_t> regs;
    QMap<QString, QString> values;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QDomElement address = e.firstChildElement("Address");
        if (!address.isNull()) regs[e.attribute("Name")] = address.text().toUInt(nullptr, 0);
        const QDomElement pValue = e.firstChildElement("pValue");
        if (!pValue.isNull()) values[e.attribute("Name")] = pValue.text();
    }
    addresses = regs;
    for (auto it = values.begin(); it != values.end(); ++it)
        if (regs.contains(it.value())) addresses[it.key()] = regs[it.value()];
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.write(text);
    return true;
}

inline uint32_t FloatBits(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

class PageSimBed : public coretest::CoreSimBed {
protected:
    // Starts one simulated camera with the extra features, lets `init` set their first register
    // values, opens it and makes it the gateway's current camera; `options` may change the
    // camera's start options.
    bool Start(const ExtraFeatures& extra, const std::function<void(sim::Camera&)>& init = {}, unsigned count = 1,
               const std::function<void(sim::CameraOptions&)>& options = {}) {
        if (!m_dir.isValid()) return NotStarted("no temporary folder for the description");
        const QString path = m_dir.path() + "/PageCamera.xml";
        if (!WriteDescription(path, extra, m_address)) return NotStarted("description not written");
        StartBed(count, [&](unsigned, sim::CameraOptions& o) {
            o.descriptionFile = path.toStdString();
            if (options) options(o);
        });
        if (IsSkipped() || HasFatalFailure()) return NotStarted("cameras not started");
        if (init)
            for (auto& s : m_sims) init(*s);
        for (unsigned k = 0; k < count; ++k) {
            QCamera* camera = nullptr;
            InHost([&] { camera = Open("ACQ0000" + std::to_string(k), "Sim Cam"); });
            if (!camera) return NotStarted("camera not opened");
            if (k == 0) m_camera = camera;
        }
        QClassfiedFeatureManager::Instance()->OnSetCameraID(m_camera->GetCameraID());
        m_sims[0]->takeWriteLog();
        return true;
    }

    // Runs start() and waits until the page reports its read finished, then until its reader is
    // idle with every result taken by the page. start() may queue a second read behind one already
    // running (a tab change reads, and so does UpdateFeatures()); the first "finished" is then the
    // earlier read's, and the later one's results, which echo the AOI values back to the camera,
    // would otherwise land in the write log after the test has cleared it.
    template <class Page>
    bool Read(Page& page, const std::function<void()>& start) {
        QSignalSpy spy(&page, &Page::SigEnableList);
        start();
        for (int i = 0; i < 6000; ++i) {
            for (const QList<QVariant>& s : spy)
                if (s.at(0).toBool()) {
                    page.Reader()->wait();
                    QCoreApplication::sendPostedEvents(&page, QEvent::MetaCall);
                    return true;
                }
            QTest::qWait(10);
        }
        return false;
    }

    void TearDown() override {
        if (QClassfiedFeatureManager* gateway = QClassfiedFeatureManager::Instance()) gateway->OnSetCameraID(-1);
        coretest::CoreSimBed::TearDown();
    }

    // The writes accepted since the last call to features of the given names, in order.
    QVector<Write> Writes(const QStringList& names, unsigned camera = 0) {
        QMap<uint32_t, QString> byAddress;
        for (const QString& n : names)
            if (m_address.contains(n)) byAddress[m_address[n]] = n;
        QVector<Write> out;
        for (const sim::RegisterWrite& w : m_sims[camera]->takeWriteLog())
            if (byAddress.contains(w.address)) out.push_back({byAddress[w.address], (long long)w.value});
        return out;
    }

    void SetReg(const QString& name, uint32_t value, unsigned camera = 0) {
        ASSERT_TRUE(m_address.contains(name)) << name.toStdString();
        m_sims[camera]->writeRegister(m_address[name], value);
    }
    uint32_t Reg(const QString& name, unsigned camera = 0) { return m_sims[camera]->readRegister(m_address[name]); }

    QCamera* m_camera = nullptr;
    QMap<QString, uint32_t> m_address;
    QTemporaryDir m_dir;
};

}  // namespace pagetest

// Prints a write list in failure messages.
inline std::ostream& operator<<(std::ostream& os, const pagetest::Write& w) {
    return os << w.first.toStdString() << "=" << w.second;
}
