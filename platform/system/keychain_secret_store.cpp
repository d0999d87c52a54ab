#include "platform/system/keychain_secret_store.h"

#include <qt6keychain/keychain.h>

#include "platform/system/log_categories.h"
#include "platform/toolkit/text.h"

namespace tamsor::platform {

namespace {

const QString kService = QStringLiteral("Tamsor");

QKeychain::Job* MakeJob(const QueuedSecretStore::Request& request) {
    QKeychain::Job* job = nullptr;
    switch (request.kind) {
        case QueuedSecretStore::Kind::Store: {
            auto* write = new QKeychain::WritePasswordJob(kService);
            write->setTextData(toolkit::ToQt(request.secret));
            job = write;
            break;
        }
        case QueuedSecretStore::Kind::Load:
            job = new QKeychain::ReadPasswordJob(kService);
            break;
        case QueuedSecretStore::Kind::Remove:
            job = new QKeychain::DeletePasswordJob(kService);
            break;
    }
    job->setKey(toolkit::ToQt(request.key));
    job->setInsecureFallback(false);
    // No parent and deleted only by itself, after its answer.
    job->setAutoDelete(true);
    return job;
}

const char* KindName(QueuedSecretStore::Kind kind) {
    switch (kind) {
        case QueuedSecretStore::Kind::Store:
            return "write";
        case QueuedSecretStore::Kind::Load:
            return "read";
        case QueuedSecretStore::Kind::Remove:
            return "delete";
    }
    return "request";
}

// Says what failed and the store's own reason, never the secret. The key is no
// secret either, but it may carry the account name, so it stays out too.
// A read of a missing entry counts too: the store says the same of a keyring
// prompt that the user cancelled.
void LogFailure(QueuedSecretStore::Kind kind, const QKeychain::Job& job) {
    qCWarning(lcKeychain, "%s failed: %s (error %d)", KindName(kind),
              qUtf8Printable(job.errorString()), static_cast<int>(job.error()));
}

}  // namespace

void KeychainSecretStore::Start(const Request& request) {
    QKeychain::Job* job = MakeJob(request);
    const Kind kind = request.kind;
    QObject::connect(job, &QKeychain::Job::finished, Context(), [this, kind](QKeychain::Job* done) {
        const bool ok = done->error() == QKeychain::NoError;
        if (!ok) {
            LogFailure(kind, *done);
        }
        const bool load = kind == Kind::Load;
        std::optional<std::string> secret;
        if (ok && load) {
            secret = toolkit::FromQt(static_cast<QKeychain::ReadPasswordJob*>(done)->textData());
        }
        Finish(ok, std::move(secret));
    });
    job->start();
}

}  // namespace tamsor::platform
