// Lays out one user manual: a Markdown file with its images beside it, printed to an A4 PDF with
// page numbers. Usage: lm_manual_pdf <manual.md> <out.pdf> <title>
// Runs at build time on Qt's offscreen platform; a missing image fails the build.
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <cstdio>

namespace {

// Screenshots are shown at this share of their size, so that text in them is alike from one to the
// next, and never wider than the text of an A4 page less the margins the print adds (in the
// document's pixels, 96 per inch).
constexpr qreal kImageScale = 0.6;
constexpr qreal kMaxImageWidth = 600;

// Loads each image the text names from the manual's folder, sizes it, and sets code (commands,
// file contents) in a fixed-pitch face.
bool PlaceImagesAndCode(QTextDocument& doc, const QString& folder)
{
    bool bOk = true;
    QTextCharFormat code;
    code.setFontFamily(QStringLiteral("DejaVu Sans Mono"));
    code.setFontFixedPitch(true);
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QTextCursor cursor(&doc);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            if (!fragment.charFormat().isImageFormat()) {
                if (fragment.charFormat().fontFixedPitch() || block.blockFormat().hasProperty(QTextFormat::BlockCodeFence))
                    cursor.mergeCharFormat(code);
                continue;
            }
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QImage image(folder + QLatin1Char('/') + format.name());
            if (image.isNull()) {
                std::fprintf(stderr, "missing image: %s\n", qPrintable(format.name()));
                bOk = false;
                continue;
            }
            doc.addResource(QTextDocument::ImageResource, QUrl(format.name()), image);
            const qreal width = qMin(image.width() * kImageScale, kMaxImageWidth);
            format.setWidth(width);
            format.setHeight(width * image.height() / image.width());
            cursor.setCharFormat(format);
        }
    }
    return bOk;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: lm_manual_pdf <manual.md> <out.pdf> <title>\n");
        return 2;
    }
    QFile source(args.at(1));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    QTextDocument doc;
    // Latin text in a sans face, Chinese from whichever CJK face is installed.
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPointSizeF(10.5);
    doc.setDefaultFont(font);
    doc.setMarkdown(QString::fromUtf8(source.readAll()), QTextDocument::MarkdownDialectGitHub);
    if (!PlaceImagesAndCode(doc, QFileInfo(args.at(1)).absolutePath()))
        return 1;

    const QString out = args.at(2);
    const QString partial = out + QStringLiteral(".part");
    {
        QPdfWriter writer(partial);
        writer.setTitle(args.at(3));
        writer.setCreator(QStringLiteral("Lumo"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        writer.setResolution(300);
        doc.print(&writer);
    }
    // A build that stops half-way leaves no half manual under the real name.
    QFile::remove(out);
    if (!QFile::rename(partial, out)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
