// The answers to plain HTTP requests: page files read from the first site
// folder that holds them (a plain name of a kind a page is made of, never a
// path), the room page for a room that exists, and the POSTs that give a new
// room's code and make the room. Relies on rooms.h to start a room.
#include "server/pages.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include "server/rooms.h"
#include "server/secrets.h"

namespace
{

// A page file from the first site folder that holds it.
bool readPageFile(const Settings &settings, const std::string &name, std::string &body)
{
    for (const std::string &folder : settings.siteFolders) {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        if (!in) continue;
        std::ostringstream text;
        text << in.rdbuf();
        body = text.str();
        return true;
    }
    return false;
}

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

std::string simplePage(const std::string &title, const std::string &text)
{
    return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + title +
           "</title><style>body{background:#000;color:#ccc;font:16px "
           "system-ui,sans-serif;margin:3em}"
           "h1{color:#fff;font-size:20px}a{color:#6cf}</style></head><body><h1>" +
           title + "</h1><p>" + text + "</p><p><a href=\"/\">Back</a></p></body></html>";
}

std::shared_ptr<Response> respond(const Request &request, http::status status,
                                  const std::string &type, std::string body)
{
    auto response = std::make_shared<Response>(status, request.version());
    response->set(http::field::server, "korvelin-server");
    // The game's page offers "Play online" when its own file comes with this.
    response->set("X-Korvelin-Rooms", "1");
    response->set(http::field::content_type, type);
    response->set(http::field::cache_control, "no-store");
    response->set("X-Content-Type-Options", "nosniff");
    response->set("Content-Security-Policy", "frame-ancestors 'none'");
    response->keep_alive(request.keep_alive());
    response->body() = std::move(body);
    response->prepare_payload();
    return response;
}

} // namespace

std::shared_ptr<Response> page(const Request &request, http::status status,
                               const std::string &title, const std::string &text)
{
    return respond(request, status, "text/html; charset=utf-8", simplePage(title, text));
}

// A request without an Origin comes from no page.
bool originAllowed(const Settings &settings, const Request &request)
{
    auto field = request.find(http::field::origin);
    if (field == request.end()) return false;
    std::string origin(field->value());
    std::string host(request[http::field::host]);
    if (!host.empty() && (origin == "http://" + host || origin == "https://" + host)) return true;
    for (const std::string &allowed : settings.origins)
        if (origin == allowed) return true;
    return false;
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

std::shared_ptr<Response> answer(Server &server, const Request &request)
{
    const Settings &settings = server.settings;
    std::string target(request.target());
    target = target.substr(0, target.find('?'));
    std::string code, rest;
    const bool inRoom = roomPath(target, code, rest);
    if (request.method() == http::verb::post) {
        if (!originAllowed(settings, request))
            return page(request, http::status::forbidden, "Refused", "Not from this page.");
        if (target == "/rooms/new")
            return respond(request, http::status::ok, "application/json",
                           "{\"code\":\"" + newSecret() + "\"}");
        if (inRoom && rest == "/create") {
            if (server.rooms.size() >= settings.mostRooms)
                return page(request, http::status::service_unavailable, "Server full",
                            "Every room of this server is in use. Please try again later.");
            if (server.rooms.count(code) != 0)
                return respond(request, http::status::conflict, "application/json",
                               "{\"error\":\"exists\"}");
            RoomPtr room = startRoom(server, code);
            if (!room)
                return page(request, http::status::service_unavailable, "No room",
                            "A room could not be started. Please try again later.");
            room->seats[1].taken = true;
            room->seats[1].token = newSecret();
            return respond(request, http::status::ok, "application/json",
                           "{\"token\":\"" + room->seats[1].token + "\"}");
        }
        return page(request, http::status::not_found, "Not found", "There is nothing here.");
    }
    if (request.method() != http::verb::get && request.method() != http::verb::head)
        return page(request, http::status::method_not_allowed, "Not allowed",
                    "Only pages are served here.");
    std::string name, body;
    if (target == "/") {
        // The game's own page when the site has it (it offers "Play online").
        name = readPageFile(settings, "index.html", body) ? "index.html" : "room.html";
    } else if (inRoom && rest.empty()) {
        if (server.rooms.count(code) == 0)
            return page(request, http::status::not_found, "No such room",
                        "This room does not exist, or it has ended. Ask for a new invitation.");
        name = "room.html";
    } else if (target.size() > 1 && target.find('/', 1) == std::string::npos &&
               pageFileName(target.substr(1))) {
        name = target.substr(1);
    } else {
        return page(request, http::status::not_found, "Not found", "There is nothing here.");
    }
    if (!readPageFile(settings, name, body))
        return page(request, http::status::not_found, "Not found", "There is nothing here.");
    auto response = respond(request, http::status::ok, contentType(name), std::move(body));
    return response;
}
