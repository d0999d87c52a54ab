#include "platform/system/keychain_secret_store.h"

#include <qt6keychain/keychain.h>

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

}  // namespace

void KeychainSecretStore::Start(const Request& request) {
    QKeychain::Job* job = MakeJob(request);
    const bool load = request.kind == Kind::Load;
    QObject::connect(job, &QKeychain::Job::finished, Context(), [this, load](QKeychain::Job* done) {
        const bool ok = done->error() == QKeychain::NoError;
        std::optional<std::string> secret;
        if (ok && load) {
            secret = toolkit::FromQt(static_cast<QKeychain::ReadPasswordJob*>(done)->textData());
        }
        Finish(ok, std::move(secret));
    });
    job->start();
}

}  // namespace tamsor::platform
