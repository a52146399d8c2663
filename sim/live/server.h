// The live page's web server: the page itself and the session's data, on the
// loopback address only. Requests are answered by handle_request, which the
// tests call directly.
#pragma once

#include "live/shared.h"

#include <chrono>
#include <map>
#include <string>

struct LiveRequest {
    std::string method;
    std::string path;
    std::string host;
    std::string origin;
    std::string token; // X-Varnel-Token: which tab is asking
    std::string body;
    std::map<std::string, std::string> params;
};

struct LiveReply {
    int status = 200;
    // With its charset named, the HTTP library leaves JSON uncompressed: on
    // loopback, compressing 30 answers a second for a browser (brotli at its
    // slowest setting) cost more CPU than the whole game.
    std::string content_type = "application/json; charset=utf-8";
    std::string body;
    std::string disposition; // Content-Disposition, for the download
};

// A tab that has not asked for the state this long has gone: another may
// take control.
constexpr auto controller_timeout = std::chrono::seconds(3);

LiveReply handle_request(LiveShared& shared, const LiveRequest& request,
                         std::chrono::steady_clock::time_point now);

// The page: one HTML file with its CSS and JavaScript.
extern const char* const live_page_html;

struct LiveServer;
// Listens on 127.0.0.1 and ::1 at port (0: any free port, the same on both).
// Null and why in error when the port can't be had.
LiveServer* start_live_server(LiveShared& shared, int port, std::string& error);
int live_server_port(const LiveServer* server);
// Whether ::1 is served too (a machine without IPv6 has only 127.0.0.1).
bool live_server_ipv6(const LiveServer* server);
void stop_live_server(LiveServer* server);
