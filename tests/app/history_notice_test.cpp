// The IP history's faults in the running program: the user is told once, in a
// message over the window, and no address shown is lost.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QTest>
#include <fstream>

#include "history/history_file.h"
#include "tests/app/app_fixture.h"
#include "tests/history/history_files.h"
#include "tests/support/log_capture.h"

namespace tamsor::app {
namespace {

using Reply = std::pair<std::string, std::string>;

const Reply kA{"198.51.100.1", "广东省深圳市 电信"};
const Reply kB{"198.51.100.2", "浙江省杭州市 联通"};

class HistoryNoticeTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The program again, with a data folder: its history lives in a file.
        windows.reset();
        process.reset();
        platform::Configuration config = Config();
        config.dataHome = DataHome();
        process =
            std::make_unique<Process>(platform::MakeSimulatedPlatform(config, TempDir()), clock);
        windows = std::make_unique<Windows>(*process);
    }

    std::string DataHome() const { return TempDir() + "/share"; }
    std::string HistoryFile() const { return history::HistoryFileIn(DataHome()); }
    // The files beside the history whose names start so.
    std::vector<std::string> Beside(const std::string& start) const {
        std::vector<std::string> found;
        const QDir folder(QString::fromStdString(DataHome() + "/tamsor"));
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
            if (name.startsWith(QString::fromStdString(start))) {
                found.push_back(folder.filePath(name).toStdString());
            }
        }
        return found;
    }

    MainWindow& main() { return windows->Main(); }
    std::string Ip() { return main().透明标签_当前IP->Text(); }
    void ConnectTo(const std::string& ip) {
        QTest::mouseClick(main().超级按钮_连接, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return Ip() == ip; }));
    }
    void SwitchTo(const std::string& ip) {
        QTest::mouseClick(main().超级按钮_切换IP, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return Ip() == ip; }));
    }
};

TEST_F(HistoryNoticeTest, ADamagedFileIsToldOnceAndNoAddressIsLostToItOrToALock) {
    ASSERT_EQ(::mkdir(DataHome().c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((DataHome() + "/tamsor").c_str(), 0700), 0);
    std::ofstream(HistoryFile(), std::ios::binary) << std::string(4096, '\x5A');
    testing::LogCapture log("tamsor.history");
    StartSignedIn();
    standin.SetPublicIpSequence({kA, kB});
    ConnectTo(kA.first);

    ASSERT_TRUE(WaitUntil([&] { return messageBoxes().All().size() == 1; }));
    const std::vector<std::string> aside = Beside("ip-history.sqlite3.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    const auto told = messageBoxes().All()[0];
    EXPECT_EQ(told.title, "友情提醒:");
    EXPECT_EQ(told.text, "IP记录文件已损坏：\n" + HistoryFile() + "\n原文件已改名保留为：\n" +
                             aside[0] + "\n新的IP记录将保存到一个新文件中。");
    EXPECT_EQ(told.icon, platform::MessageIcon::Warning);
    ASSERT_TRUE(process->ipHistory.WaitWritten(std::chrono::seconds(30)));
    EXPECT_EQ(history::IpsInFile(HistoryFile()), std::vector<std::string>{kA.first});

    // Now another program holds the file: the switch goes on as ever, the
    // history window lists the new address, and the user is not told again.
    history::FileLock lock(HistoryFile());
    ASSERT_TRUE(lock.Locked());
    SwitchTo(kB.first);
    windows->History().Refresh();
    ASSERT_GE(windows->History().超级列表框_IP记录->RowCount(), 1);
    EXPECT_EQ(windows->History().超级列表框_IP记录->ReadCell(0, history::kColumnIp), kB.first);
    ASSERT_TRUE(WaitUntil([&] {
        for (const std::string& line : log.Lines()) {
            if (line.find("locked") != std::string::npos) {
                return true;
            }
        }
        return false;
    }));
    QCoreApplication::processEvents();
    EXPECT_EQ(messageBoxes().All().size(), 1u);
    EXPECT_EQ(history::IpsInFile(HistoryFile()).size(), 1u);

    lock.Release();
    ASSERT_TRUE(process->ipHistory.WaitWritten(std::chrono::seconds(30)));
    const std::vector<history::HistoryEntry> rows = history::RowsInFile(HistoryFile());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].ip, kA.first);
    EXPECT_TRUE(rows[0].heldUntil);  // ended by the switch
    EXPECT_EQ(rows[1].ip, kB.first);
}

}  // namespace
}  // namespace tamsor::app
