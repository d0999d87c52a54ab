#pragma once
// What each path of the stand-in answers, before any switch changes it.
#include <httplib.h>

#include <optional>
#include <string>
#include <utility>

#include "standin_data.h"

namespace tamsor::standin {

struct EndpointReply {
    int status = 200;
    std::string contentType;
    std::string body;
    std::string location;  // for a redirect
};

// The service's paths:
//   /userinfo/?type=tamsor&user=..&password=..  sign-in
//   /serverlistpc_tamsor/                         dynamic catalogue (code 200)
//   /getstaticiplist                              static catalogue (code 100)
//   /setstaticip/?user=..&ip=..                   static-IP binding
//   /ipinfohtml/                                  public address and location
// and the stand-in's own:
//   /probe                                        the online probe page
//   /redirect/?to=..                              302 to the given target
// Anything else is 404 with a short page. `publicIp` replaces the address (by
// default the caller's) and the location of the public-IP reply.
EndpointReply AnswerEndpoint(const StandinData& data, const httplib::Request& request,
                             const std::optional<std::pair<std::string, std::string>>& publicIp);

}  // namespace tamsor::standin
