/*
 * Runs one catalogue job: claim the list's download flag, fetch the reply, parse it, merge the
 * groups under the list's lock, then release the flag. Freed heap is handed back after each
 * claimed job, whatever its outcome. UpdateLines wraps the same job with status texts, and the
 * Catalogues overloads pick the list and the service call for the kind.
 */
#include "lines/line_download.h"

#include <mutex>
#include <string>

#include "lines/merge_lines.h"
#include "lines/parse_lines.h"
#include "platform/system/freed_memory.h"

namespace tamsor::lines {

namespace {

struct JobResult {
    DownloadOutcome outcome;
    service::FetchError error = 0;
};

// Fetch, parse and merge; the caller holds the busy flag and clears it after.
JobResult FetchParseMerge(LineKind kind, LineList& list, const CatalogueFetch& fetch) {
    service::CatalogueReply reply = fetch();
    // An empty reply counts as a failed download carrying the fetch's error number; a parse that
    // yields no lines leaves the error at 0.
    if (reply.text.empty()) {
        return {DownloadOutcome::DownloadFailed, reply.error};
    }
    ParsedLines parsed = ParseLines(reply.text, kind);
    if (parsed.count <= 0) {
        return {DownloadOutcome::ProcessingFailed};
    }
    // Only the merge holds the lock, so readers of the list wait for it alone, not for the network
    // or the parse.
    std::lock_guard guard(list.lock);
    MergeLines(list, std::move(parsed.groups));
    return {DownloadOutcome::Merged};
}

JobResult Download(LineKind kind, LineList& list, const CatalogueFetch& fetch) {
    const JobResult result = FetchParseMerge(kind, list, fetch);
    // The reply, the parsed records and the texts the merge replaced are gone
    // by now: a reply of 100,000 lines leaves tens of megabytes of free heap.
    platform::ReturnFreedMemory();
    return result;
}

}  // namespace

CatalogueFetch FetchCatalogue(LineKind kind, service::ServiceClient& client) {
    if (kind == LineKind::Dynamic) {
        // Both lambdas capture the client by reference; nothing is fetched until the returned
        // function is called.
        return [&client] { return client.FetchDynamicLines(); };
    }
    return [&client] { return client.FetchStaticLines(); };
}

DownloadOutcome LoadLinesSilently(LineKind kind, LineList& list, const CatalogueFetch& fetch) {
    if (!TryClaimDownload(list)) {
        return DownloadOutcome::Refused;
    }
    const JobResult result = Download(kind, list, fetch);
    ReleaseDownload(list);
    return result.outcome;
}

DownloadOutcome UpdateLines(LineKind kind, LineList& list, const CatalogueFetch& fetch,
                            const StatusReport& statusReport) {
    const auto report = [&statusReport](const std::string& text) {
        if (statusReport) {
            statusReport(text);
        }
    };
    if (!TryClaimDownload(list)) {
        return DownloadOutcome::Refused;
    }
    // Reported only after the claim succeeds, so a refused job reports nothing.
    report(kUpdatingText);
    const JobResult result = Download(kind, list, fetch);
    // The flag is released before any status text, so a status callback may start another download
    // of this list.
    ReleaseDownload(list);
    switch (result.outcome) {
        case DownloadOutcome::DownloadFailed:
            report(kUpdateErrorText);
            // The error number is appended in decimal: for error 12 the text ends in 12.
            report(kDownloadErrorText + std::to_string(result.error));
            break;
        case DownloadOutcome::ProcessingFailed:
            report(kUpdateErrorText);
            report(kProcessingErrorText);
            break;
        case DownloadOutcome::Merged:
            report(kUpdatedText);
            break;
        case DownloadOutcome::Refused:
            break;
    }
    return result.outcome;
}

DownloadOutcome LoadLinesSilently(LineKind kind, Catalogues& catalogues,
                                  service::ServiceClient& client) {
    return LoadLinesSilently(kind, catalogues.For(kind), FetchCatalogue(kind, client));
}

DownloadOutcome UpdateLines(LineKind kind, Catalogues& catalogues, service::ServiceClient& client,
                            const StatusReport& report) {
    return UpdateLines(kind, catalogues.For(kind), FetchCatalogue(kind, client), report);
}

}  // namespace tamsor::lines
