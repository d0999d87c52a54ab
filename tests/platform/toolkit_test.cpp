// The toolkit layer: thread-safe control access, load-once windows, timers, report
// lists and stopped workers.
#include <gtest/gtest.h>

#include <memory>

#include <QTest>
#include <atomic>
#include <string>
#include <vector>

#include "platform/toolkit/edit_box.h"
#include "platform/toolkit/pumping_wait.h"
#include "platform/toolkit/report_list.h"
#include "platform/toolkit/shown_text.h"
#include "platform/toolkit/timer.h"
#include "platform/toolkit/transparent_label.h"
#include "platform/toolkit/window.h"
#include "platform/toolkit/window_thread.h"
#include "platform/toolkit/workers.h"
#include "tests/support/wait.h"

namespace tamsor::toolkit {
namespace {

using tamsor::testing::WaitUntil;

// Counts runs of the creation handler and keeps the label it creates there, so tests can check how
// often and on which thread creation ran.
class CountingWindow : public Window {
public:
    CountingWindow() : Window("CountingWindow", {200, 100}) {}
    int creations = 0;
    TransparentLabel* label = nullptr;

protected:
    void OnCreate() override {
        ++creations;
        label = new TransparentLabel(this, "透明标签_状态", {0, 0, 100, 20});
    }
};

class ToolkitTest : public ::testing::Test {
protected:
    // Belongs to the fixture, so every worker a test starts is held by the fixture rather than by
    // the test body.
    Workers workers;
};

TEST_F(ToolkitTest, WritesOfOneWorkerArriveInOrderAcrossControls) {
    Window window("W", {100, 100});
    TransparentLabel first(&window, "first", {0, 0, 10, 10});
    TransparentLabel second(&window, "second", {0, 0, 10, 10});
    // Each marker write records when it lands: the sequence shows the order of arrival.
    std::vector<std::string> seen;

    // Atomic so that the main thread's load after the worker's store also makes the worker's
    // earlier effects visible.
    std::atomic<bool> done{false};
    workers.Start([&] {
        for (int i = 0; i < 200; ++i) {
            first.SetText("a" + std::to_string(i));
            second.SetText("b" + std::to_string(i));
            // Queued after both SetText calls of iteration i, so finding seen[i] equal to i shows
            // that writes to different controls land in the order the worker issued them.
            ApplyWrite(&first, [&seen, i] { seen.push_back(std::to_string(i)); });
        }
        done = true;
    });
    // seen grows only as the window thread applies the markers, so this wait covers both the
    // worker finishing and all 200 markers landing.
    ASSERT_TRUE(WaitUntil([&] { return done.load() && seen.size() == 200; }));
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(seen[static_cast<size_t>(i)], std::to_string(i));
    }
    // Only the last write to each control survives, for example "a199" after 200 iterations
    // numbered 0 to 199.
    EXPECT_EQ(first.Text(), "a199");
    EXPECT_EQ(second.Text(), "b199");
}

TEST_F(ToolkitTest, WorkerReadsItsOwnEarlierWrites) {
    Window window("W", {100, 100});
    EditBox box(&window, "编辑框_帐号", {0, 0, 50, 20});
    std::vector<std::string> reads;
    std::atomic<bool> done{false};
    workers.Start([&] {
        for (int i = 0; i < 50; ++i) {
            box.SetText(std::to_string(i));
            // The read follows the worker's own write with nothing in between, so Text must
            // already reflect that write even if it has not been applied on the window thread yet.
            reads.push_back(box.Text());
        }
        done = true;
    });
    // reads is touched only by the worker until done is set, so reading it afterwards needs no
    // lock.
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(reads[static_cast<size_t>(i)], std::to_string(i));
    }
}

TEST_F(ToolkitTest, WorkerReadAnsweredWhileWindowThreadPumps) {
    Window window("W", {100, 100});
    TransparentLabel label(&window, "label", {0, 0, 10, 10}, "hello");
    std::string read;
    std::atomic<bool> done{false};
    workers.Start([&] {
        read = label.Text();
        done = true;
    });
    // The window thread sits in a pumping wait far longer than the read needs.
    while (!done.load()) {
        // A short pumping wait repeated until the worker is done: the read must be answered from
        // inside such a wait, not only from the main event loop.
        PumpingWait(20);
    }
    EXPECT_EQ(read, "hello");
}

TEST_F(ToolkitTest, WorkerReadAnsweredWhileWindowThreadServesAnotherWorkersBlockingCall) {
    Window window("W", {100, 100});
    TransparentLabel label(&window, "label", {0, 0, 10, 10}, "answer");
    std::atomic<bool> insideCall{false};
    std::atomic<bool> readDone{false};
    std::atomic<bool> callDone{false};
    std::string read;
    workers.Start([&] {
        // The window thread runs this call and waits inside it (pumping) until
        // the other worker's read has been answered.
        CallOnWindowThread([&] {
            insideCall = true;
            while (!readDone.load()) {
                PumpingWait(10);
            }
        });
        callDone = true;
    });
    workers.Start([&] {
        // Spins until the window thread is inside the nested call, so the read is issued only
        // while the window thread is busy serving the other worker.
        while (!insideCall.load()) {
            std::this_thread::yield();
        }
        read = label.Text();
        readDone = true;
    });
    // callDone implies readDone, since the nested call loops until the read has been answered.
    ASSERT_TRUE(WaitUntil([&] { return callDone.load(); }));
    EXPECT_EQ(read, "answer");
}

TEST_F(ToolkitTest, LoadTwiceRunsTheCreationHandlerOnce) {
    CountingWindow window;
    window.Load();
    window.Load();
    // The second Load finds the window already created and only shows it.
    EXPECT_EQ(window.creations, 1);
    EXPECT_TRUE(window.IsVisible());
    window.SetMinimised(true);
    window.Load();
    EXPECT_EQ(window.creations, 1);
    // Loading a minimised window restores it without creating it again.
    EXPECT_FALSE(window.IsMinimised());
}

TEST_F(ToolkitTest, LoadFromAWorkerRunsTheHandlerOnTheWindowThread) {
    CountingWindow window;
    std::atomic<bool> done{false};
    workers.Start([&] {
        window.Load();
        window.Load();
        done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
    EXPECT_EQ(window.creations, 1);
    ASSERT_NE(window.label, nullptr);
    // The label was created by the creation handler, so its thread being the application's thread
    // proves the handler ran there even though Load was called by a worker.
    EXPECT_EQ(window.label->thread(), QCoreApplication::instance()->thread());
}

TEST_F(ToolkitTest, TimerRunsAtItsPeriodAndAPeriodOfZeroStopsIt) {
    QObject owner;
    Timer timer(&owner, "时钟_测试");
    int ticks = 0;
    // The owner as context object keeps the lambda running on the owner's thread, the one these
    // waits serve.
    QObject::connect(&timer, &Timer::tick, &owner, [&ticks] { ++ticks; });
    EXPECT_EQ(timer.Period(), 0);
    timer.SetPeriod(5);
    EXPECT_EQ(timer.Period(), 5);
    ASSERT_TRUE(WaitUntil([&] { return ticks >= 3; }));
    timer.SetPeriod(0);
    // A period of zero both stops the timer and reads back as zero.
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.Period(), 0);
    const int after = ticks;
    PumpingWait(50);
    // 50 milliseconds is ten periods of 5, so any tick left running would have shown up here.
    EXPECT_EQ(ticks, after);
}

class ReportListTest : public ::testing::Test {
protected:
    ReportListTest()
        : window("W", {300, 300}), list(&window, "超级列表框_节点列表", {0, 0, 300, 300}) {
        list.AddColumn("", 8);
        list.AddColumn("省份", 140);
        list.AddColumn("服务器", 0);
        // Records each reported row, so tests can compare the whole sequence of changes.
        QObject::connect(&list, &ReportList::currentRowChanged, &list,
                         [this](int row) { changes.push_back(row); });
        for (const char* name : {"广东", "北京", "上海"}) {
            const int row = list.AppendRow();
            list.WriteCell(row, 1, name);
            // Each row holds its province in column 1 and that name plus ".example" in column 2,
            // for example "北京.example" for row 1.
            list.WriteCell(row, 2, std::string(name) + ".example");
        }
    }
    // Declared before list, so it is constructed before, and destroyed after, the list that takes
    // its address.
    Window window;
    ReportList list;
    std::vector<int> changes;
};

TEST_F(ReportListTest, CellsAndHiddenColumns) {
    EXPECT_EQ(list.RowCount(), 3);
    EXPECT_EQ(list.ReadCell(1, 1), "北京");
    EXPECT_EQ(list.ReadCell(1, 2), "北京.example");
    // A row past the end reads as an empty string rather than failing.
    EXPECT_EQ(list.ReadCell(7, 1), "");
    EXPECT_TRUE(list.isColumnHidden(2));
    EXPECT_EQ(list.columnWidth(1), 140);
}

// Rows are stored packed: cells of every length (one above 127 bytes takes a
// longer length prefix), empty cells, zero bytes, short rows and rows longer
// than the columns read back exactly, by ReadCell and by the view's model.
TEST_F(ReportListTest, EveryCellReadsBackAsWritten) {
    // 300 bytes is above 127, so this cell needs the longer length prefix.
    const std::string longCell(300, 'x');
    // Built with an explicit length of 3, because the literal alone would end at its zero byte.
    const std::string withZero("a\0b", 3);
    const std::vector<ReportRow> rows = {
        {"", "河北", "a.example"}, {"", "", ""}, {longCell, withZero, "最后"},
        {"", "only two"},          {},           {"", "四", "五", "beyond the columns"},
    };
    list.ReplaceRows(rows);
    ASSERT_EQ(list.RowCount(), static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        // Column index 3 is past the three columns: ReadCell must still return the fourth cell of
        // the long row and an empty string everywhere else.
        for (size_t c = 0; c < 4; ++c) {
            const std::string expected = c < rows[r].size() ? rows[r][c] : std::string();
            const int row = static_cast<int>(r);
            const int column = static_cast<int>(c);
            EXPECT_EQ(list.ReadCell(row, column), expected) << r << "," << c;
            // The model is asked only for columns it has, so the cell beyond the columns is
            // checked through ReadCell alone.
            if (column < list.model()->columnCount()) {
                EXPECT_EQ(
                    list.model()->index(row, column).data().toString(),
                    QString::fromUtf8(expected.data(), static_cast<qsizetype>(expected.size())))
                    << r << "," << c;
            }
        }
    }
    // A write into a packed row changes that cell only.
    list.WriteCell(2, 1, "新");
    EXPECT_EQ(list.ReadCell(2, 0), longCell);
    EXPECT_EQ(list.ReadCell(2, 1), "新");
    EXPECT_EQ(list.ReadCell(2, 2), "最后");
    // Row 4 was written as an empty row, so this write must leave columns 0 and 1 reading as
    // empty.
    list.WriteCell(4, 2, "c");
    EXPECT_EQ(list.ReadCell(4, 0), "");
    EXPECT_EQ(list.ReadCell(4, 2), "c");
}

// Cells hold catalogue texts: markup is shown as its characters, and a huge
// text is cut for the view (never laid out whole) while it reads back whole.
TEST_F(ReportListTest, OutsideTextsAreShownAsTextAndCutWhenHuge) {
    std::string nested;
    for (int depth = 0; depth < 3000; ++depth) {
        // 3000 nested openings, a depth that would be costly to lay out if the text were read as
        // markup.
        nested += "<table><tr><td>";
    }
    std::string huge;
    // About 1 MiB of markup built from one repeated piece, large enough to exceed the shown-text
    // limit.
    while (huge.size() < (size_t{1} << 20)) {
        huge += "<b>深圳</b>";
    }
    const std::vector<std::string> texts = {"<img src=x.png>", "<font size=6>北京</font>",
                                            "\x1b[31m\r\n", nested, huge};
    list.ReplaceRows({});
    for (const std::string& text : texts) {
        list.WriteCell(list.AppendRow(), 1, text);
    }
    window.show();
    for (int row = 0; row < static_cast<int>(texts.size()); ++row) {
        const std::string& text = texts[static_cast<size_t>(row)];
        EXPECT_EQ(list.ReadCell(row, 1), text);
        const QString raw = QString::fromStdString(text);
        const QString shown = list.model()->index(row, 1).data().toString();
        // raw.size counts UTF-16 units, so the limit applies to the text as the view sees it, not
        // to its UTF-8 bytes.
        if (raw.size() <= kLongestShownText) {
            EXPECT_EQ(shown, raw) << row;
        } else {
            // A cut text keeps its first kLongestShownText units and adds one ellipsis character,
            // hence the size of kLongestShownText + 1.
            EXPECT_EQ(shown.size(), kLongestShownText + 1) << row;
            EXPECT_EQ(shown.back(), QChar(0x2026));
            EXPECT_TRUE(raw.startsWith(shown.chopped(1))) << row;
        }
    }
    // Rendering the shown window proves that the nested and huge texts can be painted as cut plain
    // text.
    EXPECT_FALSE(window.grab().isNull());
}

// A column that repeats a few texts holds each once and the rows refer to it;
// the cells still read back as written, through writes, appends and refills.
TEST_F(ReportListTest, RepeatedTextsReadBackAsWritten) {
    const auto fill = [](int count, const std::string& tag) {
        std::vector<ReportRow> rows;
        for (int i = 0; i < count; ++i) {
            // Column 0: one-byte texts; column 1: 200 texts, numbers of more than
            // one header byte; column 2: every text its own.
            ReportRow row = {i % 2 ? "x" : "", tag + "省" + std::to_string(i % 200),
                             tag + "h" + std::to_string(i) + ".example"};
            // Rows 0, 7, 14 and so on lose column 2; row 999 (999 % 7 = 5) keeps it.
            if (i % 7 == 0) {
                row.pop_back();  // a short row
            }
            rows.push_back(row);
        }
        return rows;
    };
    const auto expectRows = [this](const std::vector<ReportRow>& rows) {
        ASSERT_EQ(list.RowCount(), static_cast<int>(rows.size()));
        for (size_t r = 0; r < rows.size(); ++r) {
            for (size_t c = 0; c < 3; ++c) {
                const std::string expected = c < rows[r].size() ? rows[r][c] : std::string();
                ASSERT_EQ(list.ReadCell(static_cast<int>(r), static_cast<int>(c)), expected)
                    << r << "," << c;
            }
        }
    };
    std::vector<ReportRow> rows = fill(1000, "甲");
    list.ReplaceRows(rows);
    expectRows(rows);
    EXPECT_EQ(list.model()->index(999, 1).data().toString(), QStringLiteral("甲省199"));

    list.WriteCell(5, 1, "新");
    rows[5][1] = "新";
    // Appending "!" makes a text that none of the other rows share.
    list.WriteCell(6, 1, rows[6][1] + "!");
    rows[6][1] += "!";
    rows.push_back({"", "", ""});
    // The assignment sets the expected row and passes the same text; "甲省3" is also row 3's shared
    // text, and columns 0 and 2 of the appended row stay empty.
    list.WriteCell(list.AppendRow(), 1, rows.back()[1] = "甲省3");
    expectRows(rows);

    // A refill shares its own texts, and a filter over shared rows does too.
    rows = fill(500, "乙");
    list.ReplaceRows(rows);
    expectRows(rows);
    const auto shared = std::make_shared<const std::vector<ReportRow>>(fill(400, "丙"));
    // Shows rows 399, 3 and 203 of the shared rows in that order; 399 and 203 are multiples of 7,
    // so both are short rows with an empty column 2.
    list.ShowRows(shared, {399, 3, 203});
    expectRows({(*shared)[399], (*shared)[3], (*shared)[203]});
}

TEST_F(ReportListTest, CurrentRowChangeReportedOnlyOnARealChange) {
    list.SetCurrentRow(1);
    // Choosing the row that is already current reports nothing.
    list.SetCurrentRow(1);
    // Another column of the same row is no change of row.
    list.setCurrentIndex(list.model()->index(1, 1));
    list.SetCurrentRow(2);
    EXPECT_EQ(changes, (std::vector<int>{1, 2}));
    EXPECT_EQ(list.CurrentRow(), 2);

    // The key goes straight to the list, moving from row 2 to row 1.
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 1}));

    list.DeleteAllRows();
    // Clearing the rows leaves no current row, and that move to -1 is not reported.
    EXPECT_EQ(list.CurrentRow(), -1);
    list.ReplaceRows({{"", "河北", "a"}, {"", "山西", "b"}});
    list.SetCurrentRow(1);
    // Row 1 counts as a change again because the current row went through -1 after the last report
    // of 1.
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 1, 1}));
    EXPECT_EQ(list.ReadCell(0, 1), "河北");
}

TEST_F(ToolkitTest, StoppedWorkerWritesNoControlAfterwards) {
    Window window("W", {100, 100});
    TransparentLabel label(&window, "label", {0, 0, 10, 10}, "before");
    std::atomic<bool> stopSeen{false};
    std::atomic<bool> written{false};
    WorkerHandle handle = workers.Start([&] {
        label.SetText("first");
        written = true;
        // Spins until the stop is requested, so both later writes are issued by a worker that has
        // already been stopped.
        while (!CurrentStopToken().stop_requested()) {
            std::this_thread::yield();
        }
        stopSeen = true;
        label.SetText("after stop");
        ApplyWrite(&label, [&label] { label.setText(QStringLiteral("raw after stop")); });
    });
    // Waiting for the text to read "first" ensures the pre-stop write has been applied before the
    // stop is requested.
    ASSERT_TRUE(WaitUntil([&] { return written.load() && label.Text() == "first"; }));
    handle.RequestStop();
    ASSERT_TRUE(WaitUntil([&] { return stopSeen.load() && !handle.Running(); }));
    // Gives any write issued after the stop a chance to land before the text is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(label.Text(), "first");
}

TEST_F(ToolkitTest, WriteQueuedBeforeTheStopButNotYetAppliedIsDropped) {
    Window window("W", {100, 100});
    TransparentLabel label(&window, "label", {0, 0, 10, 10}, "before");
    std::atomic<bool> queued{false};
    WorkerHandle handle = workers.Start([&] {
        label.SetText("late");
        queued = true;
    });
    // The window thread does not process events until the stop is requested.
    while (!queued.load()) {
        std::this_thread::yield();
    }
    handle.RequestStop();
    QCoreApplication::processEvents();
    EXPECT_EQ(label.Text(), "before");
}

TEST_F(ToolkitTest, WorkerPumpingWaitEndsEarlyOnStop) {
    std::atomic<bool> returned{false};
    WorkerHandle handle = workers.Start([&] {
        PumpingWait(60'000);
        returned = true;
    });
    // The stop may be requested before the worker reaches PumpingWait, so the wait must end when
    // the stop came first as well.
    handle.RequestStop();
    EXPECT_TRUE(WaitUntil([&] { return returned.load(); }));
}

}  // namespace
}  // namespace tamsor::toolkit
