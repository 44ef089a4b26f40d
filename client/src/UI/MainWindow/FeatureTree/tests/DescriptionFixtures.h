// The real descriptions under shared/fixtures/genicam, and small hand-written ones.
#pragma once

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print a QString in quotes, as UTF-8 text, when an assertion on it fails, instead of
// printing raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// LM_GENICAM_FIXTURES comes from the build and must expand to a string literal, because
// QStringLiteral only accepts a literal.
inline QString FixtureDir() { return QStringLiteral(LM_GENICAM_FIXTURES); }

inline QStringList FixtureFiles()
{
    // Lists only regular .xml files, sorted by name so tests see them in a stable order; a missing
    // folder gives an empty list.
    return QDir(FixtureDir()).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
}

inline bool LoadFixture(const QString& name, QDomDocument& doc)
{
    QFile f(FixtureDir() + QLatin1Char('/') + name);
    // False when the file cannot be opened or is not well-formed XML; because of the
    // short-circuit, doc is left untouched when the open fails.
    return f.open(QIODevice::ReadOnly) && doc.setContent(&f);
}

inline QDomDocument ParseXml(const char* text)
{
    QDomDocument doc;
    QString err;
    int line = 0;
    // A parse error is a non-fatal failure that reports Qt's message and line; the document is
    // still returned, so the caller goes on with a null document.
    EXPECT_TRUE(doc.setContent(QByteArray(text), &err, &line)) << err.toStdString() << " line " << line;
    return doc;
}

// The do/while(0) makes the macro one statement. GTEST_SKIP returns from the enclosing function,
// so it skips the test only when used directly in a test body.
#define SKIP_WITHOUT_FIXTURES()                                               \
    do {                                                                      \
        if (FixtureFiles().isEmpty())                                         \
            GTEST_SKIP() << "no descriptions in " << FixtureDir().toStdString(); \
    } while (0)
