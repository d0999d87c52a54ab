#include "platform/system/keychain_secret_store.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

#include "platform/toolkit/text.h"

namespace tamsor::platform {

namespace {

constexpr int kAnswerBoundMs = 5000;
const QString kService = QStringLiteral("Tamsor");

// Runs a job to its end, waiting at most kAnswerBoundMs for the store to answer;
// the window events keep flowing meanwhile. False on any error or no answer.
bool Run(QKeychain::Job& job) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kAnswerBoundMs, &loop, &QEventLoop::quit);
    job.start();
    if (!finished) {
        loop.exec();
    }
    return finished && job.error() == QKeychain::NoError;
}

}  // namespace

bool KeychainSecretStore::Store(const std::string& key, const std::string& secret) {
    QKeychain::WritePasswordJob job(kService);
    job.setKey(toolkit::ToQt(key));
    job.setTextData(toolkit::ToQt(secret));
    return Run(job);
}

std::optional<std::string> KeychainSecretStore::Load(const std::string& key) {
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(toolkit::ToQt(key));
    if (!Run(job)) {
        return std::nullopt;
    }
    return toolkit::FromQt(job.textData());
}

bool KeychainSecretStore::Remove(const std::string& key) {
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(toolkit::ToQt(key));
    return Run(job);
}

}  // namespace tamsor::platform
