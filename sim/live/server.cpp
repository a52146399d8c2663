#include "live/server.h"

#include "live/connections.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

LiveReply json_reply(int status, const nlohmann::json& json) {
    LiveReply reply;
    reply.status = status;
    reply.body = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return reply;
}

LiveReply error_reply(int status, const std::string& message) {
    return json_reply(status, {{"error", message}});
}

std::string new_token() {
    std::random_device entropy;
    char text[33];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", entropy(), entropy(), entropy(),
                  entropy());
    return text;
}

std::size_t offset_param(const LiveRequest& request, const char* name) {
    const auto found = request.params.find(name);
    if (found == request.params.end() || found->second.empty() || found->second.size() > 18 ||
        found->second.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    return static_cast<std::size_t>(std::stoull(found->second));
}

// Whether this tab controls the session. The first tab does; another one
// watches, and takes over once the controlling tab has gone quiet.
bool controls(LiveShared& shared, const std::string& token, Clock::time_point now, bool claim,
              std::string& granted) {
    if (!token.empty() && token == shared.controller) {
        shared.controller_seen = now;
        return true;
    }
    if (claim && (shared.controller.empty() || now - shared.controller_seen > controller_timeout)) {
        shared.controller = granted = new_token();
        shared.controller_seen = now;
        return true;
    }
    return false;
}

// Lines of a text as the page takes them: the bytes from..to, where the
// next part begins, and the frame of each line they end (frames[i] is line
// number line + i's, counted from 0).
nlohmann::json text_part(const FramedText& text, std::size_t from, std::size_t to) {
    const auto& ends = text.line_ends;
    const auto first = std::upper_bound(ends.begin(), ends.end(), from) - ends.begin();
    const auto last = std::upper_bound(ends.begin(), ends.end(), to) - ends.begin();
    const auto framed = static_cast<std::ptrdiff_t>(text.line_frames.size());
    const auto frames_begin = text.line_frames.begin() + std::min(first, framed);
    return {{"at", from},
            {"text", text.text.substr(from, to - from)},
            {"next", to},
            {"size", text.text.size()},
            {"line", first},
            {"frames", std::vector<std::uint64_t>(frames_begin, text.line_frames.begin() +
                                                                    std::min(last, framed))}};
}

// The part of a growing text the page has not seen.
void add_chunk(nlohmann::json& json, const char* name, const FramedText& text, std::size_t from) {
    from = std::min(from, text.text.size());
    json[name] = text_part(text, from, from + std::min(text.text.size() - from, max_text_chunk));
}

// How long a page's request for the next frame is held when nothing changes.
constexpr auto longest_state_wait = std::chrono::milliseconds(500);

LiveReply state_reply(LiveShared& shared, const LiveRequest& request, Clock::time_point now) {
    std::unique_lock lock(shared.mutex);
    // A page that names the version it has is answered with the next one.
    if (request.params.count("v") != 0) {
        const std::uint64_t seen = offset_param(request, "v");
        shared.wake.wait_for(lock, longest_state_wait,
                             [&] { return shared.version != seen || shared.quit; });
    }
    std::string granted;
    const bool control = controls(shared, request.token, now, true, granted);
    const bool same_run = offset_param(request, "run") == shared.run;
    nlohmann::json json = {
        {"role", control ? "control" : "watch"},
        {"message", control ? "This tab controls the session."
                            : "Another tab controls this session: this tab only watches. It takes "
                              "over when the other tab is closed."},
        {"run", shared.run},
        {"version", shared.version},
        {"svg_id", shared.svg_id},
        {"saved", shared.saved},
        {"saved_whole", shared.saved_whole},
        {"state", shared.state},
    };
    if (!granted.empty()) {
        json["token"] = granted;
    }
    if (offset_param(request, "svg") != shared.svg_id || !same_run) {
        json["svg"] = shared.svg;
    }
    add_chunk(json, "timeline", shared.timeline, same_run ? offset_param(request, "tl") : 0);
    add_chunk(json, "log", shared.log, same_run ? offset_param(request, "log") : 0);
    return json_reply(200, json);
}

// How long a game may show no frame while playing before inputs for it are
// refused: far beyond any frame of a working plugin.
constexpr auto longest_silence = std::chrono::seconds(1);

// Why an input cannot be done now, or empty: what needs the game is refused
// while none runs or while it does not answer, instead of answered as done.
// The recording's own controls (save, going back, Start over) are the
// session's and always work.
std::string refused_now(const LiveShared& shared, const LiveInput& input, Clock::time_point now) {
    const bool needs_game =
        input.kind == LiveInput::Kind::key || input.kind == LiveInput::Kind::event ||
        (input.kind == LiveInput::Kind::control && control_needs_game(input.control));
    if (!needs_game) {
        return {};
    }
    if (!shared.stopped.empty()) {
        return "the game is not running (" + shared.stopped +
               "): rebuild the plugin, go back to a frame before, or Start over";
    }
    if (shared.playing && now - shared.last_progress > longest_silence) {
        const auto silent =
            std::chrono::duration_cast<std::chrono::seconds>(now - shared.last_progress);
        return "the game has not answered for " + std::to_string(silent.count()) +
               " s: a script may not be yielding (the watchdog stops it)";
    }
    return {};
}

LiveReply input_reply(LiveShared& shared, const LiveRequest& request, Clock::time_point now) {
    LiveInput input;
    std::string error;
    if (!parse_live_input(request.body, input, error)) {
        return error_reply(400, error);
    }
    std::lock_guard lock(shared.mutex);
    std::string granted;
    if (!controls(shared, request.token, now, false, granted)) {
        return error_reply(403, "this tab only watches: another tab controls the session");
    }
    if (shared.inputs.size() >= max_pending_inputs) {
        return error_reply(429, "too many inputs waiting for the game");
    }
    if (const std::string refused = refused_now(shared, input, now); !refused.empty()) {
        return error_reply(409, refused);
    }
    shared.inputs.push_back(input);
    shared.wake.notify_all();
    return json_reply(200, {{"ok", true}});
}

LiveReply natives_reply(LiveShared& shared) {
    std::unique_lock lock(shared.mutex);
    const std::uint64_t serial = shared.natives_serial;
    shared.natives_wanted = true;
    shared.wake.notify_all();
    shared.wake.wait_for(lock, std::chrono::seconds(1),
                         [&] { return shared.natives_serial != serial; });
    FramedText late;
    late.append("(the game did not answer in time)\n");
    const FramedText& natives = shared.natives_serial != serial ? shared.natives : late;
    return json_reply(200, text_part(natives, 0, natives.text.size()));
}

} // namespace

LiveReply handle_request(LiveShared& shared, const LiveRequest& request, Clock::time_point now) {
    if (!host_allowed(request.host, shared.port)) {
        return error_reply(
            403, "refused: this server answers only to 127.0.0.1:" + std::to_string(shared.port) +
                     ", [::1]:" + std::to_string(shared.port) +
                     " or localhost:" + std::to_string(shared.port));
    }
    if (!origin_allowed(request.origin, shared.port) ||
        (request.method == "POST" && request.origin.empty())) {
        return error_reply(403, "refused: a page of another origin may not use this session");
    }
    const bool get = request.method == "GET";
    if (get && request.path == "/") {
        LiveReply reply;
        reply.content_type = "text/html; charset=utf-8";
        reply.body = live_page_html;
        return reply;
    }
    if (get && request.path == "/api/state") {
        return state_reply(shared, request, now);
    }
    if (get && request.path == "/api/tables") {
        LiveReply reply;
        reply.body = live_tables_json();
        return reply;
    }
    if (get && request.path == "/api/natives") {
        return natives_reply(shared);
    }
    if (get && request.path == "/api/compare") {
        LiveReply reply;
        reply.body = compare_json(shared.compare, request.params);
        return reply;
    }
    if (get && request.path == "/api/recording") {
        std::lock_guard lock(shared.mutex);
        LiveReply reply;
        reply.content_type = "text/plain; charset=utf-8";
        reply.disposition = "attachment; filename=\"live.scn\"";
        reply.body = shared.recording;
        if (shared.recording_wait_ms > 0) {
            reply.body += "wait " + std::to_string(shared.recording_wait_ms) + "ms\n";
        }
        return reply;
    }
    if (get && request.path == "/api/recording/cut") {
        // The branch undo would put back: a scenario of its own.
        std::lock_guard lock(shared.mutex);
        if (shared.cut_recording.empty()) {
            return error_reply(404, "nothing has been cut");
        }
        LiveReply reply;
        reply.content_type = "text/plain; charset=utf-8";
        reply.disposition = "attachment; filename=\"live-cut.scn\"";
        reply.body = shared.cut_recording;
        return reply;
    }
    if (request.method == "POST" && request.path == "/api/input") {
        return input_reply(shared, request, now);
    }
    return error_reply(404, "not found");
}

struct LiveServer {
    LiveShared& shared;
    int port = 0;
    std::vector<std::unique_ptr<httplib::Server>> servers;
    std::vector<std::thread> threads;
};

namespace {

// The socket the server being bound listens on. The library listens with a
// backlog of 5: a burst of connections beyond it has its SYNs dropped and
// retried a second or more later, so after binding it listens again with more.
thread_local socket_t listening_socket = INVALID_SOCKET;
constexpr int listen_backlog = 128;

bool bind_server(httplib::Server& server, const char* address, int& port) {
    listening_socket = INVALID_SOCKET;
    if (port == 0) {
        port = server.bind_to_any_port(address);
        if (port <= 0) {
            return false;
        }
    } else if (!server.bind_to_port(address, port)) {
        return false;
    }
    if (listening_socket != INVALID_SOCKET) {
        listen(listening_socket, listen_backlog);
    }
    return true;
}

void route(httplib::Server& server, LiveShared& shared) {
    const auto answer = [&shared](const httplib::Request& in, httplib::Response& out) {
        LiveRequest request;
        request.method = in.method;
        request.path = in.path;
        request.host = in.get_header_value("Host");
        request.origin = in.get_header_value("Origin");
        request.token = in.get_header_value("X-Varnel-Token");
        request.body = in.body;
        for (const auto& [name, value] : in.params) {
            request.params[name] = value;
        }
        const LiveReply reply = handle_request(shared, request, Clock::now());
        out.status = reply.status;
        out.set_content(reply.body, reply.content_type.c_str());
        if (!reply.disposition.empty()) {
            out.set_header("Content-Disposition", reply.disposition);
        }
        out.set_header("Cache-Control", "no-store");
        out.set_header("X-Content-Type-Options", "nosniff");
        out.set_header("Referrer-Policy", "no-referrer");
        out.set_header("Content-Security-Policy",
                       "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                       "connect-src 'self'; img-src 'self' data:; frame-ancestors 'none'");
    };
    server.set_payload_max_length(max_input_bytes * 4);
    // An answer goes out as headers then body: without this the body waits
    // for the browser's delayed acknowledgement of the headers.
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(1000);
    // An idle connection is let go after a second: the page asks again within
    // milliseconds of each answer, so only an idle or stalled client waits that long.
    server.set_keep_alive_timeout(1);
    server.set_read_timeout(1, 0);
    server.set_write_timeout(2, 0);
    server.new_task_queue = [] { return new ConnectionThreads; };
    // SO_REUSEADDR only: the library's default adds SO_REUSEPORT, with which
    // a second session binds the same port and the two share the page.
    server.set_socket_options([](socket_t sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listening_socket = sock;
    });
    server.Get(".*", answer);
    server.Post(".*", answer);
    server.Put(".*", answer);
    server.Delete(".*", answer);
    server.Options(".*", answer);
}

} // namespace

LiveServer* start_live_server(LiveShared& shared, int port, std::string& error) {
    auto live = std::make_unique<LiveServer>(LiveServer{shared, 0, {}, {}});
    auto v4 = std::make_unique<httplib::Server>();
    route(*v4, shared);
    const int asked = port;
    if (!bind_server(*v4, "127.0.0.1", port)) {
        if (asked == 0) {
            error = "cannot listen on 127.0.0.1";
            return nullptr;
        }
        error = "port " + std::to_string(port) +
                " on 127.0.0.1 is taken (another program listens there, perhaps another "
                "varnel-sim --live): choose another with --port N, or --port 0 for any free one";
        return nullptr;
    }
    live->port = port;
    {
        std::lock_guard lock(shared.mutex);
        shared.port = port;
    }
    live->servers.push_back(std::move(v4));
    auto v6 = std::make_unique<httplib::Server>();
    route(*v6, shared);
    v6->set_address_family(AF_INET6);
    if (bind_server(*v6, "::1", port)) {
        live->servers.push_back(std::move(v6));
    }
    for (auto& server : live->servers) {
        live->threads.emplace_back([raw = server.get()] { raw->listen_after_bind(); });
    }
    // Listening before it returns: a stop() that came earlier would be missed
    // and the listening thread never end.
    for (auto& server : live->servers) {
        for (int i = 0; i < 5000 && !server->is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return live.release();
}

int live_server_port(const LiveServer* server) { return server->port; }

bool live_server_ipv6(const LiveServer* server) { return server->servers.size() > 1; }

void stop_live_server(LiveServer* server) {
    for (auto& one : server->servers) {
        one->stop();
    }
    for (std::thread& thread : server->threads) {
        thread.join();
    }
    delete server;
}
