/*
 * Starts two background jobs, for the dynamic and the static line catalogue; each builds its own
 * ServiceClient on its worker and silently loads its lines into process.catalogues.
 */
#include "app/catalogue_jobs.h"

#include "app/process.h"
#include "lines/line_download.h"
#include "service/service_client.h"

namespace tamsor::app {

void StartSilentDownloads(Process& process) {
    for (lines::LineKind kind : {lines::LineKind::Dynamic, lines::LineKind::Static}) {
        process.workers.Start([&process, kind] {
            service::ServiceClient client(*process.platform.internet, *process.platform.osVersion,
                                          process.platform.config);
            lines::LoadLinesSilently(kind, process.catalogues, client);
        });
    }
}

}  // namespace tamsor::app
