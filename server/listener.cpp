// The listener and the HTTP sessions. Each accepted connection reads one
// request at a time with limits on its header and body and a deadline; a
// plain request is answered by pages.h, an upgrade to /r/CODE/ws from an
// allowed page goes to seats.h, any other upgrade is refused.
#include "server/listener.h"

#include <optional>

#include "server/pages.h"
#include "server/seats.h"

namespace
{

struct HttpSession {
    HttpSession(Server &owner, tcp::socket &&socket) : server(owner), stream(std::move(socket)) {}
    Server &server;
    beast::tcp_stream stream;
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;
};
using HttpSessionPtr = std::shared_ptr<HttpSession>;

void readRequest(const HttpSessionPtr &session);

void handleRequest(const HttpSessionPtr &session)
{
    Request request = session->parser->release();
    std::string target(request.target());
    std::string code, rest;
    if (websocket::is_upgrade(request)) {
        if (!roomPath(target, code, rest) || rest != "/ws" ||
            !originAllowed(session->server.settings, request)) {
            auto response =
                page(request, http::status::forbidden, "Refused", "Not from this page.");
            response->keep_alive(false);
            http::async_write(session->stream, *response, [session, response](ErrorCode, size_t) {
                ErrorCode ignored;
                session->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
            });
            return;
        }
        return startWebSocket(session->server, session->stream.release_socket(), request, code);
    }
    auto response = answer(session->server, request);
    if (request.method() == http::verb::head) response->body().clear();
    http::async_write(session->stream, *response, [session, response](ErrorCode error, size_t) {
        if (error) return;
        if (!response->keep_alive()) {
            ErrorCode ignored;
            session->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
            return;
        }
        readRequest(session);
    });
}

void readRequest(const HttpSessionPtr &session)
{
    session->parser.emplace();
    session->parser->header_limit(8192);
    session->parser->body_limit(1024);
    session->stream.expires_after(std::chrono::seconds(30));
    http::async_read(session->stream, session->buffer, *session->parser,
                     [session](ErrorCode error, size_t) {
                         if (error) return;
                         session->stream.expires_never();
                         handleRequest(session);
                     });
}

} // namespace

void acceptNext(Server &server, tcp::acceptor &acceptor)
{
    acceptor.async_accept([&server, &acceptor](ErrorCode error, tcp::socket socket) {
        if (!error) {
            auto session = std::make_shared<HttpSession>(server, std::move(socket));
            readRequest(session);
        }
        acceptNext(server, acceptor);
    });
}
