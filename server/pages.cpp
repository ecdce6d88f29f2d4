// SPDX-License-Identifier: GPL-3.0-or-later
// The answers to plain HTTP requests: page files streamed from the first
// site folder that holds them (a plain name of a kind a page is made of,
// never a path), the room page for a room that exists, and the POSTs that
// give a new room's code and make the room. Every request must name one of
// the server's own hosts (a page of another name that resolves here is
// refused), and a POST's Origin must be one of its pages. Relies on
// registry.h for whether one may be made, on which shard (checked and
// listed at once) and rooms.h to start it. Runs on the listener's thread: rooms are looked up in
// the registry, never in a shard's records.
#include "server/pages.h"

#include <cctype>
#include <cstring>

#include "server/registry.h"
#include "server/rooms.h"
#include "server/secrets.h"

namespace
{

std::string contentType(const std::string &name)
{
    auto ends = [&name](const char *suffix) {
        size_t n = std::strlen(suffix);
        return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
    };
    if (ends(".html")) return "text/html; charset=utf-8";
    if (ends(".js") || ends(".mjs")) return "text/javascript; charset=utf-8";
    if (ends(".css")) return "text/css; charset=utf-8";
    if (ends(".wasm")) return "application/wasm";
    if (ends(".png")) return "image/png";
    if (ends(".data")) return "application/octet-stream";
    if (ends(".webmanifest")) return "application/manifest+json";
    return "";
}

// A page file: a plain name of a file directly in the site folder, of a
// kind a page is made of.
bool pageFileName(const std::string &name)
{
    if (name.empty() || name[0] == '.' || name.size() > 64) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
            return false;
    return !contentType(name).empty();
}

// A page file from the first site folder that holds it, opened.
bool openPageFile(const Settings &settings, const std::string &name,
                  http::file_body::value_type &file)
{
    for (const std::string &folder : settings.siteFolders) {
        ErrorCode error;
        file.open((folder + "/" + name).c_str(), beast::file_mode::scan, error);
        if (!error) return true;
    }
    return false;
}

bool pageFileExists(const Settings &settings, const std::string &name)
{
    http::file_body::value_type file;
    return openPageFile(settings, name, file);
}

std::string escaped(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string simplePage(const std::string &title, const std::string &text)
{
    return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>" +
           escaped(title) +
           "</title><style>body{background:#000;color:#ccc;font:16px "
           "system-ui,sans-serif;margin:3em}"
           "h1{color:#fff;font-size:20px}a{color:#6cf}</style></head><body><h1>" +
           escaped(title) + "</h1><p>" + escaped(text) +
           "</p><p><a href=\"/\">Back</a></p></body></html>";
}

template <class Message>
void setHeaders(Message &response, const Request &request, const std::string &type)
{
    response.set(http::field::server, "korvelin-server");
    // The game's page offers "Play online" when its own file comes with this.
    response.set("X-Korvelin-Rooms", "1");
    response.set(http::field::content_type, type);
    response.set(http::field::cache_control, "no-store");
    response.set("X-Content-Type-Options", "nosniff");
    response.set("Content-Security-Policy", "frame-ancestors 'none'");
    // A room's page has its code in the path: no link followed from it may
    // carry the address on.
    response.set("Referrer-Policy", "no-referrer");
    response.keep_alive(request.keep_alive());
}

std::shared_ptr<Response> respond(const Request &request, http::status status,
                                  const std::string &type, std::string body)
{
    auto response = std::make_shared<Response>(status, request.version());
    setHeaders(*response, request, type);
    response->body() = std::move(body);
    response->prepare_payload();
    if (request.method() == http::verb::head) response->body().clear();
    return response;
}

Answer text(std::shared_ptr<Response> response)
{
    Answer answer;
    answer.text = std::move(response);
    return answer;
}

Answer pageFile(const Settings &settings, const Request &request, const std::string &name)
{
    http::file_body::value_type file;
    if (!openPageFile(settings, name, file))
        return text(page(request, http::status::not_found, "Not found", "There is nothing here."));
    Answer answer;
    const uint64_t size = file.size();
    if (request.method() == http::verb::head) {
        answer.head = std::make_shared<HeadResponse>(http::status::ok, request.version());
        setHeaders(*answer.head, request, contentType(name));
        answer.head->content_length(size);
        return answer;
    }
    answer.file =
        std::make_shared<FileResponse>(std::piecewise_construct, std::make_tuple(std::move(file)),
                                       std::make_tuple(http::status::ok, request.version()));
    setHeaders(*answer.file, request, contentType(name));
    answer.file->content_length(size);
    return answer;
}

// The name part of a Host header or an origin's authority: without the
// port, an IPv6 address without its brackets, in lower case.
std::string hostName(std::string authority)
{
    for (char &c : authority)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        return close == std::string::npos ? "" : authority.substr(1, close - 1);
    }
    return authority.substr(0, authority.find(':'));
}

bool ownHostName(const Settings &settings, const std::string &name)
{
    if (name == "localhost" || name == "127.0.0.1" || name == "::1") return true;
    if (name == settings.address && name != "0.0.0.0" && name != "::") return true;
    for (const std::string &host : settings.hosts)
        if (name == hostName(host)) return true;
    return false;
}

} // namespace

std::shared_ptr<Response> page(const Request &request, http::status status,
                               const std::string &title, const std::string &text)
{
    return respond(request, status, "text/html; charset=utf-8", simplePage(title, text));
}

bool hostAllowed(const Settings &settings, const Request &request)
{
    auto field = request.find(http::field::host);
    if (field == request.end()) return false;
    return ownHostName(settings, hostName(std::string(field->value())));
}

// A request without an Origin comes from no page.
bool originAllowed(const Settings &settings, const Request &request)
{
    auto field = request.find(http::field::origin);
    if (field == request.end()) return false;
    std::string origin(field->value());
    for (const std::string &allowed : settings.origins)
        if (origin == allowed) return true;
    std::string host(request[http::field::host]);
    if (host.empty() || !ownHostName(settings, hostName(host))) return false;
    return origin == "http://" + host || origin == "https://" + host;
}

bool roomPath(const std::string &target, std::string &code, std::string &rest)
{
    if (target.rfind("/r/", 0) != 0) return false;
    std::string path = target.substr(3);
    size_t slash = path.find('/');
    code = path.substr(0, slash);
    rest = slash == std::string::npos ? "" : path.substr(slash);
    return isSecret(code);
}

Answer answerRequest(Listener &listener, const Request &request, const std::string &peer)
{
    const Settings &settings = listener.settings;
    if (!hostAllowed(settings, request)) {
        logRefusal(listener, "a request for another host (403)", 0, peer);
        return text(
            page(request, http::status::forbidden, "Refused", "Not a name of this server."));
    }
    std::string target(request.target());
    target = target.substr(0, target.find('?'));
    std::string code, rest;
    const bool inRoom = roomPath(target, code, rest);
    if (request.method() == http::verb::post) {
        if (!originAllowed(settings, request)) {
            logRefusal(listener, "a POST from another page (403)", 0, peer);
            return text(page(request, http::status::forbidden, "Refused", "Not from this page."));
        }
        if (target == "/rooms/new")
            return text(respond(request, http::status::ok, "application/json",
                                "{\"code\":\"" + newRoomCode(listener.files.codeKey) + "\"}"));
        if (inRoom && rest == "/create") {
            if (!issuedRoomCode(listener.files.codeKey, code)) {
                logRefusal(listener, "a room code this server did not issue (403)", 0, peer);
                return text(page(request, http::status::forbidden, "Refused",
                                 "Not a room code of this server."));
            }
            RoomPtr room;
            const std::string why = listNewRoom(*listener.registry, settings, code, peer, room);
            if (why == "exists")
                return text(respond(request, http::status::conflict, "application/json",
                                    "{\"error\":\"exists\"}"));
            if (why == "address") {
                logRefusal(listener, "too many rooms from one address (429)", 0, peer);
                return text(page(request, http::status::too_many_requests, "Too many rooms",
                                 "You have made as many rooms as you may for now. Please use one "
                                 "of them, or try again later."));
            }
            if (!why.empty()) {
                logRefusal(listener, "server full (" + why + ", 503)", 0, peer);
                return text(page(request, http::status::service_unavailable, "Listener full",
                                 "Every room of this server is in use. Please try again later."));
            }
            const std::string token = startRoom(room);
            if (token.empty())
                return text(page(request, http::status::service_unavailable, "No room",
                                 "A room could not be started. Please try again later."));
            return text(respond(request, http::status::ok, "application/json",
                                "{\"token\":\"" + token + "\"}"));
        }
        return text(page(request, http::status::not_found, "Not found", "There is nothing here."));
    }
    if (request.method() != http::verb::get && request.method() != http::verb::head)
        return text(page(request, http::status::method_not_allowed, "Not allowed",
                         "Only pages are served here."));
    std::string name;
    if (target == "/") {
        // The game's own page when the site has it (it offers "Play online").
        name = pageFileExists(settings, "index.html") ? "index.html" : "room.html";
    } else if (inRoom && rest.empty()) {
        if (!roomListed(*listener.registry, code))
            return text(
                page(request, http::status::not_found, "No such room",
                     "This room does not exist, or it has ended. Ask for a new invitation."));
        name = "room.html";
    } else if (target.size() > 1 && target.find('/', 1) == std::string::npos &&
               pageFileName(target.substr(1))) {
        name = target.substr(1);
    } else {
        return text(page(request, http::status::not_found, "Not found", "There is nothing here."));
    }
    return pageFile(settings, request, name);
}
