/*
 * Turns a history store fault into user text and shows it once per notice object.
 * HistoryFailureText picks the sentences by fault kind and cause. Report, callable from any
 * thread, posts that text to the window thread, where the message box appears. The atomic told_
 * flag lets only the first Report post anything; later faults are dropped here.
 */
#include "app/history_failure_notice.h"

#include "app/settings_failure_notice.h"
#include "platform/toolkit/window_thread.h"

namespace tamsor::app {

namespace {

using history::HistoryFault;

// Why, and what the user can do about it.
std::string ReasonOf(HistoryFault::Cause cause) {
    switch (cause) {
        case HistoryFault::Cause::NotAFile:
            return "该位置是一个文件夹、链接或特殊文件，而不是记录文件。请将它删除或改名。";
        case HistoryFault::Cause::FolderNotWritable:
            return "所在的文件夹不存在或无法写入。请确认该文件夹可以写入。";
        case HistoryFault::Cause::NoSpace:
            return "磁盘空间不足。请释放一些磁盘空间。";
        default:
            // Causes without a sentence of their own share this general disk advice.
            return "写入时出错。请检查磁盘。";
    }
}

constexpr const char* kOnlyInMemory = "\n在此之前，新的IP记录只保存在内存中，程序退出后将丢失。";
constexpr const char* kWaitingInMemory =
    "\n在此之前，新的IP记录暂存在内存中，文件可以写入后会自动补写。";

}  // namespace

std::string HistoryFailureText(const HistoryFault& fault) {
    switch (fault.kind) {
        case HistoryFault::Kind::Corrupt:
            // An empty movedTo takes the branch below, which tells the user the file could not be
            // renamed.
            if (!fault.movedTo.empty()) {
                return "IP记录文件已损坏：\n" + fault.file + "\n原文件已改名保留为：\n" +
                       fault.movedTo + "\n新的IP记录将保存到一个新文件中。";
            }
            return "IP记录文件已损坏，且无法改名：\n" + fault.file + "\n" + ReasonOf(fault.cause) +
                   kOnlyInMemory;
        case HistoryFault::Kind::CannotOpen:
            return "IP记录无法保存到文件：\n" + fault.file + "\n" + ReasonOf(fault.cause) +
                   kOnlyInMemory;
        case HistoryFault::Kind::Locked:
            return "IP记录文件正被其他程序占用：\n" + fault.file +
                   "\n请关闭正在使用该文件的程序。" + kWaitingInMemory;
        default:
            return "IP记录无法写入文件：\n" + fault.file + "\n" + ReasonOf(fault.cause) +
                   kWaitingInMemory;
    }
}

HistoryFailureNotice::HistoryFailureNotice(platform::MessageBoxes& boxes) : boxes_(boxes) {
    // The store's worker posts from a thread the toolkit did not start.
    toolkit::PrepareWindowThreadWakeUps();
}

void HistoryFailureNotice::Report(const HistoryFault& fault) {
    // exchange sets the flag and returns the old value in one step, so two threads reporting at
    // once still post a single message.
    if (told_.exchange(true)) {
        return;
    }
    // The text is built on the caller's thread and moved into the posted task; only the Show call
    // runs on the window thread.
    toolkit::PostToWindowThread(&windowThread_, [this, text = HistoryFailureText(fault)] {
        boxes_.Show(kSettingsNoticeTitle, text, platform::MessageIcon::Warning);
    });
}

}  // namespace tamsor::app
