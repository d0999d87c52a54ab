#pragma once
// The program's pictures: SVG sources compiled in as Qt resources under
// ":/assets/<name>.svg", rendered at the size a control needs.
#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <array>
#include <string>

namespace tamsor::toolkit {

// Renders the picture <name> (a file name without ".svg", letters, digits and
// underscores only) at `size` device-independent pixels; an empty size takes the
// picture's own size. Renders are kept in Qt's pixmap cache per name, size and
// pixel ratio, so repeated calls return the same pixmap (same cacheKey) while the
// cache keeps it. A picture missing from the resources is read from the source
// tree's assets folder when that is known (builds run from the source tree).
// Returns a null pixmap for an unknown or broken picture. Safe from any thread:
// the work is carried over to the window thread, where pixmaps live.
//
// At a pixel ratio of 1, a picture rendered ahead (at build time, see
// PrerenderedPicturePath) is taken instead of rendering the SVG when one of the
// asked size is in the resources: the program starts without the SVG and text
// rendering its first window would need.
QPixmap LoadPicture(const std::string& name, QSize size = {});

// Renders the SVG picture <name> at `size` (empty: the picture's own size) times
// `ratio` pixels, as LoadPicture does when nothing was rendered ahead. Null for an
// unknown or broken picture, or without a GUI application (text needs fonts).
QImage RenderPicture(const std::string& name, QSize size, qreal ratio);

// Where a picture rendered ahead at `pixels` is looked for in the resources.
QString PrerenderedPicturePath(const std::string& name, QSize pixels);

// The sizes of the icon file's images, in file order; the tray shows the first.
inline constexpr std::array<int, 7> kIconFileSizes{256, 64, 48, 32, 24, 20, 16};

// An icon file (.ico) made from the picture <svgName>: seven 32-bit images of
// 256, 64, 48, 32, 24, 20 and 16 pixels; the 256 image is stored as PNG, the
// others as uncompressed DIBs (BGRA rows bottom-up, then the 1-bit AND mask with
// transparent pixels set). Empty when the picture cannot be rendered.
QByteArray MakeIconFile(const std::string& svgName);

// The program icon (or another square picture drawn on it, such as the tray's
// states) at every size of the icon file, for the tray and the windows.
QIcon LoadIcon(const std::string& name = "icon");

}  // namespace tamsor::toolkit
