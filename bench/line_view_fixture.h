#pragma once
// The main window's line-list controls at their places, with a line view over
// a dynamic catalogue of any size, for the benchmarks of the list.
#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/catalogue_text.h"
#include "lines/line_list_view.h"
#include "lines/merge_lines.h"
#include "platform/system/ini_profile_file.h"
#include "platform/toolkit/window.h"

namespace tamsor::bench {

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

// `count` lines over 31 provinces as a real service sends them: every city
// name and host distinct (catalogue_text.h), one line in fifty faulty.
inline std::vector<lines::LineGroup> Catalogue(int count) {
    std::vector<lines::LineGroup> groups(kProvinces.size());
    for (size_t p = 0; p < kProvinces.size(); ++p) {
        groups[p].province = Utf8FromEscapes(kProvinces[p]);
    }
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        const size_t province = i % kProvinces.size();
        lines::LineGroup& group = groups[province];
        group.lines.push_back(lines::LineRecord{group.province,
                                                PlaceNameUtf8(i),
                                                HostName(i, province, 0),
                                                Utf8FromEscapes(kIsps[i % kIsps.size()]),
                                                i % 50 == 0 ? 7 : 0,
                                                0,
                                                {}});
    }
    return groups;
}

// The main window's line-list controls with a view over a dynamic catalogue of
// `count` lines. The catalogue is marked as downloading, so the fills start no
// download of their own. `measureLatency`: the view measures its lines' latency
// (on the PPTP port of their hosts) when asked.
struct Bench {
    explicit Bench(int count, bool measureLatency = false) {
        {
            std::lock_guard guard(catalogues.DynamicLines.lock);
            lines::MergeLines(catalogues.DynamicLines, Catalogue(count));
        }
        lines::TryClaimDownload(catalogues.DynamicLines);
        values.lineMode = lines::kDynamicMode;
        window.show();
        QApplication::processEvents();
        view = std::make_unique<lines::LineListView>(
            lines::LineViewControls{lineList, provinceList, provinceChosen, provinceArrow,
                                    searchBox, searchButton, dynamicLabel, dynamicMark, staticLabel,
                                    staticMark, currentLine, chosenLine, connectionStatus},
            lines::LineViewServices{
                catalogues, values, workers,
                [this] {
                    return service::Settings(profile,
                                             dir.filePath(QStringLiteral("T.INI")).toStdString());
                },
                [](lines::LineKind) { return service::CatalogueReply{}; },
                [](const std::string&) { return true; }, [](const std::string&) {}, QPixmap(),
                QPixmap(), nullptr, measureLatency});
        lineList->viewport()->installEventFilter(&paints);
    }

    QTemporaryDir dir;
    platform::IniProfileFile profile;
    lines::Catalogues catalogues;
    lines::LineViewValues values;
    toolkit::Window window{"MainWindow", {929, 604}};
    toolkit::TransparentLabel* dynamicLabel = Label({278, 12, 70, 20});
    toolkit::PictureBox* dynamicMark = new toolkit::PictureBox(&window, "d", {276, 14, 15, 15});
    toolkit::TransparentLabel* staticLabel = Label({380, 13, 70, 20});
    toolkit::PictureBox* staticMark = new toolkit::PictureBox(&window, "s", {376, 14, 15, 15});
    toolkit::TransparentLabel* provinceChosen = Label({534, 16, 56, 16});
    toolkit::TransparentLabel* provinceArrow = Label({595, 15, 16, 17});
    toolkit::ReportList* provinceList = new toolkit::ReportList(&window, "p", {523, 36, 87, 25});
    toolkit::EditBox* searchBox = new toolkit::EditBox(&window, "e", {648, 12, 110, 23});
    toolkit::TransparentLabel* searchButton = Label({763, 10, 39, 24});
    toolkit::ReportList* lineList = new toolkit::ReportList(&window, "l", {240, 77, 688, 363});
    toolkit::TransparentLabel* chosenLine = Label({372, 463, 260, 25});
    toolkit::TransparentLabel* currentLine = Label({315, 581, 165, 17});
    toolkit::TransparentLabel* connectionStatus = Label({556, 581, 372, 17});
    PaintCounter paints;
    toolkit::Workers workers;
    std::unique_ptr<lines::LineListView> view;

private:
    toolkit::TransparentLabel* Label(QRect geometry) {
        return new toolkit::TransparentLabel(&window, "t", geometry);
    }
};

inline void Press(QWidget* control) {
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, control->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control, &press);
}

}  // namespace tamsor::bench
