#pragma once
// The two background jobs that download a catalogue and merge it into its list:
// a silent one, and one that reports its progress through status texts.
#include <functional>
#include <string>

#include "lines/line_records.h"
#include "service/service_client.h"

namespace tamsor::lines {

// The texts UpdateLines reports, in the order it reports them.
inline constexpr const char* kUpdatingText = "更新线路中...";
inline constexpr const char* kUpdateErrorText = "更新线路 错误";
// Followed by the error number in decimal.
inline constexpr const char* kDownloadErrorText = "下载线路数据错误:";
inline constexpr const char* kProcessingErrorText = "处理线路数据错误";
inline constexpr const char* kUpdatedText = "更新线路成功";

enum class DownloadOutcome {
    Refused,           // another download of the same list was under way
    DownloadFailed,    // no catalogue text came
    ProcessingFailed,  // the text gave no line
    Merged,
};

// Where a job gets its catalogue from.
using CatalogueFetch = std::function<service::CatalogueReply()>;
// Where UpdateLines sends its status texts, in order.
using StatusReport = std::function<void(const std::string&)>;

// The fetch of `kind` through `client`, which must outlive the returned function.
CatalogueFetch FetchCatalogue(LineKind kind, service::ServiceClient& client);

// Downloads, parses and merges one catalogue, showing nothing. A list already
// being downloaded is left alone. Download and parse run outside the list's lock.
DownloadOutcome LoadLinesSilently(LineKind kind, LineList& list, const CatalogueFetch& fetch);

// The same, reporting progress: nothing at all when refused; otherwise the
// updating text, then either the update error followed by the detailed error, or
// the success text.
DownloadOutcome UpdateLines(LineKind kind, LineList& list, const CatalogueFetch& fetch,
                            const StatusReport& report);

// The jobs on the process's catalogues through the service.
DownloadOutcome LoadLinesSilently(LineKind kind, Catalogues& catalogues,
                                  service::ServiceClient& client);
DownloadOutcome UpdateLines(LineKind kind, Catalogues& catalogues, service::ServiceClient& client,
                            const StatusReport& report);

}  // namespace tamsor::lines
