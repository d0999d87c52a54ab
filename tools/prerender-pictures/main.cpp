// tamsor-prerender-pictures OUTDIR
//
// Renders every picture of the program's resources at its own size, and the icon
// at each size of the icon file, into OUTDIR as PNG files, with the renderer
// LoadPicture uses; then writes OUTDIR/prerendered.qrc, which files them under the
// resource paths LoadPicture looks for. Runs on the offscreen platform, so a build
// needs no display; text in pictures takes the fonts installed at build time.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <string>

#include "platform/toolkit/pictures.h"

namespace {

using tamsor::toolkit::PrerenderedPicturePath;
using tamsor::toolkit::RenderPicture;

// Renders one picture (an empty size: its own) and adds its line to `qrc`; false
// when it cannot.
bool RenderOne(const QString& outDir, const std::string& name, QSize size, QString& qrc) {
    const QImage image = RenderPicture(name, size, 1.0);
    if (image.isNull()) {
        std::fprintf(stderr, "tamsor-prerender-pictures: cannot render %s\n", name.c_str());
        return false;
    }
    // The resource path's file name, also the file's name in OUTDIR.
    const QString file = PrerenderedPicturePath(name, image.size()).section(QLatin1Char('/'), -1);
    if (!image.save(outDir + QLatin1Char('/') + file, "PNG")) {
        std::fprintf(stderr, "tamsor-prerender-pictures: cannot write %s\n", qPrintable(file));
        return false;
    }
    qrc += QStringLiteral("    <file>%1</file>\n").arg(file);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tamsor-prerender-pictures OUTDIR\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "tamsor-prerender-pictures: cannot make %s\n", argv[1]);
        return 1;
    }
    QString qrc = QStringLiteral(
        "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n"
        "  <qresource prefix=\"/prerendered\">\n");
    const QStringList svgs =
        QDir(QStringLiteral(":/assets")).entryList({QStringLiteral("*.svg")}, QDir::Files);
    if (svgs.isEmpty()) {
        std::fprintf(stderr, "tamsor-prerender-pictures: no pictures in the resources\n");
        return 1;
    }
    for (const QString& svg : svgs) {
        if (!RenderOne(outDir, svg.chopped(4).toStdString(), {}, qrc)) {
            return 1;
        }
    }
    for (const int side : tamsor::toolkit::kIconFileSizes) {
        if (!RenderOne(outDir, "icon", QSize(side, side), qrc)) {
            return 1;
        }
    }
    qrc += QStringLiteral("  </qresource>\n</RCC>\n");
    QFile file(outDir + QStringLiteral("/prerendered.qrc"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(qrc.toUtf8()) < 0 ||
        !file.flush()) {
        std::fprintf(stderr, "tamsor-prerender-pictures: cannot write prerendered.qrc\n");
        return 1;
    }
    return 0;
}
