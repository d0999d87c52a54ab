#include "platform/toolkit/pictures.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/toolkit/text.h"
#include "platform/toolkit/window_thread.h"

namespace tamsor::toolkit {

namespace {

// Names become resource and file paths: keep them to one plain path segment.
bool IsPlainName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

QString PicturePath(const std::string& name) {
    const QString file = ToQt(name) + QStringLiteral(".svg");
    const QString resource = QStringLiteral(":/assets/") + file;
    if (QFile::exists(resource)) {
        return resource;
    }
#ifdef TAMSOR_SOURCE_DIR
    const QString source = QStringLiteral(TAMSOR_SOURCE_DIR "/assets/") + file;
    if (QFile::exists(source)) {
        return source;
    }
#endif
    return {};
}

}  // namespace

// Renders into a QImage, which needs no window thread.
QImage RenderPicture(const std::string& name, QSize size, qreal ratio) {
    // Fonts, and so any picture with text, need a GUI application.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr ||
        !IsPlainName(name)) {
        return {};
    }
    const QString path = PicturePath(name);
    if (path.isEmpty()) {
        return {};
    }
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) {
        return {};
    }
    const QSize logical = size.isEmpty() ? renderer.defaultSize() : size;
    const QSize pixels(static_cast<int>(std::ceil(logical.width() * ratio)),
                       static_cast<int>(std::ceil(logical.height() * ratio)));
    if (pixels.isEmpty()) {
        return {};
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    painter.end();
    image.setDevicePixelRatio(ratio);
    return image;
}

QString PrerenderedPicturePath(const std::string& name, QSize pixels) {
    return QStringLiteral(":/prerendered/%1_%2x%3.png")
        .arg(ToQt(name))
        .arg(pixels.width())
        .arg(pixels.height());
}

namespace {

// A picture rendered ahead, when there is one of this size; null otherwise.
QImage PrerenderedImage(const std::string& name, QSize size, qreal ratio) {
    if (ratio != 1.0 || size.isEmpty() || !IsPlainName(name)) {
        return {};
    }
    // None of this size: null, quietly (the reader warns about a file it cannot open).
    QFile file(PrerenderedPicturePath(name, size));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Read by the built-in PNG reader alone: left to guess, the reader loads
    // and asks every image format plug-in first (SVG, GIF, ICO, JPEG with its
    // library), which costs more than the picture.
    QImageReader reader(&file, "png");
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.size() != size) {
        return {};
    }
    // The format pixmaps are drawn from, converted here in place.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

QPixmap LoadOnWindowThread(const std::string& name, QSize size) {
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr) {
        return {};
    }
    const qreal ratio = app->devicePixelRatio();
    const QString key = QStringLiteral("tamsor-picture/%1/%2x%3@%4")
                            .arg(ToQt(name))
                            .arg(size.width())
                            .arg(size.height())
                            .arg(ratio);
    QPixmap picture;
    if (QPixmapCache::find(key, &picture)) {
        return picture;
    }
    QImage image = PrerenderedImage(name, size, ratio);
    if (image.isNull()) {
        image = RenderPicture(name, size, ratio);
    }
    if (image.isNull()) {
        return {};
    }
    // Handed over, not shared: a shared image would be copied whole first.
    picture = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(key, picture);
    return picture;
}

void AppendLe16(QByteArray& out, uint32_t value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

void AppendLe32(QByteArray& out, uint32_t value) {
    AppendLe16(out, value & 0xFFFF);
    AppendLe16(out, value >> 16);
}

QByteArray PngImage(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        return {};
    }
    return bytes;
}

// An icon-file DIB: BITMAPINFOHEADER with the doubled height the format asks for,
// 32-bit BGRA rows from the bottom up, then the AND mask (1 = transparent), whose
// rows are padded to 32 bits. Readers that ignore alpha fall back on the mask.
QByteArray DibImage(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const auto width = static_cast<uint32_t>(image.width());
    const auto height = static_cast<uint32_t>(image.height());
    const uint32_t maskStride = (width + 31) / 32 * 4;
    const uint32_t pixelBytes = width * height * 4;
    const uint32_t maskBytes = maskStride * height;

    QByteArray out;
    out.reserve(static_cast<qsizetype>(40 + pixelBytes + maskBytes));
    AppendLe32(out, 40);
    AppendLe32(out, width);
    AppendLe32(out, height * 2);
    AppendLe16(out, 1);   // planes
    AppendLe16(out, 32);  // bits per pixel
    AppendLe32(out, 0);   // BI_RGB
    AppendLe32(out, pixelBytes + maskBytes);
    for (int i = 0; i < 4; ++i) {
        AppendLe32(out, 0);  // resolution and palette fields
    }
    for (int y = static_cast<int>(height) - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (uint32_t x = 0; x < width; ++x) {
            out.append(static_cast<char>(qBlue(row[x])));
            out.append(static_cast<char>(qGreen(row[x])));
            out.append(static_cast<char>(qRed(row[x])));
            out.append(static_cast<char>(qAlpha(row[x])));
        }
    }
    for (int y = static_cast<int>(height) - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QByteArray mask(static_cast<qsizetype>(maskStride), '\0');
        for (uint32_t x = 0; x < width; ++x) {
            if (qAlpha(row[x]) == 0) {
                mask[static_cast<qsizetype>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
            }
        }
        out.append(mask);
    }
    return out;
}

}  // namespace

QPixmap LoadPicture(const std::string& name, QSize size) {
    QPixmap picture;
    CallOnWindowThread([&] { picture = LoadOnWindowThread(name, size); });
    return picture;
}

QByteArray MakeIconFile(const std::string& svgName) {
    std::array<QByteArray, kIconFileSizes.size()> images;
    for (size_t i = 0; i < kIconFileSizes.size(); ++i) {
        const int side = kIconFileSizes[i];
        const QImage image = RenderPicture(svgName, QSize(side, side), 1.0);
        if (image.isNull()) {
            return {};
        }
        // Large images are stored compressed, as icon files have done since 256 px
        // images were allowed; the small ones stay plain DIBs for every reader.
        images[i] = side >= 256 ? PngImage(image) : DibImage(image);
        if (images[i].isEmpty()) {
            return {};
        }
    }

    constexpr uint32_t kHeaderBytes = 6;
    constexpr uint32_t kEntryBytes = 16;
    QByteArray file;
    AppendLe16(file, 0);  // reserved
    AppendLe16(file, 1);  // type: icon
    AppendLe16(file, static_cast<uint32_t>(images.size()));
    uint32_t offset = kHeaderBytes + kEntryBytes * static_cast<uint32_t>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int side = kIconFileSizes[i];
        const char sideByte = static_cast<char>(side >= 256 ? 0 : side);  // 0 means 256
        file.append(sideByte);
        file.append(sideByte);
        file.append('\0');     // no palette
        file.append('\0');     // reserved
        AppendLe16(file, 1);   // planes
        AppendLe16(file, 32);  // bits per pixel
        AppendLe32(file, static_cast<uint32_t>(images[i].size()));
        AppendLe32(file, offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const QByteArray& image : images) {
        file.append(image);
    }
    return file;
}

QIcon LoadIcon(const std::string& name) {
    QIcon icon;
    for (int side : kIconFileSizes) {
        const QPixmap picture = LoadPicture(name, QSize(side, side));
        if (!picture.isNull()) {
            icon.addPixmap(picture);
        }
    }
    return icon;
}

}  // namespace tamsor::toolkit
