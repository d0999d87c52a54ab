// Pictures: every asset renders cleanly at the size its control has, renders are
// cached, and the icon file holds its seven images in a layout icon readers accept.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/toolkit/pictures.h"
#include "tests/support/wait.h"

namespace tamsor::toolkit {
namespace {

// Little-endian read: the loop starts at the highest byte and shifts each lower one in, so bytes
// 01 02 give 0x0201.
uint32_t ReadLe(const QByteArray& data, qsizetype at, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<uint8_t>(data[at + i]);
    }
    return value;
}

// One 16-byte icon directory entry. Width and height are int so they can hold 256.
struct IconEntry {
    int width = 0;
    int height = 0;
    uint32_t planes = 0;
    uint32_t bitCount = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
};

// The directory follows the 6-byte header, and entry i starts at 6 + 16*i. A stored width or
// height byte of 0 means 256, the one size a byte cannot hold. Bytes 2 and 3 of each entry are not
// read.
std::vector<IconEntry> ReadDirectory(const QByteArray& file) {
    std::vector<IconEntry> entries;
    const uint32_t count = ReadLe(file, 4, 2);
    for (uint32_t i = 0; i < count; ++i) {
        const qsizetype at = 6 + 16 * static_cast<qsizetype>(i);
        IconEntry entry;
        entry.width = static_cast<uint8_t>(file[at]) == 0 ? 256 : static_cast<uint8_t>(file[at]);
        entry.height =
            static_cast<uint8_t>(file[at + 1]) == 0 ? 256 : static_cast<uint8_t>(file[at + 1]);
        entry.planes = ReadLe(file, at + 4, 2);
        entry.bitCount = ReadLe(file, at + 6, 2);
        entry.size = ReadLe(file, at + 8, 4);
        entry.offset = ReadLe(file, at + 12, 4);
        entries.push_back(entry);
    }
    return entries;
}

// Decodes a 32-bit icon DIB the way an icon reader does: rows bottom-up, BGRA.
QImage DecodeDib(const QByteArray& dib, int side, QByteArray* mask) {
    // The 40-byte info header is skipped rather than parsed; colour data starts right after it at
    // four bytes per pixel.
    QImage image(side, side, QImage::Format_ARGB32);
    const qsizetype pixels = 40;
    for (int row = 0; row < side; ++row) {
        // File row 0 is the bottom of the picture, so for side 16 row 0 lands at y 15.
        const int y = side - 1 - row;
        for (int x = 0; x < side; ++x) {
            const qsizetype at = pixels + (static_cast<qsizetype>(row) * side + x) * 4;
            // Pixels are stored blue, green, red, alpha, so red comes from at+2 and blue from at.
            image.setPixel(
                x, y,
                qRgba(static_cast<uint8_t>(dib[at + 2]), static_cast<uint8_t>(dib[at + 1]),
                      static_cast<uint8_t>(dib[at]), static_cast<uint8_t>(dib[at + 3])));
        }
    }
    *mask = dib.mid(pixels + static_cast<qsizetype>(side) * side * 4);
    return image;
}

// Mask bits run one per pixel, most significant bit first, with rows bottom-up like the colours
// and padded to whole 4-byte words. For side 20 a row of 20 bits rounds up to 32, so the stride is
// 4, and x 9 is bit 0x40 of byte 1.
bool MaskBit(const QByteArray& mask, int side, int x, int y) {
    const int stride = (side + 31) / 32 * 4;
    const int row = side - 1 - y;
    return (static_cast<uint8_t>(mask[row * stride + x / 8]) & (0x80 >> (x % 8))) != 0;
}

TEST(IconFileTest, HoldsSevenImagesBackToBackInTheStandardLayout) {
    const QByteArray file = MakeIconFile("icon");
    // The header and all seven directory entries must be present before any of them is read.
    ASSERT_GE(file.size(), 6 + 7 * 16);
    // Bytes 0 and 1 are reserved and must be zero.
    EXPECT_EQ(ReadLe(file, 0, 2), 0u);
    EXPECT_EQ(ReadLe(file, 2, 2), 1u);  // icon, not cursor
    ASSERT_EQ(ReadLe(file, 4, 2), 7u);

    const std::vector<IconEntry> entries = ReadDirectory(file);
    // Largest first; the directory's order must match this list entry for entry.
    const std::vector<int> sides{256, 64, 48, 32, 24, 20, 16};
    // The first image starts right after the directory, at 6 + 7*16 = 118, and each later one
    // starts where the previous one ends, so gaps and overlaps both fail.
    uint32_t expectedOffset = 6 + 7 * 16;
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(sides[i]);
        const IconEntry& entry = entries[i];
        EXPECT_EQ(entry.width, sides[i]);
        EXPECT_EQ(entry.height, sides[i]);
        EXPECT_EQ(entry.planes, 1u);
        EXPECT_EQ(entry.bitCount, 32u);
        EXPECT_EQ(entry.offset, expectedOffset);
        // Summed as qsizetype so a large offset plus size cannot wrap around in 32 bits.
        ASSERT_LE(static_cast<qsizetype>(entry.offset) + entry.size, file.size());
        expectedOffset += entry.size;
    }
    // The running offset must land exactly on the file's end, so no bytes may trail the last
    // image.
    EXPECT_EQ(expectedOffset, static_cast<uint32_t>(file.size()));
}

TEST(IconFileTest, FirstImageIsAPngOfTheFullSize) {
    const QByteArray file = MakeIconFile("icon");
    const IconEntry first = ReadDirectory(file).at(0);
    const QByteArray png = file.mid(first.offset, first.size);
    // The eight-byte PNG signature: the 256 image is stored as a PNG, while the later entries are
    // checked as DIBs.
    ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage image = QImage::fromData(png, "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(256, 256));
    EXPECT_TRUE(image.hasAlphaChannel());
}

// The small images must show the same picture a reader gets: not upside down, not
// with red and blue swapped, and with the AND mask marking exactly the clear pixels.
TEST(IconFileTest, SmallImagesAreBottomUpBgraDibsOfTheRenderedPicture) {
    const QByteArray file = MakeIconFile("icon");
    const std::vector<IconEntry> entries = ReadDirectory(file);
    for (size_t i = 1; i < entries.size(); ++i) {
        const int side = entries[i].width;
        SCOPED_TRACE(side);
        const QByteArray dib = file.mid(entries[i].offset, entries[i].size);
        // Mask rows are padded to 32 bits: side 16 gives a 4-byte stride, side 48 gives 8.
        const uint32_t stride = (static_cast<uint32_t>(side) + 31) / 32 * 4;
        // The entry must hold exactly the header, the colour data and the mask; for side 16 that
        // is 40 + 1024 + 64 = 1128.
        ASSERT_EQ(entries[i].size, 40 + static_cast<uint32_t>(side * side * 4) + stride * side);
        EXPECT_EQ(ReadLe(dib, 0, 4), 40u);
        EXPECT_EQ(ReadLe(dib, 4, 4), static_cast<uint32_t>(side));
        EXPECT_EQ(ReadLe(dib, 8, 4), static_cast<uint32_t>(2 * side));  // colour rows + mask rows
        // Offset 14 holds the bit count and offset 16 the compression.
        EXPECT_EQ(ReadLe(dib, 14, 2), 32u);
        EXPECT_EQ(ReadLe(dib, 16, 4), 0u);  // uncompressed

        QByteArray mask;
        const QImage decoded = DecodeDib(dib, side, &mask);
        // The picture rendered directly at this side is the reference the decoded DIB must equal
        // pixel for pixel.
        const QImage expected =
            LoadPicture("icon", QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(expected.size(), QSize(side, side));
        // The picture is not blank: clear corners, an opaque middle.
        EXPECT_EQ(qAlpha(decoded.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(decoded.pixel(side / 2, side / 2)), 255);
        int mismatches = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                // Each pixel adds one for a colour difference and one when its mask bit disagrees
                // with full transparency, so the mask must be set on exactly the alpha-0 pixels.
                mismatches += decoded.pixel(x, y) != expected.pixel(x, y);
                mismatches += MaskBit(mask, side, x, y) != (qAlpha(decoded.pixel(x, y)) == 0);
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(IconFileTest, UnknownOrUnsafeNamesGiveNoFile) {
    // A path that climbs out, a name with an extension and an empty name all give an empty byte
    // array, just like an unknown name.
    for (const std::string name : {"no_such_picture", "../assets/icon", "icon.svg", ""}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(MakeIconFile(name).isEmpty());
    }
}

TEST(LoadIconTest, OffersEveryIconFileSize) {
    const QIcon icon = LoadIcon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (int side : kIconFileSizes) {
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
    }
}

// ------------------------------------------------------------------ LoadPicture

TEST(LoadPictureTest, RendersAtTheRequestedOrTheOwnSize) {
    const QPixmap scaled = LoadPicture("checkbox_checked", QSize(30, 30));
    ASSERT_FALSE(scaled.isNull());
    // Compared in device-independent pixels, so a display with a device pixel ratio above 1 does
    // not change the result.
    EXPECT_EQ(scaled.deviceIndependentSize().toSize(), QSize(30, 30));

    // Without a size the picture comes at its own size, here 929 by 604.
    const QPixmap own = LoadPicture("main_background");
    ASSERT_FALSE(own.isNull());
    EXPECT_EQ(own.deviceIndependentSize().toSize(), QSize(929, 604));
}

// The pictures rendered at build time: every picture at its own size and the icon
// at each icon file size are there, and each shows what rendering the SVG now
// shows (to the rounding of premultiplied colours through the PNG file).
TEST(LoadPictureTest, PicturesRenderedAheadMatchTheirSvg) {
#ifndef TAMSOR_PRERENDERED_PICTURES
    // Without the build flag the test is skipped; the body still compiles either way.
    GTEST_SKIP() << "this build renders no pictures ahead";
#endif
    std::vector<std::pair<std::string, QSize>> pictures;
    for (const QString& svg :
         QDir(QStringLiteral(":/assets")).entryList({QStringLiteral("*.svg")}, QDir::Files)) {
        // chopped(4) drops .svg, and the render with an empty size is taken as the picture's own
        // size.
        const std::string name = svg.chopped(4).toStdString();
        pictures.emplace_back(name, RenderPicture(name, {}, 1.0).size());
    }
    for (int side : kIconFileSizes) {
        pictures.emplace_back("icon", QSize(side, side));
    }
    // More entries than icon sizes shows that the resource folder yielded at least one SVG.
    ASSERT_GT(pictures.size(), kIconFileSizes.size());
    // The icon's own size is one of the icon file's: one file serves both.
    QSet<QString> paths;
    for (const auto& [name, size] : pictures) {
        paths.insert(PrerenderedPicturePath(name, size));
    }
    // The set holds the icon's own-size path only once, so the PNG count must equal the distinct
    // paths: no file missing and none extra.
    EXPECT_EQ(QDir(QStringLiteral(":/prerendered")).entryList({QStringLiteral("*.png")}).size(),
              paths.size());
    for (const auto& [name, size] : pictures) {
        SCOPED_TRACE(name + " " + std::to_string(size.width()));
        // Checked directly on the path, since a load at a size with no file would still succeed by
        // rendering.
        ASSERT_TRUE(QFile::exists(PrerenderedPicturePath(name, size)));
        const QImage loaded =
            LoadPicture(name, size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage rendered = RenderPicture(name, size, 1.0);
        ASSERT_EQ(loaded.size(), rendered.size());
        int worst = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QRgb a = loaded.pixel(x, y);
                const QRgb b = rendered.pixel(x, y);
                worst =
                    std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        }
        // A difference of 1 in any channel is allowed for rounding; anything larger means the
        // stored PNG no longer matches its SVG.
        EXPECT_LE(worst, 1);
    }
}

// The image format plug-ins this process has mapped (SVG, GIF, ICO, JPEG, ...).
int ImageFormatPluginsLoaded() {
    // Each line of /proc/self/maps ends with the mapped file's path, which makes this count
    // Linux-only.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        // An unreadable maps file gives -1 rather than 0, so the test below skips instead of
        // passing.
        return -1;
    }
    QSet<QByteArray> plugins;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (line.contains("/imageformats/")) {
            // A library mapped in several segments appears on several lines; the set counts it
            // once.
            plugins.insert(line.mid(line.lastIndexOf(' ') + 1));
        }
    }
    return static_cast<int>(plugins.size());
}

// Reading a picture rendered ahead must not load and ask every image format
// plug-in first: that costs more than the picture, before the first window shows.
TEST(LoadPictureTest, PicturesRenderedAheadLoadNoImageFormatPlugin) {
#ifndef TAMSOR_PRERENDERED_PICTURES
    GTEST_SKIP() << "this build renders no pictures ahead";
#endif
    // The count covers the whole process, so plug-ins loaded by any earlier test make a clean
    // measurement impossible.
    if (ImageFormatPluginsLoaded() != 0) {
        GTEST_SKIP() << "an earlier test in this process loaded image format plug-ins";
    }
    ASSERT_FALSE(LoadPicture("login_background", QSize(349, 455)).isNull());
    ASSERT_FALSE(LoadIcon().isNull());
    EXPECT_EQ(ImageFormatPluginsLoaded(), 0);
}

TEST(LoadPictureTest, RepeatedLoadsShareOneRenderPerNameAndSize) {
    const QPixmap first = LoadPicture("radio_selected", QSize(15, 15));
    const QPixmap again = LoadPicture("radio_selected", QSize(15, 15));
    const QPixmap otherSize = LoadPicture("radio_selected", QSize(16, 16));
    const QPixmap otherName = LoadPicture("radio_unselected", QSize(15, 15));
    ASSERT_FALSE(first.isNull());
    // Equal cache keys mean both pixmaps share one pixel buffer, so the second call reused the
    // first render.
    EXPECT_EQ(first.cacheKey(), again.cacheKey());
    // Both size and name select the render: 15 against 16 pixels, or another name, gives a
    // separate one.
    EXPECT_NE(first.cacheKey(), otherSize.cacheKey());
    EXPECT_NE(first.cacheKey(), otherName.cacheKey());
}

TEST(LoadPictureTest, UnknownOrUnsafeNamesGiveANullPicture) {
    // Names with a slash, an extension, a space or no characters at all each give a null pixmap,
    // just as an unknown name does.
    for (const std::string name :
         {"no_such_picture", "../assets/icon", "assets/icon", "icon.svg", "icon svg", ""}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(LoadPicture(name, QSize(16, 16)).isNull());
    }
}

TEST(LoadPictureTest, AWorkerGetsTheWindowThreadsPicture) {
    // The window thread renders first, so the worker's call must find that cached render rather
    // than make its own.
    const QPixmap onWindowThread = LoadPicture("checkbox_unchecked", QSize(15, 15));
    std::atomic<bool> done{false};
    qint64 workerKey = 0;
    // workerKey is a plain integer; the join below orders the worker's write before the read at
    // the end.
    std::jthread worker([&] {
        workerKey = LoadPicture("checkbox_unchecked", QSize(15, 15)).cacheKey();
        done = true;
    });
    ASSERT_TRUE(tamsor::testing::WaitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(workerKey, onWindowThread.cacheKey());
}

// ------------------------------------------------------------------ the asset set

// Every picture the windows use, at the size of the control that shows it.
struct AssetCase {
    const char* name;
    QSize size;
};

// AssetTest expects LoadPicture with no size to give exactly these sizes, so the list also records
// each SVG's own size.
const std::vector<AssetCase> kAssets{
    {"login_background", {349, 455}},
    {"main_background", {929, 604}},
    {"confirm_background", {240, 209}},
    {"adapter_background", {323, 197}},
    {"checkbox_checked", {15, 15}},
    {"checkbox_unchecked", {15, 15}},
    {"radio_selected", {15, 15}},
    {"radio_unselected", {15, 15}},
    {"close_mark", {16, 16}},
    {"button_login_normal", {310, 45}},
    {"button_login_hot", {310, 45}},
    {"button_login_pressed", {310, 45}},
    {"button_login_disabled", {310, 45}},
    {"button_connect_normal", {140, 34}},
    {"button_connect_hot", {140, 34}},
    {"button_connect_disabled", {140, 34}},
    {"button_disconnect_normal", {140, 34}},
    {"button_disconnect_hot", {140, 34}},
    {"button_disconnect_disabled", {140, 34}},
    {"button_switch_ip_normal", {140, 34}},
    {"button_switch_ip_hot", {140, 34}},
    {"button_switch_ip_disabled", {140, 34}},
    {"button_confirm_normal", {76, 30}},
    {"button_confirm_hot", {76, 30}},
    {"button_cancel_normal", {76, 30}},
    {"button_cancel_hot", {76, 30}},
    {"icon", {256, 256}},
    {"tray_connected", {256, 256}},
    {"tray_connecting", {256, 256}},
    {"tray_disconnected", {256, 256}},
    {"tray_cut_off", {256, 256}},
};

class AssetTest : public ::testing::TestWithParam<AssetCase> {};

// QtSvg reports a reference it cannot resolve (a gradient id that is not there)
// with a warning and draws the rest without it.
QStringList* capturedWarnings = nullptr;

// The handler must be a plain function, so it reaches the list through the file-level pointer.
// Debug messages are ignored, every other message is recorded, and nothing is passed on to the
// previous handler while it is installed.
void CaptureWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && capturedWarnings != nullptr) {
        capturedWarnings->append(message);
    }
}

QString AssetSource(const char* name) {
    const QString file = QString::fromUtf8(name) + QStringLiteral(".svg");
    QFile resource(QStringLiteral(":/assets/") + file);
    QFile source(QStringLiteral(TAMSOR_SOURCE_DIR "/assets/") + file);
    // The compiled resource is preferred, with the source tree as a fallback. An unreadable file
    // gives an empty string, which the test asserts against.
    QFile& chosen = resource.exists() ? resource : source;
    return chosen.open(QIODevice::ReadOnly) ? QString::fromUtf8(chosen.readAll()) : QString();
}

TEST_P(AssetTest, RendersAtItsControlsSizeWithoutWarnings) {
    const AssetCase& asset = GetParam();
    QStringList warnings;
    capturedWarnings = &warnings;
    // Installed only around the two loads, so only their warnings are counted.
    const QtMessageHandler previous = qInstallMessageHandler(CaptureWarning);
    const QPixmap own = LoadPicture(asset.name);
    // At a size not rendered ahead it is rendered now, as quietly.
    const QPixmap doubled = LoadPicture(asset.name, asset.size * 2);
    // Restored before any assertion: an ASSERT that returns early would otherwise leave the global
    // pointer aimed at a list that no longer exists.
    qInstallMessageHandler(previous);
    capturedWarnings = nullptr;

    ASSERT_FALSE(own.isNull());
    EXPECT_EQ(own.deviceIndependentSize().toSize(), asset.size);
    EXPECT_EQ(doubled.deviceIndependentSize().toSize(), asset.size * 2);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QStringLiteral("; ")).toStdString();
}

// The run-time renderer drops these without a word, so a picture using them
// would silently look different from the design.
TEST_P(AssetTest, UsesOnlyWhatTheRendererDraws) {
    const QString source = AssetSource(GetParam().name);
    ASSERT_FALSE(source.isEmpty());
    // Matches these elements at their opening tag, and filter, mask and clip-path also when used
    // as attributes, since either form is dropped.
    const QRegularExpression unsupported(
        QStringLiteral("<(filter|mask|style|textPath|clipPath|pattern|foreignObject)\\b|"
                       "\\b(filter|mask|clip-path)\\s*="));
    const QRegularExpressionMatch match = unsupported.match(source);
    EXPECT_FALSE(match.hasMatch()) << match.captured(0).toStdString();
}

// Each asset's name becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(Pictures, AssetTest, ::testing::ValuesIn(kAssets),
                         [](const ::testing::TestParamInfo<AssetCase>& test) {
                             return std::string(test.param.name);
                         });

// The resource list names exactly the SVG files of the folder, under their own names.
TEST(AssetListTest, ResourceFileListsEverySvgOfTheFolder) {
    const QString folder = QStringLiteral(TAMSOR_SOURCE_DIR "/assets");
    QFile qrc(folder + QStringLiteral("/assets.qrc"));
    ASSERT_TRUE(qrc.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(qrc.readAll());
    // The /assets prefix is the path that AssetSource and the prerendered test read from.
    EXPECT_TRUE(text.contains(QStringLiteral("<qresource prefix=\"/assets\">")));

    QSet<QString> listed;
    // The alias and the file text are captured separately and must be equal, so each resource is
    // reached under its file's own name.
    const QRegularExpression entry(QStringLiteral("<file alias=\"([^\"]+)\">([^<]+)</file>"));
    for (auto match = entry.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        EXPECT_EQ(m.captured(1), m.captured(2));
        listed.insert(m.captured(2));
    }
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.svg")}, QDir::Files);
    // Compared as sets: a listed file missing from the folder fails, and so does an SVG left out
    // of the list.
    EXPECT_EQ(listed, QSet<QString>(files.begin(), files.end()));

    // Every asset the windows use must also appear in the list.
    for (const AssetCase& asset : kAssets) {
        EXPECT_TRUE(listed.contains(QString::fromUtf8(asset.name) + QStringLiteral(".svg")))
            << asset.name;
    }
}

}  // namespace
}  // namespace tamsor::toolkit
